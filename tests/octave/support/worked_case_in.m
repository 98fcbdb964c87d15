## [x, pooling_shape, values, idxs] = worked_case_in (c, cls)
## A case of worked_cases () in class cls: x of its sizes, the expected
## values in the shape of max_value, idxs a column; -realmax and realmax
## (the markers "lowest" and "highest") as those of cls.
function [x, pooling_shape, values, idxs] = worked_case_in (c, cls)
  x = reshape (in_class (c.x, cls), [c.dims 1]);
  pooling_shape = cast (c.pooling_shape, cls);
  sizes = [c.dims 1 1];
  values = reshape (in_class (c.values, cls), ...
                    [ceil(sizes(1:2) ./ c.pooling_shape) sizes(3:4)]);
  idxs = cast (c.idxs(:), cls);
endfunction

function v = in_class (numbers, cls)
  v = cast (numbers, cls);
  v(numbers == -realmax ()) = -realmax (cls);
  v(numbers == realmax ()) = realmax (cls);
endfunction
