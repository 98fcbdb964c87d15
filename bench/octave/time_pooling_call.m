function seconds = time_pooling_call(command, x, pooling_shape, calls)
%time_pooling_call  Seconds per call of COMMAND, over CALLS calls in a row.
%   Each command is called straight from its own loop, with both outputs,
%   as a user would call it, so every one pays the same loop overhead.
  switch command
    case 'floor plug-in'
      start = tic;
      for k = 1:calls
        [v, i] = pooling_floor(x, pooling_shape);
      end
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
  seconds = toc(start) / calls;
end
