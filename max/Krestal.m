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
%   gradient of max pooling routes back with dx(idxs) = dy.
%
%   Ties: the first largest element in column-major order within the
%   window wins; of -0 and +0, whichever comes first stays.
%
%   NaN: a NaN is never chosen; the largest non-NaN element is.
%
%   No choice: a window whose elements are all NaN, -Inf or -realmax
%   yields -realmax(class(x)), with the index of the element just before
%   its image (the image's 0-based start in x; 0 for the first image).
%   Such an index cannot be used to index x.
%
%   Single precision: in a single call the indices are single values too,
%   so above 2^24 = 16777216 they are rounded to the nearest single, ties
%   to even (16777217 becomes 16777216). Use double input when exact
%   indices into more than 16777216 elements matter.
%
%   Example:
%     x = single(rand(6, 5, 3, 2));
%     [mv, ix] = Krestal(x, single([2 2]));
%     size(mv)                  % 3 3 3 2
%     size(ix)                  % 54 1
%     isequal(x(ix), mv(:))     % true
%
%   See also Lumbrin.

% This file holds the help text, and after its body the checks of an
% install. The compiled plug-in beside it (Krestal.mex in Octave,
% Krestal.mexa64 and the like in MATLAB) takes precedence over it, so this
% body runs only when the plug-in is missing.
error('Krestal:notBuilt', ['Krestal: the compiled plug-in is not built or not ' ...
      'beside this file; build it with CMake or build_mex.m']);
end

% Checks of an installed Krestal: `test Krestal` (or `pkg test pooling`).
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
