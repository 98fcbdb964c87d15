## reference = mean_reference ()
## The mean kernel (Lumbrin) from its definition, for pool_oracle: the sum
## from +0 in the class of x, in column-major order, over the full window
## area prows * pcols in that class; the position is the window's last
## element's. Its value is computed, not an element (chooses_element
## false); its edge values, whose sums overflow, are -Inf and -realmax.
function reference = mean_reference ()
  reference = struct ("start", @start, "visit", @visit, "finish", @finish, ...
                      "chooses_element", false, "edge_values", @edge_values);
endfunction

function v = edge_values (cls)
  v = cast ([-Inf -realmax(cls)], cls);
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
