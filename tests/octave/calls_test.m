## Every command of plugins.list called as Octave users call them: the
## outputs' classes and sizes as Octave reports them, empty and 5-D inputs,
## the forms a pooling_shape comes in, and the number of outputs asked for.

%!shared plugins, commands
%! plugins = pooling_plugins ();
%! commands = cellfun (@str2func, {plugins.command}, "uniformoutput", false);

## Octave drops trailing singleton sizes of max_value; idxs is a column.
%!test
%! cases = {
%!   [4 4],        [2 2]
%!   [5 3],        [3 2]
%!   [1 1],        [1 1]
%!   [4 4 3],      [2 2 3]
%!   [4 4 1 2],    [2 2 1 2]
%!   [4 4 3 2],    [2 2 3 2]
%!   [6 5 3 2],    [3 3 3 2]
%!   [4 4 1 1],    [2 2]
%! };
%! for f = 1:numel (commands)
%!   for cls = {"single", "double"}
%!     for k = 1:rows (cases)
%!       x = rand (cases{k, 1}, cls{1});
%!       [v, ix] = commands{f} (x, cast ([2 2], cls{1}));
%!       what = sprintf ("%s of %s %s", func2str (commands{f}), mat2str (cases{k, 1}), cls{1});
%!       assert_shape (v, cls{1}, cases{k, 2}, [what " max_value"]);
%!       assert_shape (ix, cls{1}, [numel(v), 1], [what " idxs"]);
%!     endfor
%!   endfor
%! endfor

## Empty inputs give empty outputs of the right shape, never an error.
%!test
%! cases = {
%!   [0 5],        [0 3]
%!   [5 0],        [3 0]
%!   [0 0],        [0 0]
%!   [4 4 0],      [2 2 0]
%!   [4 4 3 0],    [2 2 3 0]
%!   [0 4 3 2],    [0 2 3 2]
%! };
%! for f = 1:numel (commands)
%!   for cls = {"single", "double"}
%!     for k = 1:rows (cases)
%!       [v, ix] = commands{f} (zeros (cases{k, 1}, cls{1}), cast ([2 2], cls{1}));
%!       what = sprintf ("%s of %s %s", func2str (commands{f}), mat2str (cases{k, 1}), cls{1});
%!       assert_shape (v, cls{1}, cases{k, 2}, [what " max_value"]);
%!       assert_shape (ix, cls{1}, [0 1], [what " idxs"]);
%!     endfor
%!   endfor
%! endfor

## Sizes after the fourth are ignored: only the first 4*4*2*3 elements of a
## 5-D input are pooled.
%!test
%! x = reshape (randperm (192), [4 4 2 3 2]);
%! for f = 1:numel (commands)
%!   [v, ix] = commands{f} (x, [2 2]);
%!   [ev, eix] = pool_oracle (plugins(f).reference, reshape (x(1:96), [4 4 2 3]), [2 2]);
%!   assert (size (v), [2 2 2 3]);
%!   assert (size (ix), [24 1]);
%!   assert_same_bits (v, ev, func2str (commands{f}));
%!   assert_same_bits (ix, eix, func2str (commands{f}));
%! endfor

## A window [2 3] given as a row, a column, or 1 x 3 with a third element
## that is ignored.
%!test
%! for f = 1:numel (commands)
%!   for cls = {"single", "double"}
%!     x = rand (7, 8, 2, cls{1});
%!     [v, ix] = commands{f} (x, cast ([2 3], cls{1}));
%!     assert (size (v), [4 3 2]);
%!     for shape = {[2; 3], [2 3 9]}
%!       [v2, ix2] = commands{f} (x, cast (shape{1}, cls{1}));
%!       assert_same_bits (v2, v, mat2str (shape{1}));
%!       assert_same_bits (ix2, ix, mat2str (shape{1}));
%!     endfor
%!   endfor
%! endfor

## Both outputs must be asked for: as a statement (nargout 0), with one
## output, and with three, each written as a user writes it.
%!test
%! m = expected_messages ();
%! for name = {plugins.command}
%!   for call = {"%s (ones (4), [2 2])", "v = %s (ones (4), [2 2]);", ...
%!               "[v, ix, extra] = %s (ones (4), [2 2]);"}
%!     code = sprintf (call{1}, name{1});
%!     message = "";
%!     try
%!       eval (code);
%!     catch err
%!       message = err.message;
%!     end_try_catch
%!     assert (strcmp (message, [name{1} ": " m.output_count]), "%s: got \"%s\"", code, message);
%!   endfor
%! endfor

## A failed call leaves the caller's variables as they were.
%!test
%! v = "before";
%! try
%!   [v, ix] = Krestal (ones (4), [0 2]);
%! catch
%! end_try_catch
%! assert (v, "before");
%! assert (! exist ("ix", "var"));
