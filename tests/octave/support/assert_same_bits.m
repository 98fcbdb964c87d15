function assert_same_bits(actual, expected, what)
% Class, size and every element bit for bit; any NaN matches an expected
% NaN, since the payload of a computed NaN is the processor's choice.
  if nargin < 3
    what = 'result';
  end
  assert_shape(actual, class(expected), size(expected), what);
  if isa(expected, 'single')
    bits = 'uint32';
  else
    bits = 'uint64';
  end
  a = actual(:);
  e = expected(:);
  differs = isnan(a) ~= isnan(e);
  both = ~isnan(e) & ~isnan(a);
  differs(both) = typecast(a(both), bits) ~= typecast(e(both), bits);
  k = find(differs, 1);
  if ~isempty(k)
    error('%s: element %d is %.17g (0x%s), expected %.17g (0x%s)', what, k, ...
          double(a(k)), dec2hex(typecast(a(k), bits)), ...
          double(e(k)), dec2hex(typecast(e(k), bits)));
  end
end
