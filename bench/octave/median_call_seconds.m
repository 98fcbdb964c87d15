function per_call = median_call_seconds(commands, x, pooling_shape, reps, batch_seconds)
%median_call_seconds  The median seconds per call of each of COMMANDS on X,
%   over REPS repetitions that take the commands in turn, each a batch of
%   calls (time_pooling_call) lasting at least BATCH_SECONDS, or one call
%   when BATCH_SECONDS is 0. Each command is called once before any timing:
%   that loads it and touches fresh memory.
  calls = ones(1, numel(commands));
  for j = 1:numel(commands)
    time_pooling_call(commands{j}, x, pooling_shape, 1);
    if batch_seconds > 0
      calls(j) = max(1, ceil(batch_seconds / time_pooling_call(commands{j}, x, pooling_shape, 1)));
    end
  end
  seconds = zeros(reps, numel(commands));
  for r = 1:reps
    for j = 1:numel(commands)
      seconds(r, j) = time_pooling_call(commands{j}, x, pooling_shape, calls(j));
    end
  end
  per_call = median(seconds, 1);
end
