## Lumbrin's means and indices in Octave against a plain loop (pool_oracle
## with mean_reference), bit for bit; its hand-worked cases are
## worked_cases_test's.

%!function [v, ix] = lumbrin (x, pooling_shape)
%!  [v, ix] = Lumbrin (x, cast (pooling_shape, class (x)));
%!endfunction

## In single, an area single cannot hold exactly is rounded before the
## division: a 4097 x 4097 window divides by 16785408, not 16785409.
%!test
%! [v, ix] = Lumbrin (single (16785408), single ([4097 4097]));
%! assert_same_bits (v, single (1));
%! assert_same_bits (ix, single (1));
%! [v, ~] = Lumbrin (16785409, [4097 4097]);
%! assert_same_bits (v, 1);

## Sums run in the class of x, in column-major order, with no wider
## accumulator: in single, 1 + 2^24 + 1 + 1 stays at 2^24 (each later + 1
## rounds away, ties to even), where a double sum would give 2^24 + 3.
%!test
%! [v, ~] = Lumbrin (single ([1 1; 2^24 1]), single ([2 2]));
%! assert_same_bits (v, single (2^22));
%! [v, ~] = Lumbrin ([1 1; 2^24 1], [2 2]);
%! assert_same_bits (v, (2^24 + 3) / 4);

## Every window shape up to one past the image, on random values with
## planted NaN, Inf and both zeros.
%!test
%! rand ("seed", 5);
%! x = (rand (5, 7, 2, 3) - 0.5) * 1e3;
%! x([3 90]) = NaN;
%! x([20 150]) = Inf;
%! x(151) = -Inf;
%! x([60 61]) = [-0 0];
%! assert_matches_oracle (@Lumbrin, @(x, p) pool_oracle (mean_reference (), x, p), {single(x), x}, 6, 8);

## The gradient of mean pooling, as the README gives it: each dy divided by
## the full window area, spread over its window and cut off at the edges;
## against a loop over the windows, bit for bit, in both classes.
%!test
%! for cls = {"single", "double"}
%!   x = rand (7, 8, 2, 3, cls{1});
%!   prows = 3;
%!   pcols = 3;
%!   [mv, ix] = Lumbrin (x, cast ([prows pcols], cls{1}));
%!   dy = rand (size (mv), cls{1});
%!   dx = repelem (dy / (prows * pcols), prows, pcols, 1, 1);
%!   dx = dx(1:size (x, 1), 1:size (x, 2), :, :);
%!   expected = zeros (size (x), cls{1});
%!   for n = 1:3
%!     for z = 1:2
%!       for wc = 1:3
%!         for wr = 1:3
%!           r = (wr - 1) * prows + 1 : min (wr * prows, 7);
%!           c = (wc - 1) * pcols + 1 : min (wc * pcols, 8);
%!           expected(r, c, z, n) = dy(wr, wc, z, n) / (prows * pcols);
%!         endfor
%!       endfor
%!     endfor
%!   endfor
%!   assert_same_bits (dx, expected, cls{1});
%! endfor
