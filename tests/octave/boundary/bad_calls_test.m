## Calls a user can make by mistake, all in this one Octave process. Each
## must end in one of the commands' messages, which Octave shows after
## "Krestal: " or "Lumbrin: ", or in a correct result; it must leave its
## inputs as they were; and Octave must carry on. A crash ends the process
## and fails the run. Every call prints one line: command, case, outcome.
##
## Empty inputs whose trailing sizes run into the billions are in
## empty_walk_test.m.

## A copy of everything the plug-in can read in an argument, so that a
## write into it shows.
%!function bits = contents_of (a)
%!  if (isnumeric (a) || islogical (a) || ischar (a))
%!    a = full (a(:));
%!    if (islogical (a) || ischar (a))
%!      a = double (a);
%!    endif
%!    if (iscomplex (a))
%!      a = [real(a); imag(a)];
%!    endif
%!    bits = typecast (a, "uint8");
%!  else
%!    bits = a;
%!  endif
%!endfunction

## What went wrong with one call, or "" when it went as expected. `expected`
## is a message, or the size of max_value; a result that holds elements is
## also compared with the oracle.
%!function fault = check_outcome (name, message, outputs, args, expected)
%!  fault = "";
%!  if (ischar (expected))
%!    if (! strcmp (message, [name ": " expected]))
%!      fault = sprintf ("got \"%s\", expected \"%s: %s\"", message, name, expected);
%!    endif
%!    return;
%!  endif
%!  if (! isempty (message))
%!    fault = sprintf ("got \"%s\", expected a result of size %s", message, mat2str (expected));
%!    return;
%!  endif
%!  [v, ix] = outputs{:};
%!  if (! isequal (size (v), expected) || ! isequal (size (ix), [numel(v), 1]))
%!    fault = sprintf ("sizes %s and %s, expected %s and [%d 1]", mat2str (size (v)),
%!                     mat2str (size (ix)), mat2str (expected), prod (expected));
%!  elseif (numel (v) > 0)
%!    plugins = pooling_plugins ();
%!    [ev, eix] = pool_oracle (plugins(strcmp (name, {plugins.command})).reference, args{:});
%!    try
%!      assert_same_bits (v, ev, "max_value");
%!      assert_same_bits (ix, eix, "idxs");
%!    catch err
%!      fault = err.message;
%!    end_try_catch
%!  endif
%!endfunction

%!function text = outcome_text (message, outputs)
%!  if (! isempty (message))
%!    text = ["error: " message];
%!  else
%!    text = sprintf ("%s %s, idxs %d", class (outputs{1}), mat2str (size (outputs{1})),
%!                    numel (outputs{2}));
%!  endif
%!endfunction

## Each row of `cases` is {label, args, nout, expected}; every row is
## called with both commands. Fails once, listing every row that went
## wrong, after printing the outcome of each.
%!function run_cases (cases)
%!  faults = {};
%!  plugins = pooling_plugins ();
%!  for name = {plugins.command}
%!    command = str2func (name{1});
%!    for k = 1:rows (cases)
%!      [label, args, nout, expected] = cases{k, :};
%!      before = cellfun (@contents_of, args, "UniformOutput", false);
%!      [message, outputs] = call_with (command, args, nout);
%!      printf ("  %-8s %-40s %s\n", name{1}, label, outcome_text (message, outputs));
%!      fault = check_outcome (name{1}, message, outputs, args, expected);
%!      after = cellfun (@contents_of, args, "UniformOutput", false);
%!      if (isempty (fault) && ! isequal (before, after))
%!        fault = "an input changed";
%!      endif
%!      if (! isempty (fault))
%!        faults{end+1} = sprintf ("%s %s: %s", name{1}, label, fault);
%!      endif
%!    endfor
%!  endfor
%!  assert (isempty (faults), "%s", strjoin (faults, "\n"));
%!endfunction

%!shared m, x, p, xs, ps
%! m = expected_messages ();
%! x = magic (4);
%! p = [2 2];
%! xs = single (x);
%! ps = single (p);

## Argument counts, with arguments of any kind in the extra places.
%!test
%! run_cases ({
%!   "no arguments, no outputs",        {},                            0, m.input_count
%!   "x only, no outputs",              {x},                           0, m.input_count
%!   "an extra cell argument",          {x, p, {}},                    2, m.input_count
%!   "ten arguments",                   repmat({x, p}, 1, 5),          2, m.input_count
%!   "ten outputs",                     {x, p},                        10, m.output_count
%! });

## Arguments of the other classes, as x and as pooling_shape.
%!test
%! integer_classes = {"int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64"};
%! others = {
%!   "logical",          true(4),           [true true]
%!   "char",             "abcdefghijklmnop", "ab"
%!   "cell",             {x},               {2, 2}
%!   "struct",           struct("a", x),    struct("a", {2, 2})
%!   "empty struct",     struct([]),        struct([])
%!   "empty cell",       {},                {}
%!   "empty char",       "",                ""
%!   "function handle",  @sin,              @sin
%!   "containers.Map",   containers.Map(),  containers.Map()
%! };
%! cases = {};
%! for k = 1:numel (integer_classes)
%!   cls = integer_classes{k};
%!   cases(end+1, :) = {["x " cls], {cast(x, cls), p}, 2, m.data_type};
%!   cases(end+1, :) = {["pool " cls], {x, cast(p, cls)}, 2, m.pooling_type};
%! endfor
%! for k = 1:rows (others)
%!   cases(end+1, :) = {["x " others{k, 1}], {others{k, 2}, p}, 2, m.data_type};
%!   cases(end+1, :) = {["pool " others{k, 1}], {x, others{k, 3}}, 2, m.pooling_type};
%! endfor
%! run_cases (cases);

## Complex and sparse arrays. Complexity is looked at before class, both
## before sparseness, and sparseness before a class mismatch.
%!test
%! run_cases ({
%!   "x complex single",                {xs + 1i, ps},                 2, m.data_type
%!   "x complex, zero imaginary part",  {complex(x, 0), p},            2, m.data_type
%!   "pool complex single",             {xs, ps + 1i},                 2, m.pooling_type
%!   "pool complex, zero imaginary",    {x, complex(p, 0)},            2, m.pooling_type
%!   "x sparse, pool sparse",           {sparse(x), sparse(p)},        2, m.not_full
%!   "x sparse, pool single",           {sparse(x), ps},               2, m.not_full
%!   "x sparse logical",                {sparse(x > 8), p},            2, m.data_type
%!   "x sparse complex",                {sparse(x + 1i), p},           2, m.data_type
%!   "pool sparse logical",             {x, sparse([true true])},      2, m.pooling_type
%!   "x sparse empty",                  {sparse(0, 0), p},             2, m.not_full
%! });

## Pooling shapes that hold fewer than two elements, or have more than two
## dimensions, and shapes of other forms that still give two sizes.
%!test
%! run_cases ({
%!   "pool 1 x 1",                      {x, 2},                        2, m.pooling_count
%!   "pool 1 x 1 single",               {xs, ps(1)},                   2, m.pooling_count
%!   "pool 1 x 1 NaN",                  {x, NaN},                      2, m.pooling_count
%!   "pool 0 x 0",                      {x, []},                       2, m.pooling_count
%!   "pool 1 x 0",                      {x, zeros(1, 0)},              2, m.pooling_count
%!   "pool 2 x 0 single",               {xs, zeros(2, 0, "single")},   2, m.pooling_count
%!   "pool 1 x 2 x 0",                  {x, zeros(1, 2, 0)},           2, m.pooling_dimensions
%!   "pool 1 x 1 x 2",                  {x, ones(1, 1, 2)},            2, m.pooling_dimensions
%!   "pool [2; 3]",                     {x, [2; 3]},                   2, [2 2]
%!   "pool [2 3; 4 5]: sizes 2 and 4",  {x, [2 3; 4 5]},               2, [2 1]
%!   "pool range 2:3",                  {x, 2:3},                      2, [2 2]
%!   "pool [1 3 NaN]",                  {x, [1 3 NaN]},                2, [4 2]
%!   "pool 2*eye(2): sizes 2 and 0",    {x, 2 * eye(2)},               2, m.pooling_values
%! });

## Every kind of bad pool size, in either place, in either class. A size
## cast to int32 without a check would turn 2^32 + 2 into 2.
%!test
%! bad_sizes = struct (
%!   "double", {{"0", "-0", "-1", "-2^31", "0.5", "1.5", "1 - eps", "1 + 2*eps", ...
%!               "2^31 - 0.5", "2^31", "2^31 + 1", "2^32", "2^32 + 2", "2^53", "1e300", ...
%!               "realmax", "-realmax", "realmin", "1e-310", "Inf", "-Inf", "NaN", "NA"}},
%!   "single", {{"0", "-0", "-1", "-2^31", "0.5", "1.5", "1 - eps('single')", "2^31", ...
%!               "2^32 + 2^9", "1e38", "realmax('single')", "-realmax('single')", ...
%!               "realmin('single')", "1e-40", "Inf", "-Inf", "NaN"}});
%! cases = {};
%! for cls = {"double", "single"}
%!   data = cast (x, cls{1});
%!   two = cast (2, cls{1});
%!   for size_text = bad_sizes.(cls{1})
%!     v = cast (eval (size_text{1}), cls{1});
%!     cases(end+1, :) = {sprintf("%s pool [%s, 2]", cls{1}, size_text{1}), {data, [v two]}, 2, m.pooling_values};
%!     cases(end+1, :) = {sprintf("%s pool [2, %s]", cls{1}, size_text{1}), {data, [two v]}, 2, m.pooling_values};
%!   endfor
%! endfor
%! run_cases (cases);

## Windows far larger than the image are valid: one window per tile, cut
## off at both edges. The mean still divides by the full area.
%!test
%! tiny = reshape ([5 -2 9 0 -0 7 3 8 1 -7 4 6], [3 2 2]);
%! largest_single = single (2^31 - 2^7);  # the largest single below 2^31
%! run_cases ({
%!   "3x2x2, pool [2^31-1 2^31-1]",     {tiny, [2^31-1, 2^31-1]},       2, [1 1 2]
%!   "3x2x2, pool [2^31-1 1]",          {tiny, [2^31-1, 1]},            2, [1 2 2]
%!   "3x2x2, pool [1 2^31-1]",          {tiny, [1, 2^31-1]},            2, [3 1 2]
%!   "3x2x2, pool [2^24+1 1e9]",        {tiny, [2^24+1, 1e9]},          2, [1 1 2]
%!   "3x2x2 single, pool largest",      {single(tiny), [largest_single, largest_single]}, 2, [1 1 2]
%!   "3x2x2 single, pool [2^24 3]",     {single(tiny), single([2^24 3])}, 2, [1 1 2]
%!   "1x1, pool [2^31-1 2^31-1]",       {-Inf, [2^31-1, 2^31-1]},       2, [1 1]
%!   "1x1 NaN, pool [2^31-1 2]",        {NaN, [2^31-1, 2]},             2, [1 1]
%!   "range 4:-1:1, pool [1 2^31-1]",   {4:-1:1, [1, 2^31-1]},          2, [1 1]
%!   "eye(4), pool [3 2^31-1]",         {eye(4), [3, 2^31-1]},          2, [2 1]
%! });

## Sizes past 2^31 - 1 on empty arrays, which Octave makes without memory:
## a truncated size (2^32 as 0, 2^32 + 2 as 2) would pass the checks.
## Sizes after the fourth are not looked at unless they are zero. Empty
## inputs with nothing left to walk return at once.
%!test
%! run_cases ({
%!   "zeros(2^31, 0)",                  {zeros(2^31, 0), p},            2, m.data_too_large
%!   "zeros(0, 2^31) single",           {zeros(0, 2^31, "single"), ps}, 2, m.data_too_large
%!   "zeros(0, 1, 2^31)",               {zeros(0, 1, 2^31), p},         2, m.data_too_large
%!   "zeros(0, 1, 1, 2^31)",            {zeros(0, 1, 1, 2^31), p},      2, m.data_too_large
%!   "zeros(2^32, 0)",                  {zeros(2^32, 0), p},            2, m.data_too_large
%!   "zeros(2^32 + 2, 0)",              {zeros(2^32 + 2, 0), p},        2, m.data_too_large
%!   "zeros(0, 1, 1, 2^32 + 1)",        {zeros(0, 1, 1, 2^32 + 1), p},  2, m.data_too_large
%!   "zeros(0, 2^62)",                  {zeros(0, 2^62), p},            2, m.data_too_large
%!   "zeros(2^31, 1, 1, 1, 0)",         {zeros(2^31, 1, 1, 1, 0), p},   2, m.data_too_large
%!   "zeros(0, 1, 1, 1, 0)",            {zeros(0, 1, 1, 1, 0), p},      2, m.empty_beyond_four
%!   "zeros(0, 1, 1, 1, 2^32)",         {zeros(0, 1, 1, 1, 2^32), p},   2, [0 1]
%!   "[]",                              {[], p},                        2, [0 0]
%!   "zeros(2^31-1, 0)",                {zeros(2^31-1, 0), [1 1]},      2, [2^31-1, 0]
%!   "zeros(0, 2^31-1), one window",    {zeros(0, 2^31-1), [1, 2^31-1]}, 2, [0 1]
%!   "zeros(1, 1, 0, 2^31-1)",          {zeros(1, 1, 0, 2^31-1), [1 1]}, 2, [1 1 0 2^31-1]
%!   "zeros(2, 2, 0, 2^31-1)",          {zeros(2, 2, 0, 2^31-1), [1 1]}, 2, [2 2 0 2^31-1]
%!   "zeros(1, 1, 2^31-1, 0) single",   {zeros(1, 1, 2^31-1, 0, "single"), ps}, 2, [1 1 2^31-1 0]
%! });

## After all of the above, Octave still runs both commands correctly.
%!test
%! [v, ix] = Krestal (x, p);
%! assert (v, [16 13; 14 15]);
%! assert (ix, [1; 8; 13; 12]);
%! [v, ix] = Lumbrin (xs, ps);
%! assert (v, single ([8.5 8.5; 8.5 8.5]));
%! assert (ix, single ([6; 8; 14; 16]));
