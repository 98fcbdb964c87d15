## Lumbrin's means and indices in Octave, against hand-worked fixtures and
## a plain loop (mean_pool_oracle), bit for bit.

%!function [v, ix] = lumbrin (x, pooling_shape)
%!  [v, ix] = Lumbrin (x, cast (pooling_shape, class (x)));
%!endfunction

## Hand-worked windows: {x, pooling_shape, max_value, idxs}. Every window
## divides by the full area, also where it is cut off at an edge.
%!test
%! cases = {
%!   reshape(1:16, 4, 4), [2 2], [3.5 11.5; 5.5 13.5], [6; 8; 14; 16]
%!   ones(3),             [2 2], [1 0.5; 0.5 0.25],    [5; 6; 8; 9]
%!   reshape(1:6, 3, 2),  [4 1], [1.5 3.75],           [3; 6]   # window taller than the image
%!   reshape(1:6, 3, 2),  [4 2], 2.625,                6
%!   [1 NaN; 2 3],        [2 2], NaN,                  4
%!   [1 Inf; 2 3],        [2 2], Inf,                  4
%!   [-Inf Inf; 2 3],     [2 2], NaN,                  4
%! };
%! for cls = {"single", "double"}
%!   for k = 1:rows (cases)
%!     [v, ix] = lumbrin (cast (cases{k, 1}, cls{1}), cases{k, 2});
%!     what = sprintf ("case %d, %s", k, cls{1});
%!     assert_same_bits (v, cast (cases{k, 3}, cls{1}), what);
%!     assert_same_bits (ix, cast (cases{k, 4}, cls{1}), what);
%!   endfor
%! endfor

## A window of -0 sums to +0, because the sum starts from +0.
%!test
%! for cls = {"single", "double"}
%!   [v, ~] = lumbrin (-zeros (2, cls{1}), [2 2]);
%!   assert_same_bits (v, zeros (1, cls{1}));
%! endfor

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
%! assert_matches_oracle (@Lumbrin, @mean_pool_oracle, {single(x), x}, 6, 8);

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
