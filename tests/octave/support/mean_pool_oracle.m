function [max_value, idxs] = mean_pool_oracle(x, pooling_shape)
% Mean pooling written from the commands' documented behaviour: each
% window summed from +0 in the class of x, in column-major order, divided
% by the full window area in that class; the index is the last element's.
  [rows, cols, nchannels, nsamples, prows, pcols] = pooling_sizes(x, pooling_shape);
  area = pooling_shape(1) * pooling_shape(2);
  out_rows = ceil(rows / prows);
  out_cols = ceil(cols / pcols);
  max_value = zeros(out_rows, out_cols, nchannels, nsamples, class(x));
  idxs = zeros(numel(max_value), 1, class(x));
  k = 0;
  for n = 1:nsamples
    for z = 1:nchannels
      image_start = rows * cols * ((z - 1) + nchannels * (n - 1));
      for wc = 1:out_cols
        for wr = 1:out_rows
          total = zeros(1, class(x));
          for c = (wc - 1) * pcols + 1 : min(wc * pcols, cols)
            for r = (wr - 1) * prows + 1 : min(wr * prows, rows)
              total = total + x(r, c, z, n);
              last = image_start + r + rows * (c - 1);
            end
          end
          k = k + 1;
          max_value(wr, wc, z, n) = total / area;
          idxs(k) = last;
        end
      end
    end
  end
end
