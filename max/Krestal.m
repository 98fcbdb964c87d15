function [max_value, idxs] = Krestal(x, pooling_shape)
%Krestal  Max pooling of a stack of images over non-overlapping windows.
%   [max_value, idxs] = Krestal(x, pooling_shape) gives the largest element
%   of every window of every image in x, and its position in x.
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
%                    Element (wr, wc, z, n) is the largest element of window
%                    (wr, wc) of image x(:, :, z, n).
%     idxs           a column of numel(max_value) indices, one per window,
%                    in the order of max_value(:).
%
%   Both outputs must be requested: a call with one, none or three fails.
%
%   Windows do not overlap; the last window row and column of each image
%   are cut off at its bottom and right edges.
%
%   Index convention: an index is the 1-based linear (column-major)
%   position in the whole of x, so x(idxs) equals max_value(:), and the
%   gradient of max pooling routes back with dx(idxs) = dy; but see No
%   choice and Single precision below.
%
%   Ties: the first largest element in column-major order within the
%   window wins; of -0 and +0, whichever comes first stays.
%
%   NaN: a NaN is never chosen; the largest non-NaN element is.
%
%   No choice: a window whose elements are all NaN, -Inf or -realmax
%   yields -realmax(class(x)), with the index of the element just before
%   its image: 0 in the first image, which x(idxs) refuses, and in every
%   later image the last element of the image before it, which x(idxs)
%   reads without complaint although it lies outside the window. So
%   x = cat(3, ones(2), -Inf(2)) pooled by [2 2] gives idxs = [1; 4].
%   Such windows are those where max_value == -realmax(class(x)).
%
%   Single precision: in a single call the indices are single values too,
%   so above 2^24 = 16777216 they are rounded to the nearest single, ties
%   to even (16777217 becomes 16777216). In a single x of more than
%   16777216 elements (an MNIST-sized batch, 28 x 28 x 1 x 60000, has 47
%   million), x(idxs) and dx(idxs) = dy then reach wrong elements, with no
%   error. Pool double(x) instead, or pool the stack in parts along its
%   samples, each of at most 16777216 elements, and add each part's
%   offset in double:
%     [v, i] = Krestal(x(:, :, :, first:last), pooling_shape);
%     i = double(i) + (first - 1) * size(x, 1) * size(x, 2) * size(x, 3);
%
%   Example:
%     x = single(rand(6, 5, 3, 2));
%     [mv, ix] = Krestal(x, single([2 2]));
%     size(mv)                  % 3 3 3 2
%     size(ix)                  % 54 1
%     isequal(x(ix), mv(:))     % true (in single, up to 16777216 elements)
%
%   See also Lumbrin.

% This file holds the help text, and after its body the checks of an
% install and the demos. The compiled plug-in beside it (Krestal.mex in
% Octave, Krestal.mexa64 and the like in MATLAB) takes precedence over it,
% so this body runs only when the plug-in is missing.
error('Krestal:notBuilt', ['Krestal: the compiled plug-in is not built or not ' ...
      'beside this file; build it with CMake or build_mex.m']);
end

% Checks of an installed Krestal: `test Krestal` (or `pkg test pooling`);
% the demos: `demo Krestal`.
%!assert (exist ("Krestal"), 3)
%!test
%! x = single (rand (6, 5, 3, 2));
%! [mv, ix] = Krestal (x, single ([2 2]));
%! assert (size (mv), [3 3 3 2]);
%! assert (size (ix), [54 1]);
%! assert (class (ix), "single");
%! assert (x(ix), mv(:));
%!test
%! [mv, ix] = Krestal (reshape (1:16, 4, 4), [2 2]);
%! assert (mv, [6 14; 8 16]);
%! assert (ix, [6; 8; 14; 16]);
%!test
%! [mv, ix] = Krestal (single ([NaN 1; 2 NaN]), single ([2 2]));
%! assert ([mv ix], single ([2 2]));
%!error <^Krestal: Must have 2 output arguments \(\[max_value, idxs\]\)$> Krestal (ones (4), [2 2])
%!error <^Krestal: Input data and pooling need to be of the same type$> [mv, ix] = Krestal (ones (4), single ([2 2]));
%!test
%! ## No choice in the second image: the index of the first image's last
%! ## element, which x(idxs) reads although it is outside the window.
%! x = cat (3, ones (2), -Inf (2));
%! [mv, ix] = Krestal (x, [2 2]);
%! assert (mv(:), [1; -realmax]);
%! assert (ix, [1; 4]);
%! assert (x(ix(2)), x(2, 2, 1));
%! [mv, ix] = Krestal (NaN (2), [2 2]);
%! assert ([mv ix], [-realmax 0]);

%!demo
%! ## Octave's sombrero picture beside its max pooling over 8 x 8 windows:
%! ## each colour channel keeps the brightest value of every window, so the
%! ## dark mesh lines vanish and the white background eats into the edges.
%! x = single (imread ("octave-sombrero.png")) / 255;
%! [mv, ix] = Krestal (x, single ([8 8]));
%! subplot (1, 2, 1);
%! imshow (x);
%! title (sprintf ("x: %d x %d x %d", size (x)));
%! subplot (1, 2, 2);
%! imshow (mv);
%! title (sprintf ("Krestal (x, [8 8]): %d x %d x %d", size (mv)));

%!demo
%! ## A 3 x 5 image over 2 x 2 windows; the last window row and column are
%! ## cut off at its edges. Each index is the position of the window's
%! ## largest element in the whole of x, so x(ix) gives mv(:).
%! x = [4 9 2 7 1; 3 5 8 6 0; 1 2 6 4 9]
%! [mv, ix] = Krestal (x, [2 2])
%! x(ix)'
%! ## A second image with nothing to choose (all NaN) gives -realmax and the
%! ## index of the element just before it: the first image's last, 15.
%! [mv, ix] = Krestal (cat (3, x, NaN (3, 5)), [2 2]);
%! mv(:, :, 2)
%! ix(7:end)'
