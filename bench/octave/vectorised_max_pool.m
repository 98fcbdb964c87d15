function [max_value, idxs] = vectorised_max_pool(x, pooling_shape, method)
%vectorised_max_pool  Krestal's results from Octave's own vectorised operations.
%   [max_value, idxs] = vectorised_max_pool(x, pooling_shape, METHOD), with
%   METHOD one of:
%     'permuted'  each window becomes one column of a matrix (pad, reshape,
%                 permute), and max with its index output picks the first
%                 maximum of each column;
%     'sliced'    one step per position in the window, over all windows at
%                 once: the elementwise max, and the position kept wherever
%                 a later element is strictly greater.
%   Both take the first maximum in column-major window order and skip NaN,
%   as Krestal does; they differ from it only in windows where Krestal
%   chooses nothing (every element NaN, -Inf or -realmax).
  [windows, rows, cols, pooled_size] = pooling_windows(x, pooling_shape, -Inf);
  [prows, out_rows, pcols, ~] = size(windows);
  out_cols = pooled_size(2);
  ntiles = prod(pooled_size(3:4));
  window_starts = 1 + prows * (0:out_rows - 1)' + (rows * pcols) * (0:out_cols - 1) ...
                  + reshape((rows * cols) * (0:ntiles - 1), 1, 1, ntiles);
  switch method
    case 'permuted'
      [max_value, k] = max(reshape(permute(windows, [1 3 2 4]), prows * pcols, []), [], 1);
      offsets = (0:prows - 1)' + rows * (0:pcols - 1);  % a window's elements in visiting order
      chosen = offsets(k(:));
    case 'sliced'
      max_value = windows(1, :, 1, :);
      chosen = zeros(size(max_value));
      max_value(isnan(max_value)) = -Inf;  % so a later element is compared with something
      for c = 1:pcols
        for r = 1 + (c == 1):prows
          v = windows(r, :, c, :);
          greater = v > max_value;
          max_value = max(max_value, v);  % keeps the earlier of equal values, skips NaN
          chosen(greater) = (r - 1) + rows * (c - 1);
        end
      end
    otherwise
      error('vectorised_max_pool: unknown method "%s"', method);
  end
  idxs = cast(window_starts(:) + chosen(:), class(x));
  max_value = reshape(max_value, pooled_size);
end
