function assert_shape(a, expected_class, expected_size, what)
% Class and size of a host array, naming the case that failed.
  if ~strcmp(class(a), expected_class)
    error('%s: class %s, expected %s', what, class(a), expected_class);
  end
  if ~isequal(size(a), expected_size)
    error('%s: size %s, expected %s', what, mat2str(size(a)), mat2str(expected_size));
  end
end
