## Ten thousand calls in one Octave process, good and bad mixed, with both
## plug-ins unloaded and loaded again every thousand: the process's
## resident memory stays flat. Outputs or host arrays leaked by a call,
## on its way to a result or to an error, would add up to megabytes here.
## Under an emulator (POOLING_UNDER_EMULATOR set, as the emulated
## processors' runs set it) the resident size also holds the emulator's
## translated code, which grows with every reload of the plug-ins: there
## the calls and reloads run and are checked, and the memory is not.

%!function kib = resident_kib ()
%!  status = fileread ("/proc/self/status");
%!  kib = str2double (regexp (status, 'VmRSS:\s*(\d+)', "tokens", "once"){1});
%!endfunction

%!function mapped = is_mapped (file)
%!  mapped = ! isempty (strfind (fileread ("/proc/self/maps"), file));
%!endfunction

## Rows of {command, arguments, whether the call succeeds}. The good calls
## make outputs of up to 24 KiB; the bad ones reach each check in turn.
%!function calls = mixed_calls ()
%!  x = rand (32, 32, 3, 2);
%!  xs = single (rand (17, 9, 4));
%!  good = {
%!    {x, [2 2]}
%!    {x, [3 5]}
%!    {xs, single([2 3])}
%!    {xs, single([2^31-2^7 2^31-2^7])}
%!    {zeros(0, 7, 3), [2 2]}
%!  };
%!  bad = {
%!    {x}
%!    {int16(x), [2 2]}
%!    {x, [2 2] + 1i}
%!    {sparse(x(:, :, 1)), [2 2]}
%!    {x, ones(1, 2, 2)}
%!    {x, single([2 2])}
%!    {x, 2}
%!    {x, [2 NaN]}
%!    {x, [0.5 2]}
%!    {zeros(2^31, 0), [2 2]}
%!    {zeros(2, 2, 1, 1, 0), [2 2]}
%!  };
%!  calls = {};
%!  plugins = pooling_plugins ();
%!  for command = {plugins.command}
%!    for k = 1:numel (good)
%!      calls(end+1, :) = {command{1}, good{k}, true};
%!    endfor
%!    for k = 1:numel (bad)
%!      calls(end+1, :) = {command{1}, bad{k}, false};
%!    endfor
%!  endfor
%!endfunction

## Makes `count` calls, cycling through `calls`; fails on any call that
## does not end as its row says.
%!function make_calls (calls, count)
%!  for k = 1:count
%!    [command, args, succeeds] = calls{mod (k - 1, rows (calls)) + 1, :};
%!    try
%!      [v, ix] = feval (command, args{:});
%!      succeeded = true;
%!    catch
%!      succeeded = false;
%!    end_try_catch
%!    if (succeeded != succeeds)
%!      error ("call %d of %s: succeeded %d, expected %d", k, command,
%!             succeeded, succeeds);
%!    endif
%!  endfor
%!endfunction

## One round: `count` calls, then every plug-in unloaded; the next call
## loads them again.
%!function call_and_unload (calls, count, plugins)
%!  make_calls (calls, count);
%!  assert (all (cellfun (@is_mapped, plugins)));
%!  commands = pooling_plugins ();
%!  for name = {commands.command}
%!    clear (name{1});
%!  endfor
%!  assert (! any (cellfun (@is_mapped, plugins)));
%!endfunction

%!testif ; exist ("/proc/self/status", "file") && exist ("/proc/self/maps", "file")
%! calls = mixed_calls ();
%! commands = pooling_plugins ();
%! plugins = cellfun (@which, {commands.command}, "uniformoutput", false);
%! rounds = 10;
%! calls_per_round = 1000;
%! for warm_up = 1:2
%!   call_and_unload (calls, calls_per_round, plugins);
%! endfor
%! tic ();
%! before = resident_kib ();
%! for round = 1:rounds
%!   call_and_unload (calls, calls_per_round, plugins);
%! endfor
%! make_calls (calls, rows (calls));
%! after = resident_kib ();
%! printf ("  %d calls and %d reloads in %.1f s: VmRSS %d KiB before, %d KiB after, growth %d KiB\n",
%!         rounds * calls_per_round + rows (calls), rounds, toc (), before, after, after - before);
%! if (isempty (getenv ("POOLING_UNDER_EMULATOR")))
%!   assert (after - before < 4096, "resident memory grew by %d KiB", after - before);
%! else
%!   printf ("  resident memory not judged: under an emulator\n");
%! endif
