## Empty inputs whose other sizes run into the billions: there is nothing
## to pool, so each call must return at once with empty outputs of the
## right shape. Walking every empty tile, or every window column of a tile
## with no rows, takes seconds for 2^31 - 1 of them and years for
## (2^31 - 1)^2. Octave makes such arrays without memory.

%!test
%! cases = {
%!   "zeros(0, 2^31-1)",                    {0, 2^31-1},            [1 1], [0, 2^31-1]
%!   "zeros(0, 1, 2^31-1)",                 {0, 1, 2^31-1},         [2 2], [0, 1, 2^31-1]
%!   "zeros(0, 1, 1, 2^31-1)",              {0, 1, 1, 2^31-1},      [2 2], [0, 1, 1, 2^31-1]
%!   "zeros(0, 65536, 32768)",              {0, 65536, 32768},      [1 1], [0, 65536, 32768]
%!   "zeros(0, 2^31-1, 2^31-1)",            {0, 2^31-1, 2^31-1},    [1 1], [0, 2^31-1, 2^31-1]
%!   "zeros(0, 1, 2^31-1, 2^31-1)",         {0, 1, 2^31-1, 2^31-1}, [2 2], [0, 1, 2^31-1, 2^31-1]
%! };
%! plugins = pooling_plugins ();
%! for command = cellfun (@str2func, {plugins.command}, "uniformoutput", false)
%!   for cls = {"double", "single"}
%!     for k = 1:rows (cases)
%!       [label, sizes, pool, expected] = cases{k, :};
%!       tic ();
%!       [v, ix] = command{1} (zeros (sizes{:}, cls{1}), cast (pool, cls{1}));
%!       printf ("  %-8s %-30s %-6s %s in %.3f s\n", func2str (command{1}), label, cls{1},
%!               mat2str (size (v)), toc ());
%!       assert_shape (v, cls{1}, expected, label);
%!       assert_shape (ix, cls{1}, [0 1], label);
%!     endfor
%!   endfor
%! endfor
