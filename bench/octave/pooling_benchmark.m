% Times Krestal and Lumbrin inside GNU Octave, over a table of shapes from
% real image stacks and networks, in single and double, against
%   - the floor plug-in: the same call and outputs, one read of x, no
%     pooling, so what is left is the host's own call cost and one pass;
%   - the fastest vectorised Octave code we have for the same results
%     (vectorised_max_pool, vectorised_mean_pool, each in two methods),
%     checked bit for bit against the plug-ins on every shape first.
% Prints ms per call, ns per input element and the ratio to the floor
% plug-in (medians of interleaved repetitions), then the targets.
%
%   octave-cli -q -f --no-history pooling_benchmark.m [--quick] [--reps N]
%       [--export DIR] PLUGIN_DIR FLOOR_DIR
%
% PLUGIN_DIR holds Krestal.mex and Lumbrin.mex, FLOOR_DIR pooling_floor.mex
% and pooling_level.mex, which names the instruction-set level each
% plug-in's calls take.
% --quick makes one pass of one call per command, without shape G: it keeps
% the benchmark working and its figures mean nothing. --export DIR writes
% each shape's x, the plug-ins' outputs and their times to DIR for the
% PyTorch comparison (torch_pooling_benchmark.py). Exits with status 1 when
% any result differs.
args = argv();
quick = false;
reps = 11;
export_dir = '';
dirs = {};
k = 1;
while k <= numel(args)
  switch args{k}
    case '--quick'
      quick = true;
    case '--reps'
      k = k + 1;
      reps = str2double(args{k});
    case '--export'
      k = k + 1;
      export_dir = args{k};
    otherwise
      dirs{end + 1} = args{k};
  end
  k = k + 1;
end
if numel(dirs) ~= 2
  fprintf(stderr, 'usage: pooling_benchmark.m [--quick] [--reps N] [--export DIR] PLUGIN_DIR FLOOR_DIR\n');
  exit(2);
end
addpath(fileparts(mfilename('fullpath')));
addpath(make_absolute_filename(dirs{1}));
addpath(make_absolute_filename(dirs{2}));
if quick
  reps = 1;
end
batch_seconds = 0.02;  % each timed batch of calls lasts at least this long

%        case  rows x cols x nchannels x nsamples  pool   classes
shapes = {'A', [  24   24  20 100],                [2 2], {'single', 'double'}
          'B', [ 224  224   3   8],                [2 2], {'single', 'double'}
          'C', [ 512  512   1   1],                [3 3], {'single', 'double'}
          'D', [1000 1000   1   1],                [4 4], {'single', 'double'}
          'E', [   8    8  64 256],                [2 2], {'single', 'double'}
          'F', [   6    5   3   2],                [2 2], {'single', 'double'}
          'G', [ 224  224  64   8],                [2 2], {'single'}};
if quick
  shapes = shapes(~strcmp(shapes(:, 1), 'G'), :);
end
commands = {'floor plug-in', 'Krestal', 'Octave max, permuted', 'Octave max, sliced', ...
            'Lumbrin', 'Octave mean, permuted', 'Octave mean, sliced'};
% Each vectorised method, with the plug-in whose results it must give.
checks = {'Octave max, permuted', @Krestal, @(x, p) vectorised_max_pool(x, p, 'permuted')
          'Octave max, sliced', @Krestal, @(x, p) vectorised_max_pool(x, p, 'sliced')
          'Octave mean, permuted', @Lumbrin, @(x, p) vectorised_mean_pool(x, p, 'permuted')
          'Octave mean, sliced', @Lumbrin, @(x, p) vectorised_mean_pool(x, p, 'sliced')};

cpu = regexp(fileread('/proc/cpuinfo'), 'model name\s*:\s*([^\n]*)', 'tokens', 'once');
if isempty(cpu)
  cpu = {'unknown CPU'};
end
printf('Octave %s, %d processors (nproc), %s; one thread\n', version(), nproc(), cpu{1});
printf('Krestal: %s\nLumbrin: %s\nfloor:   %s\n', which('Krestal'), which('Lumbrin'), ...
       which('pooling_floor'));
if exist('pooling_level') == 3
  printf('Instruction-set level of the calls here: %s.\n', pooling_level());
end
printf('Medians of %d interleaved repetitions; each a batch of calls of at least %g ms.\n', ...
       reps, 1e3 * batch_seconds * ~quick);
if quick
  printf('Quick pass: one call per command, figures not meaningful.\n');
end
if ~isempty(export_dir) && ~exist(export_dir, 'dir')
  mkdir(export_dir);
end
if ~isempty(export_dir)
  manifest = fopen(fullfile(export_dir, 'manifest.txt'), 'w');
end

printf('\n%-4s %-6s %-16s %-4s %-22s %10s %9s %8s\n', 'case', 'class', 'size', 'pool', ...
       'command', 'ms/call', 'ns/elem', 'x floor');
mismatches = 0;
summary = {};
for s = 1:size(shapes, 1)
  [label, dims, pool_size, classes] = shapes{s, :};
  for c = 1:numel(classes)
    cls = classes{c};
    randn('state', s);
    x = randn(dims, cls);
    pooling_shape = cast(pool_size, cls);
    % The timing data, and data full of ties (+0 and -0 among them) with a
    % NaN at every 7th element, so no window of these shapes is all NaN.
    with_ties = round(4 * x) / 4;
    with_ties(7:7:end) = NaN;
    failed = {};
    for j = 1:size(checks, 1)
      for data = {x, with_ties}
        [plugin_value, plugin_idxs] = checks{j, 2}(data{1}, pooling_shape);
        [value, idxs] = checks{j, 3}(data{1}, pooling_shape);
        if ~same_bits(value, plugin_value) || ~same_bits(idxs, plugin_idxs)
          failed{end + 1} = checks{j, 1};
        end
      end
    end
    failed = unique(failed);
    if ~isempty(failed)
      mismatches = mismatches + 1;
      printf('%s %s: MISMATCH with the plug-ins: %s\n', label, cls, strjoin(failed, ', '));
    end
    clear with_ties plugin_value plugin_idxs value idxs data;

    calls = ones(1, numel(commands));
    for j = 1:numel(commands)
      time_pooling_call(commands{j}, x, pooling_shape, 1);  % warm up: load, first-touch memory
      if ~quick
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
    ratio = per_call / per_call(1);
    size_text = strjoin(arrayfun(@num2str, dims, 'UniformOutput', false), 'x');
    pool_text = sprintf('%dx%d', pool_size);
    for j = 1:numel(commands)
      if j == 1
        lead = {label, cls, size_text, pool_text};
      else
        lead = {'', '', '', ''};
      end
      printf('%-4s %-6s %-16s %-4s %-22s %10.4f %9.3f %8.2f\n', lead{:}, commands{j}, ...
             1e3 * per_call(j), 1e9 * per_call(j) / numel(x), ratio(j));
    end
    named = @(name) ratio(strcmp(commands, name));
    summary(end + 1, :) = {[label ' ' cls], named('Krestal'), named('Lumbrin'), ...
                           min(named('Octave max, permuted'), named('Octave max, sliced')), ...
                           min(named('Octave mean, permuted'), named('Octave mean, sliced'))};

    if ~isempty(export_dir)
      stem = fullfile(export_dir, sprintf('%s_%s', label, cls));
      [krestal_value, krestal_idxs] = Krestal(x, pooling_shape);
      [lumbrin_value, ~] = Lumbrin(x, pooling_shape);
      write_raw([stem '_x.bin'], x);
      write_raw([stem '_krestal_values.bin'], krestal_value);
      write_raw([stem '_krestal_idxs.bin'], krestal_idxs);
      write_raw([stem '_lumbrin_values.bin'], lumbrin_value);
      fprintf(manifest, '%s %s %d %d %d %d %d %d %.9g %.9g %.9g\n', label, cls, dims, pool_size, ...
              per_call(strcmp(commands, 'floor plug-in')), per_call(strcmp(commands, 'Krestal')), ...
              per_call(strcmp(commands, 'Lumbrin')));
      clear krestal_value krestal_idxs lumbrin_value;
    end
    clear x;
  end
end
if ~isempty(export_dir)
  fclose(manifest);
end

printf('\nTargets: each command within 1.5x of the floor plug-in, and ahead of the\n');
printf('best vectorised Octave (its ratio to the floor over the command''s).\n');
printf('%-9s %14s %14s %18s %18s\n', 'case', 'Krestal/floor', 'Lumbrin/floor', ...
       'Octave max/Krestal', 'Octave mean/Lumbrin');
verdict = {'no', 'yes'};
for s = 1:size(summary, 1)
  [name, krestal, lumbrin, octave_max, octave_mean] = summary{s, :};
  printf('%-9s %9.2f %-4s %9.2f %-4s %13.2f %-4s %13.2f %-4s\n', name, ...
         krestal, verdict{1 + (krestal <= 1.5)}, lumbrin, verdict{1 + (lumbrin <= 1.5)}, ...
         octave_max / krestal, verdict{1 + (octave_max > krestal)}, ...
         octave_mean / lumbrin, verdict{1 + (octave_mean > lumbrin)});
end

printf('\nResults checked against the plug-ins on %d shape and class pairs: %d differ.\n', ...
       size(summary, 1), mismatches);
exit(mismatches > 0);
