function [rows, cols, nchannels, nsamples, prows, pcols] = pooling_sizes(x, pooling_shape)
% The first four sizes of x (missing ones count as 1) and the window.
  sizes = [size(x), 1, 1];
  rows = sizes(1);
  cols = sizes(2);
  nchannels = sizes(3);
  nsamples = sizes(4);
  prows = double(pooling_shape(1));
  pcols = double(pooling_shape(2));
end
