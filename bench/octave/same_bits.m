function same = same_bits(actual, expected)
%same_bits  True when class, size and every element agree bit for bit; a NaN
%   matches any NaN, since the payload of a computed NaN is the processor's.
  same = strcmp(class(actual), class(expected)) && isequal(size(actual), size(expected));
  if ~same
    return;
  end
  if isa(expected, 'single')
    bits = 'uint32';
  else
    bits = 'uint64';
  end
  a = actual(:);
  e = expected(:);
  nan_a = isnan(a);
  same = isequal(nan_a, isnan(e)) && isequal(typecast(a(~nan_a), bits), typecast(e(~nan_a), bits));
end
