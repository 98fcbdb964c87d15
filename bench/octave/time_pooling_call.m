function seconds = time_pooling_call(command, x, pooling_shape, calls)
%time_pooling_call  Seconds per call of COMMAND, over CALLS calls in a row.
%   Each command is called straight from its own loop, with both outputs,
%   as a user would call it, so every one pays the same loop overhead.
%   'floor WAY@LEVEL' is the floor plug-in in that variant, and
%   'stream WAY@LEVEL' its streaming pass over x in that variant, which has
%   one output.
  if strncmp(command, 'floor ', 6)
    variant = command(7:end);
    start = tic;
    for k = 1:calls
      [v, i] = pooling_floor(x, pooling_shape, variant);
    end
  elseif strncmp(command, 'stream ', 7)
    variant = command(8:end);
    start = tic;
    for k = 1:calls
      last = pooling_floor(x, pooling_shape, variant);
    end
  else
    switch command
      case 'Krestal'
        start = tic;
        for k = 1:calls
          [v, i] = Krestal(x, pooling_shape);
        end
      case 'Lumbrin'
        start = tic;
        for k = 1:calls
          [v, i] = Lumbrin(x, pooling_shape);
        end
      case 'Octave max, permuted'
        start = tic;
        for k = 1:calls
          [v, i] = vectorised_max_pool(x, pooling_shape, 'permuted');
        end
      case 'Octave max, sliced'
        start = tic;
        for k = 1:calls
          [v, i] = vectorised_max_pool(x, pooling_shape, 'sliced');
        end
      case 'Octave mean, permuted'
        start = tic;
        for k = 1:calls
          [v, i] = vectorised_mean_pool(x, pooling_shape, 'permuted');
        end
      case 'Octave mean, sliced'
        start = tic;
        for k = 1:calls
          [v, i] = vectorised_mean_pool(x, pooling_shape, 'sliced');
        end
      otherwise
        error('time_pooling_call: unknown command "%s"', command);
    end
  end
  seconds = toc(start) / calls;
end
