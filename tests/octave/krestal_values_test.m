## Krestal's values and indices in Octave against a plain loop (pool_oracle
## with max_reference), bit for bit, and the uses people make of its
## outputs; its hand-worked cases are worked_cases_test's.

%!function [v, ix] = krestal (x, pooling_shape)
%!  [v, ix] = Krestal (x, cast (pooling_shape, class (x)));
%!endfunction

## Every window shape up to one past the image, on distinct values with
## planted ties, NaN, -Inf, -realmax and both zeros.
%!test
%! rand ("seed", 3);
%! x = reshape (randperm (210) - 100, [5 7 2 3]);
%! x([7 8 30 31 64]) = x(9);              # ties
%! x([2 40 41 150]) = NaN;
%! x([12 77]) = -Inf;
%! x(100) = -realmax ();
%! x([121 122]) = [-0 0];
%! x(1:2, 1:2, 2, 1) = NaN;               # a window with no choice
%! xs = single (x);
%! xs(100) = -realmax ("single");
%! assert_matches_oracle (@Krestal, @(x, p) pool_oracle (max_reference (), x, p), {xs, x}, 6, 8);

## x(idxs) is max_value(:); each element is chosen by at most one window.
%!test
%! x = rand (9, 10, 3, 2, "single");
%! x(4, 5, 2, 1) = x(3, 5, 2, 1);         # a tie
%! [v, ix] = Krestal (x, single ([3 4]));
%! assert_same_bits (x(ix), v(:));
%! assert (numel (unique (ix)), numel (ix));

## The gradient of max pooling routes back through dx(idxs) = dy, as the
## README gives it: each window's dy lands on its largest element, found
## here with Octave's max; a window with nothing to choose passes nothing.
%!test
%! x = reshape (randperm (6 * 7 * 2 * 2), [6 7 2 2]);
%! x(5:6, 4:6, 2, 1) = NaN;               # a window with no choice
%! x(5:6, 7, 2, 1) = -Inf;                # and one at the right edge
%! pooling_shape = [4 3];
%! [mv, ix] = Krestal (x, pooling_shape);
%! dy = rand (size (mv));
%! chosen = mv(:) > -realmax (class (x));
%! dx = zeros (size (x), class (x));
%! dx(ix(chosen)) = dy(chosen);
%! assert (nnz (! chosen), 2);
%! expected = zeros (size (x));
%! for n = 1:2
%!   for z = 1:2
%!     for wc = 1:3
%!       for wr = 1:2
%!         r = (wr - 1) * 4 + 1 : min (wr * 4, 6);
%!         c = (wc - 1) * 3 + 1 : min (wc * 3, 7);
%!         window = x(r, c, z, n);
%!         if (any (window(:) > -realmax ()))
%!           [~, at] = max (window(:));
%!           [i, j] = ind2sub (size (window), at);
%!           expected(r(i), c(j), z, n) = dy(wr, wc, z, n);
%!         endif
%!       endfor
%!     endfor
%!   endfor
%! endfor
%! assert (dx, expected);

## In single, indices above 2^24 are rounded, so in a stack of more than
## 16777216 elements x(idxs) and dx(idxs) = dy reach wrong elements: here
## the largest element of a window sits at 2^24 + 1, stored as 2^24. The
## README's way round it, the stack pooled in parts of whole samples of at
## most 16777216 elements with each part's offset added in double, gives
## the indices of a double call, exactly.
%!test
%! rand ("seed", 7);
%! x = rand (4, 4, 1, 2^20 + 3, "single");    # 2^24 + 48 elements
%! x(2^24 + 1) = 2;
%! pooling_shape = single ([2 2]);
%! [whole, rounded] = Krestal (x, pooling_shape);
%! assert (rounded(2^22 + 1), single (2^24));
%! assert (x(rounded(2^22 + 1)) != whole(2^22 + 1));
%! ## The README's recipe, as it stands there:
%! per_sample = size (x, 1) * size (x, 2) * size (x, 3);
%! step = max (1, floor (16777216 / per_sample));
%! n = size (x, 4);
%! mv = cell (1, ceil (n / step));  ix = mv;
%! for k = 1:numel (mv)
%!   first = (k - 1) * step + 1;
%!   [mv{k}, i] = Krestal (x(:, :, :, first:min (first + step - 1, n)), pooling_shape);
%!   ix{k} = double (i) + (first - 1) * per_sample;
%! end
%! mv = cat (4, mv{:});
%! ix = vertcat (ix{:});
%! ## Against a double call:
%! [v, exact] = Krestal (double (x), double (pooling_shape));
%! assert_same_bits (mv, whole);
%! assert_same_bits (ix, exact);
%! assert_same_bits (x(ix), mv(:));
