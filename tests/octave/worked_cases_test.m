## The hand-worked cases of tests/fixtures/worked_cases.txt (which the
## stand-in suite reads too), each in single and double, bit for bit but
## that an expected NaN matches any NaN; and every command of plugins.list
## has its cases there, every case a command.

%!test
%! cases = worked_cases ();
%! plugins = pooling_plugins ();
%! for k = 1:numel (cases)
%!   c = cases(k);
%!   assert (any (strcmp (c.command, {plugins.command})), "no plug-in %s", c.command);
%!   for cls = {"single", "double"}
%!     [x, pooling_shape, values, idxs] = worked_case_in (c, cls{1});
%!     [v, ix] = feval (c.command, x, pooling_shape);
%!     what = sprintf ("%s, %s, %s", c.command, c.what, cls{1});
%!     assert_same_bits (v, values, [what " values"]);
%!     assert_same_bits (ix, idxs, [what " idxs"]);
%!   endfor
%! endfor
%! for p = plugins
%!   assert (any (strcmp (p.command, {cases.command})), "%s has no worked case", p.command);
%! endfor

## The plain loop, each kernel's reference in pool_oracle, agrees with
## the hand-worked cases too, so a fault of its own shows as such.
%!test
%! plugins = pooling_plugins ();
%! for c = worked_cases ()
%!   p = plugins(strcmp (c.command, {plugins.command}));
%!   for cls = {"single", "double"}
%!     [x, pooling_shape, values, idxs] = worked_case_in (c, cls{1});
%!     [v, ix] = pool_oracle (p.reference, x, pooling_shape);
%!     what = sprintf ("pool_oracle of %s, %s, %s", c.command, c.what, cls{1});
%!     assert_same_bits (v, values, [what " values"]);
%!     assert_same_bits (ix, idxs, [what " idxs"]);
%!   endfor
%! endfor
