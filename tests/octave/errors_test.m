## Every message a bad call ends with, exactly as Octave shows it: the
## command's name, ": ", and the text. The checks run in a fixed order, so
## some cases break two rules and expect the first one's message.
##
## "Input data must have at least 2-dimensions ..." cannot be reached from
## Octave, whose arrays always report at least two dimensions.

%!test
%! m = expected_messages ();
%! x = ones (4, "single");
%! p = single ([2 2]);
%! cases = {
%!   {},                                  2, m.input_count
%!   {x},                                 2, m.input_count
%!   {x, p, p},                           2, m.input_count
%!   {x},                                 1, m.input_count
%!   {x, p},                              0, m.output_count
%!   {x, p},                              1, m.output_count
%!   {x, p},                              3, m.output_count
%!   {int8(x), int8(p)},                  2, m.data_type
%!   {x + 2i, p},                         2, m.data_type
%!   {true(4), p},                        2, m.data_type
%!   {"abcd", p},                         2, m.data_type
%!   {{x}, p},                            2, m.data_type
%!   {x + 2i, int8(p)},                   2, m.data_type
%!   {x, int32(p)},                       2, m.pooling_type
%!   {x, p + 1i},                         2, m.pooling_type
%!   {sparse(double(x)), [2 2]},          2, m.not_full
%!   {double(x), sparse([2 2])},          2, m.not_full
%!   {x, ones(1, 2, 2, "single")},        2, m.pooling_dimensions
%!   {double(x), ones(1, 2, 2, "single")}, 2, m.pooling_dimensions
%!   {double(x), p},                      2, m.same_type
%!   {x, [2 2]},                          2, m.same_type
%!   {x, 2},                              2, m.same_type
%!   {x, single(2)},                      2, m.pooling_count
%!   {x, single([])},                     2, m.pooling_count
%!   {x, zeros(0, 2, "single")},          2, m.pooling_count
%!   {x, single([0 2])},                  2, m.pooling_values
%!   {x, single([2 -1])},                 2, m.pooling_values
%!   {x, single([1.5 2])},                2, m.pooling_values
%!   {x, single([NaN 2])},                2, m.pooling_values
%!   {x, single([2 Inf])},                2, m.pooling_values
%!   {double(x), [2 2^31]},               2, m.pooling_values
%!   {double(x), [2^30+0.5, 2]},          2, m.pooling_values
%!   {zeros(2^31, 0, "single"), p},       2, m.data_too_large
%!   {zeros(65536, 32768, 0), [2 2]},     2, m.data_too_large
%!   {zeros(2, 2, 1, 1, 0), [2 2]},       2, m.empty_beyond_four
%! };
%! plugins = pooling_plugins ();
%! for command = {plugins.command}
%!   for k = 1:rows (cases)
%!     [args, nout, text] = cases{k, :};
%!     message = call_with (str2func (command{1}), args, nout);
%!     assert (strcmp (message, [command{1} ": " text]),
%!             "%s case %d: got \"%s\", expected \"%s\"", command{1}, k, message, text);
%!   endfor
%! endfor

## The largest sizes that fit still pass the checks.
%!test
%! plugins = pooling_plugins ();
%! for command = cellfun (@str2func, {plugins.command}, "uniformoutput", false)
%!   [v, ix] = command{1} (zeros (2^31 - 1, 0), [2^31 - 1, 1]);
%!   assert (size (v), [1 0]);
%!   [v, ix] = command{1} (ones (3, 2), [2^31 - 1, 2^31 - 1]);
%!   assert (size (v), [1 1]);
%! endfor
