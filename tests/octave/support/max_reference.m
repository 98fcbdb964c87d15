## reference = max_reference ()
## The max kernel (Krestal) from its definition, for pool_oracle: the first
## element greater than every one before it and than -realmax is chosen,
## so a NaN never is and ties keep the first (-0 before +0 stays); a window
## with none yields -realmax and position 0. Its value is the element its
## index names, where it chose one (chooses_element); its edge values, which
## it never chooses, are -Inf and -realmax.
function reference = max_reference ()
  reference = struct ("start", @start, "visit", @visit, "finish", @finish, ...
                      "chooses_element", true, "edge_values", @edge_values);
endfunction

function v = edge_values (cls)
  v = cast ([-Inf -realmax(cls)], cls);
endfunction

function s = start (cls)
  s = struct ("best", -realmax (cls), "chosen", 0);
endfunction

function s = visit (s, value, position)
  if (value > s.best)
    s.best = value;
    s.chosen = position;
  endif
endfunction

function [value, position] = finish (s, prows, pcols)
  value = s.best;
  position = s.chosen;
endfunction
