## The suite's own comparisons see what the commands keep apart: -0 from
## +0, single from double; any NaN matches an expected NaN.

%!error <element 1 is 0> assert_same_bits (0, -0)
%!error <element 2 is 0> assert_same_bits (single ([1 0]), single ([1 -0]))
%!error <element 1 is 16777218> assert_same_bits (single (16777218), single (16777216))
%!error <class single, expected double> assert_same_bits (single (1), 1)
%!test assert_same_bits ([NaN -0 Inf], [NaN -0 Inf]);
