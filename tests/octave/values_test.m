## Every plug-in of plugins.list against its reference (pool_oracle), bit
## for bit, on random values with planted ties, NaN, both infinities, the
## lowest and highest finite values, both zeros and the plug-in's edge
## values, and a window of those alone; and for a kernel that chooses an
## element, x(idxs) read back as its values, no element chosen twice.
## Each command's own behaviour is in its <command>_values_test.m.

%!test
%! rand ("seed", 11);
%! for p = pooling_plugins ()
%!   command = @(x, pooling_shape) feval (p.command, x, pooling_shape);
%!   oracle = @(x, pooling_shape) pool_oracle (p.reference, x, pooling_shape);
%!   inputs = {};
%!   for cls = {"single", "double"}
%!     x = cast (reshape (randperm (210) - 100, [5 7 2 3]), cls{1});
%!     x([7 8 30 31 64]) = x(9);              # ties
%!     edge = p.reference.edge_values (cls{1});
%!     specials = [NaN Inf -Inf -realmax(cls{1}) realmax(cls{1}) -0 0 edge];
%!     at = randperm (numel (x), 3 * numel (specials));
%!     x(at) = repmat (specials, 1, 3);
%!     x(1:2, 1:2, 2, 1) = reshape (edge(mod (0:3, numel (edge)) + 1), 2, 2);
%!     inputs{end + 1} = x;
%!   endfor
%!   assert_matches_oracle (command, oracle, inputs, 6, 8);
%!   if (p.reference.chooses_element)
%!     for k = 1:numel (inputs)
%!       x = inputs{k};
%!       for pooling_shape = {[1 1], [2 2], [3 4], [6 8]}
%!         [v, ix] = command (x, cast (pooling_shape{1}, class (x)));
%!         per_image = size (x, 1) * size (x, 2);
%!         windows = ceil (size (x, 1) / pooling_shape{1}(1)) * ceil (size (x, 2) / pooling_shape{1}(2));
%!         before_image = floor ((0:numel (ix) - 1)' / windows) * per_image;
%!         assert (all (ix >= before_image & ix <= before_image + per_image), ...
%!                 "%s: an index outside its image", p.command);
%!         chosen = ix > before_image;
%!         assert_same_bits (x(ix(chosen)), v(chosen), sprintf ("%s: x(idxs)", p.command));
%!         assert (numel (unique (ix(chosen))) == nnz (chosen), "%s: an element chosen twice", p.command);
%!       endfor
%!     endfor
%!   endif
%! endfor
