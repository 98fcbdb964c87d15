function [max_value, idxs] = Lumbrin(x, pooling_shape)
%Lumbrin  Mean pooling of a stack of images over non-overlapping windows.
%   [max_value, idxs] = Lumbrin(x, pooling_shape) gives the mean of every
%   window of every image in x, and the position in x of the window's
%   last element. (The first output keeps the name max_value.)
%
%   Inputs:
%     x              real, full single or double array, rows x cols x
%                    nchannels x nsamples. A missing third or fourth
%                    dimension counts as 1; dimensions after the fourth
%                    are ignored. The first four sizes and their product
%                    must be at most 2147483647.
%     pooling_shape  real, full, two-dimensional array of the class of x
%                    with at least two elements: [prows pcols], the window
%                    height and width, whole numbers from 1 to 2147483647.
%                    [2 3], [2; 3] and [2 3 9] are the same window.
%
%   Outputs, both of the class of x:
%     max_value      ceil(rows/prows) x ceil(cols/pcols) x nchannels x
%                    nsamples (the host drops trailing singleton sizes).
%                    Element (wr, wc, z, n) is the mean of window (wr, wc)
%                    of image x(:, :, z, n).
%     idxs           a column of numel(max_value) indices, one per window,
%                    in the order of max_value(:).
%
%   Both outputs must be requested: a call with one, none or three fails.
%
%   Windows do not overlap; the last window row and column of each image
%   are cut off at its bottom and right edges.
%
%   Divisor: always the full window area prows*pcols, computed in the class
%   of x, also for a window cut off at an edge, which therefore averages
%   as though its missing elements were zero. In single, an area that
%   single precision cannot hold exactly is rounded first (a 4097 x 4097
%   window divides by 16785408).
%
%   Sums are taken in the class of x, in column-major order, starting from
%   +0 (so a window of -0 gives +0); NaN and Inf carry into the mean.
%
%   Index convention: an index is the 1-based linear (column-major)
%   position in the whole of x of the window's last element, its
%   bottom-right element after any cut-off.
%
%   Single precision: in a single call the indices are single values too,
%   so above 2^24 = 16777216 they are rounded to the nearest single, ties
%   to even (16777217 becomes 16777216). In a single x of more than
%   16777216 elements (an MNIST-sized batch, 28 x 28 x 1 x 60000, has 47
%   million), x(idxs) then reaches wrong elements, with no error. Pool
%   double(x) instead, or pool the stack in parts along its samples, each
%   of at most 16777216 elements, and add each part's offset in double:
%     [v, i] = Lumbrin(x(:, :, :, first:last), pooling_shape);
%     i = double(i) + (first - 1) * size(x, 1) * size(x, 2) * size(x, 3);
%
%   Example:
%     x = reshape(1:16, 4, 4);
%     [mv, ix] = Lumbrin(x, [2 2])
%     % mv = [3.5 11.5; 5.5 13.5], ix = [6; 8; 14; 16]
%     [mv, ix] = Lumbrin(ones(3), [2 2]);
%     % mv = [1 0.5; 0.5 0.25]: cut-off windows still divide by 4
%
%   See also Krestal.

% This file holds the help text, and after its body the checks of an
% install and the demos. The compiled plug-in beside it (Lumbrin.mex in
% Octave, Lumbrin.mexa64 and the like in MATLAB) takes precedence over it,
% so this body runs only when the plug-in is missing.
error('Lumbrin:notBuilt', ['Lumbrin: the compiled plug-in is not built or not ' ...
      'beside this file; build it with CMake or build_mex.m']);
end

% Checks of an installed Lumbrin: `test Lumbrin` (or `pkg test pooling`);
% the demos: `demo Lumbrin`.
%!assert (exist ("Lumbrin"), 3)
%!test
%! [mv, ix] = Lumbrin (reshape (1:16, 4, 4), [2 2]);
%! assert (mv, [3.5 11.5; 5.5 13.5]);
%! assert (ix, [6; 8; 14; 16]);
%!test
%! [mv, ix] = Lumbrin (single (ones (3)), single ([2 2]));
%! assert (mv, single ([1 0.5; 0.5 0.25]));
%! assert (ix, single ([5; 6; 8; 9]));
%!test
%! [mv, ix] = Lumbrin (rand (6, 5, 3, 2), [2 2]);
%! assert (size (mv), [3 3 3 2]);
%! assert (size (ix), [54 1]);
%!error <^Lumbrin: Pooling dimensions \(prows, pcols\) must be whole numbers from 1 to 2147483647$> [mv, ix] = Lumbrin (ones (4), [0 2]);

%!demo
%! ## Octave's sombrero picture beside its mean pooling over 8 x 8 windows.
%! ## Every mean divides by the full window area, 64: the last window row
%! ## (6 pixels high) and column (1 pixel wide), cut off at the edges, come
%! ## out darker than the white background they average.
%! x = single (imread ("octave-sombrero.png")) / 255;
%! [mv, ix] = Lumbrin (x, single ([8 8]));
%! subplot (1, 2, 1);
%! imshow (x);
%! title (sprintf ("x: %d x %d x %d", size (x)));
%! subplot (1, 2, 2);
%! imshow (mv);
%! title (sprintf ("Lumbrin (x, [8 8]): %d x %d x %d", size (mv)));

%!demo
%! ## A 3 x 5 image over 2 x 2 windows; the last window row and column are
%! ## cut off at its edges and still divide by 4 (mv(2, 3) is 9 / 4). Each
%! ## index is the position in the whole of x of the window's last element,
%! ## its bottom-right one after any cut-off.
%! x = [4 9 2 7 1; 3 5 8 6 0; 1 2 6 4 9]
%! [mv, ix] = Lumbrin (x, [2 2])
