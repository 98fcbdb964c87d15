function [max_value, idxs] = vectorised_mean_pool(x, pooling_shape, method)
%vectorised_mean_pool  Lumbrin's results from Octave's own vectorised operations.
%   [max_value, idxs] = vectorised_mean_pool(x, pooling_shape, METHOD), with
%   METHOD one of:
%     'permuted'  each window becomes one column of a matrix (pad with +0,
%                 reshape, permute), summed by sum along that column;
%     'sliced'    one addition per position in the window, over all
%                 windows at once.
%   Both add in the class of x, starting from +0, in column-major window
%   order, and divide by the full window area in that class, as Lumbrin
%   does, so the results are the same bit for bit; a padding +0 added to a
%   sum leaves it unchanged, since a sum that starts from +0 is never -0.
  [windows, rows, cols, pooled_size] = pooling_windows(x, pooling_shape, 0);
  [prows, out_rows, pcols, ~] = size(windows);
  out_cols = pooled_size(2);
  switch method
    case 'permuted'
      sums = sum(reshape(permute(windows, [1 3 2 4]), prows * pcols, []), 1);
    case 'sliced'
      sums = 0 + windows(1, :, 1, :);
      for c = 1:pcols
        for r = 1 + (c == 1):prows
          sums = sums + windows(r, :, c, :);
        end
      end
    otherwise
      error('vectorised_mean_pool: unknown method "%s"', method);
  end
  max_value = reshape(sums / (pooling_shape(1) * pooling_shape(2)), pooled_size);
  last_elements = min(prows * (1:out_rows)', rows) + rows * (min(pcols * (1:out_cols), cols) - 1);
  idxs = cast(last_elements(:) + (rows * cols) * (0:prod(pooled_size(3:4)) - 1), class(x))(:);
end
