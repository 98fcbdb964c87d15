## reference = mean_reference ()
## The mean kernel (Lumbrin) from its definition, for pool_oracle: the sum
## from +0 in the class of x, in column-major order, over the full window
## area prows * pcols in that class; the position is the window's last
## element's.
function reference = mean_reference ()
  reference = struct ("start", @start, "visit", @visit, "finish", @finish);
endfunction

function s = start (cls)
  s = struct ("total", zeros (1, cls), "last", 0);
endfunction

function s = visit (s, value, position)
  s.total = s.total + value;
  s.last = position;
endfunction

function [value, position] = finish (s, prows, pcols)
  value = s.total / (prows * pcols);
  position = s.last;
endfunction
