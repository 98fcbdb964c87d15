## The hand-worked cases of tests/fixtures/worked_cases.txt (which the
## stand-in suite reads too), each in single and double, bit for bit but
## that an expected NaN matches any NaN; and every command of plugins.list
## has its cases there, every case a command.

## Every line of the file is a case or a comment; a bad one fails here
## alone, and the other cases still run below.
%!test
%! [~, errors] = worked_cases ();
%! assert (isempty (errors), strjoin (errors, "\n"));

## The reader: every marker in either class, and a line that is not a case
## (a word no marker, a field short, a hexadecimal number) fails alone.
%!test
%! file = [tempname() ".txt"];
%! fid = fopen (file, "w");
%! fprintf (fid, "# a comment\n\n");
%! fprintf (fid, "Mincar | markers | 6 1 | lowest highest Inf -Inf NaN -0 | 3 1 | highest Inf | 1 3\n");
%! fprintf (fid, "Mincar | not a word | 1 1 | infinity | 1 1 | 1 | 1\n");
%! fprintf (fid, "Mincar | a field short | 1 1 | 1 | 1 1 | 1\n");
%! fprintf (fid, "Mincar | hexadecimal | 1 1 | 0x10 | 1 1 | 1 | 1\n");
%! fprintf (fid, "Mincar | after them | 1 1 | 2.5e0 | 1 1 | 2.5 | 1\n");
%! fclose (fid);
%! [cases, errors] = worked_cases (file);
%! unlink (file);
%! assert (errors, {sprintf("%s:4: not a case", file), sprintf("%s:5: not a case", file), ...
%!                  sprintf("%s:6: not a case", file)});
%! assert ({cases.what}, {"markers", "after them"});
%! for cls = {"single", "double"}
%!   [x, ~, values] = worked_case_in (cases(1), cls{1});
%!   assert_same_bits (x, cast ([-realmax(cls{1}); realmax(cls{1}); Inf; -Inf; NaN; -0], cls{1}));
%!   assert_same_bits (values, cast ([realmax(cls{1}); Inf], cls{1}));
%! endfor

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
