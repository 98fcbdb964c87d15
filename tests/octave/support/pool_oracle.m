## [values, idxs] = pool_oracle (reference, x, pooling_shape)
## Pooling written from a kernel's definition, one element at a time, the
## same walk for every kernel: windows column by column, cut off at each
## image's edges, elements in column-major order, each given to the
## kernel's reference (<folder>_reference.m: start, visit, finish). An
## index is the chosen element's position in the whole of x; a window
## with no choice gives the position just before its image.
function [values, idxs] = pool_oracle (reference, x, pooling_shape)
  [rows, cols, nchannels, nsamples, prows, pcols] = pooling_sizes (x, pooling_shape);
  cls = class (x);
  out_rows = ceil (rows / prows);
  out_cols = ceil (cols / pcols);
  values = zeros (out_rows, out_cols, nchannels, nsamples, cls);
  idxs = zeros (numel (values), 1, cls);
  k = 0;
  for n = 1:nsamples
    for z = 1:nchannels
      image_start = rows * cols * ((z - 1) + nchannels * (n - 1));
      for wc = 1:out_cols
        for wr = 1:out_rows
          s = reference.start (cls);
          for c = (wc - 1) * pcols + 1 : min (wc * pcols, cols)
            for r = (wr - 1) * prows + 1 : min (wr * prows, rows)
              s = reference.visit (s, x(r, c, z, n), r + rows * (c - 1));
            endfor
          endfor
          [v, position] = reference.finish (s, cast (prows, cls), cast (pcols, cls));
          k = k + 1;
          values(wr, wc, z, n) = v;
          idxs(k) = image_start + position;
        endfor
      endfor
    endfor
  endfor
endfunction
