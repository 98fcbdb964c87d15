## [x, pooling_shape, values, idxs] = worked_case_in (c, cls)
## A case of worked_cases () in class cls: x of its sizes, the expected
## values in the shape of max_value, idxs a column, "lowest" as -realmax.
function [x, pooling_shape, values, idxs] = worked_case_in (c, cls)
  x = cast (c.x, cls);
  x(c.x_lowest) = -realmax (cls);
  x = reshape (x, [c.dims 1]);
  pooling_shape = cast (c.pooling_shape, cls);
  sizes = [c.dims 1 1];
  values = cast (c.values, cls);
  values(c.values_lowest) = -realmax (cls);
  values = reshape (values, [ceil(sizes(1:2) ./ c.pooling_shape) sizes(3:4)]);
  idxs = cast (c.idxs(:), cls);
endfunction
