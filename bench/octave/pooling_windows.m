function [windows, rows, cols, pooled_size] = pooling_windows(x, pooling_shape, fill)
%pooling_windows  The windows of x as dimension 1 (rows) and 3 (cols) of one array.
%   WINDOWS is prows x out_rows x pcols x (out_cols * nchannels * nsamples):
%   element (r, wr, c, w) is row r, column c of window row wr in window column
%   w of the image stack. Images cut off at the bottom or right are first
%   padded with FILL, which must not change the result (-Inf for a maximum,
%   0 for a sum). POOLED_SIZE is the size of a pooled x.
  [rows, cols, nchannels, nsamples] = size(x);
  prows = double(pooling_shape(1));
  pcols = double(pooling_shape(2));
  out_rows = ceil(rows / prows);
  out_cols = ceil(cols / pcols);
  ntiles = nchannels * nsamples;
  pooled_size = [out_rows, out_cols, nchannels, nsamples];
  if out_rows * prows == rows && out_cols * pcols == cols
    windows = reshape(x, prows, out_rows, pcols, out_cols * ntiles);
  else
    windows = repmat(cast(fill, class(x)), [out_rows * prows, out_cols * pcols, ntiles]);
    windows(1:rows, 1:cols, :) = reshape(x, rows, cols, ntiles);
    windows = reshape(windows, prows, out_rows, pcols, out_cols * ntiles);
  end
end
