function [max_value, idxs] = max_pool_oracle(x, pooling_shape)
% Max pooling written from the commands' documented behaviour, one element
% at a time: windows column by column, elements in column-major order, the
% first element greater than all before it (and than -realmax) chosen.
  [rows, cols, nchannels, nsamples, prows, pcols] = pooling_sizes(x, pooling_shape);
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
          best = -realmax(class(x));
          where = image_start;  % no element chosen
          for c = (wc - 1) * pcols + 1 : min(wc * pcols, cols)
            for r = (wr - 1) * prows + 1 : min(wr * prows, rows)
              if x(r, c, z, n) > best
                best = x(r, c, z, n);
                where = image_start + r + rows * (c - 1);
              end
            end
          end
          k = k + 1;
          max_value(wr, wc, z, n) = best;
          idxs(k) = where;
        end
      end
    end
  end
end
