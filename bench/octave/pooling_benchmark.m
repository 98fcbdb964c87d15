% Times Krestal and Lumbrin inside GNU Octave, over a table of shapes from
% real image stacks and networks, in single and double, against
%   - the floor: the least a pooling call can cost in the host, the same
%     call and outputs with one read of x and one write of each output
%     element. The floor plug-in does that in separate passes and in one
%     fused pass, each reading and writing 1, 2, 4 or 8 streams side by
%     side, at every instruction-set level this processor runs;
%     the fastest of these, per shape and class in this run, is the floor,
%     and its row names the variant. A command below 0.95 of it shows the
%     floor loose there, and is reported so rather than as speed;
%   - the fastest vectorised Octave code we have for the same results
%     (vectorised_max_pool, vectorised_mean_pool, each in two methods),
%     checked bit for bit against the plug-ins on every shape first;
%   - the streaming limit, measured first: this machine's single-thread
%     bandwidth for one pass that reads a buffer well beyond the
%     last-level cache and writes another of its size (the floor plug-in's
%     streams, 1 to 8 side by side, at each level; the fastest counts), in
%     bytes read plus written per second, beside each shape's least traffic
%     per second.
% Prints ms per call, ns per input element and the ratio to the floor
% (medians of interleaved repetitions), then the targets and the traffic.
%
%   octave-cli -q -f --no-history pooling_benchmark.m [--quick] [--reps N]
%       [--export DIR] PLUGIN_DIR FLOOR_DIR
%
% PLUGIN_DIR holds Krestal.mex and Lumbrin.mex, FLOOR_DIR pooling_floor.mex
% and pooling_level.mex, which names the instruction-set level and walk
% each plug-in's call of a shape takes and the levels this processor runs.
% --quick makes one pass of one call per command, without shape G and with
% a small stream: it keeps the benchmark working and its figures mean
% nothing. --export DIR writes each shape's x, the plug-ins' outputs and
% their times to DIR for the PyTorch comparison (torch_pooling_benchmark.py).
% Exits with status 1 when any result differs.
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
batch_seconds = 0.02;  % each timed batch of calls lasts at least this long
if quick
  reps = 1;
  batch_seconds = 0;
end

% target: the ratio to the floor each command should stay within.
%        case  rows x cols x nchannels x nsamples  pool   classes               target
shapes = {'A', [  24   24  20 100],                [2 2], {'single', 'double'}, 1.2
          'B', [ 224  224   3   8],                [2 2], {'single', 'double'}, 1.2
          'C', [ 512  512   1   1],                [3 3], {'single', 'double'}, 1.2
          'D', [1000 1000   1   1],                [4 4], {'single', 'double'}, 1.2
          'E', [   8    8  64 256],                [2 2], {'single', 'double'}, 1.2
          'F', [   6    5   3   2],                [2 2], {'single', 'double'}, 1.1
          'G', [ 224  224  64   8],                [2 2], {'single'},           1.2};
if quick
  shapes = shapes(~strcmp(shapes(:, 1), 'G'), :);
end
% Below this ratio to the floor a command shows the floor to be loose.
loose_below = 0.95;
others = {'Krestal', 'Octave max, permuted', 'Octave max, sliced', ...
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
[processor_levels, levels] = pooling_level();
printf('Instruction-set levels of the calls here: %s; this processor runs %s.\n', ...
       processor_levels, strjoin(levels, ' '));
% Every way of the floor plug-in at every level, and likewise its streams.
[floor_ways, stream_ways] = pooling_floor();
floor_variants = {};
stream_variants = {};
for l = 1:numel(levels)
  floor_variants = [floor_variants, strcat(floor_ways, ['@' levels{l}])];
  stream_variants = [stream_variants, strcat(stream_ways, ['@' levels{l}])];
end
floor_commands = strcat({'floor '}, floor_variants);
commands = [floor_commands, others];
is_floor = strncmp(commands, 'floor ', 6);
printf('Medians of %d interleaved repetitions; each a batch of calls of at least %g ms.\n', ...
       reps, 1e3 * batch_seconds);
if quick
  printf('Quick pass: one call per command, figures not meaningful.\n');
end
if ~isempty(export_dir) && ~exist(export_dir, 'dir')
  mkdir(export_dir);
end
if ~isempty(export_dir)
  manifest = fopen(fullfile(export_dir, 'manifest.txt'), 'w');
end

% The streaming limit, over two buffers (x, and the one the floor plug-in
% keeps) of four times the last-level cache each, so that almost nothing
% of either is still cached when the pass comes back to it, and at least
% 64 MiB. At most 2 GiB: some Intel machines here report an L3 of 480
% MiB, and two buffers of 2 GiB leave most of their 24 GiB to Octave and
% to other work. Where no cache size can be read, 1 GiB; 8 MiB in a quick
% pass.
l3_bytes = last_level_cache_bytes();
if quick
  stream_bytes = 8 * 2^20;
elseif l3_bytes == 0
  stream_bytes = 2^30;
else
  stream_bytes = min(max(4 * l3_bytes, 64 * 2^20), 2 * 2^30);
end
stream_x = ones(stream_bytes / 4, 1, 'single');
stream_pool = single([1 1]);
stream_commands = strcat({'stream '}, stream_variants);
[stream_seconds, fastest] = min(median_call_seconds(stream_commands, stream_x, stream_pool, ...
                                                    reps, batch_seconds));
stream_gbs = 2 * stream_bytes / stream_seconds / 1e9;
pooling_floor(zeros(0, 1, 'single'), stream_pool, stream_variants{1});  % its buffer back
clear stream_x;
if l3_bytes > 0
  l3_text = sprintf('L3 %g MiB', l3_bytes / 2^20);
else
  l3_text = 'L3 size unknown';
end
printf(['Streaming limit: %.2f GB/s read plus written, one pass reading %g MiB and writing ' ...
        '%g MiB\n(%s, the fastest way and level; %s).\n'], stream_gbs, stream_bytes / 2^20, ...
       stream_bytes / 2^20, stream_variants{fastest}, l3_text);

printf(['\nfloor WAY@LEVEL: the fastest of the floor plug-in''s variants, which sets the floor; ' ...
        'x floor: the\nratio to it (loose: below %.2f, the floor is no floor there).\n'], ...
       loose_below);
printf('\n%-4s %-6s %-16s %-4s %-25s %10s %9s %8s\n', 'case', 'class', 'size', 'pool', ...
       'command', 'ms/call', 'ns/elem', 'x floor');
mismatches = 0;
summary = {};
for s = 1:size(shapes, 1)
  [label, dims, pool_size, classes, target] = shapes{s, :};
  for c = 1:numel(classes)
    cls = classes{c};
    randn('state', s);
    x = randn(dims, cls);
    pooling_shape = cast(pool_size, cls);
    printf('%s %s takes: %s\n', label, cls, pooling_level(x, pooling_shape));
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

    per_call = median_call_seconds(commands, x, pooling_shape, reps, batch_seconds);
    % The floor: the fastest variant. Its row, then every other command's.
    floor_times = per_call(is_floor);
    [floor_seconds, fastest] = min(floor_times);
    floor_command = floor_commands{fastest};
    shown = [{floor_command}, others];
    shown_seconds = [floor_seconds, per_call(~is_floor)];
    ratio = shown_seconds / floor_seconds;
    size_text = strjoin(arrayfun(@num2str, dims, 'UniformOutput', false), 'x');
    pool_text = sprintf('%dx%d', pool_size);
    for j = 1:numel(shown)
      if j == 1
        lead = {label, cls, size_text, pool_text};
      else
        lead = {'', '', '', ''};
      end
      ratio_text = sprintf('%.2f', ratio(j));
      if any(strcmp(shown{j}, {'Krestal', 'Lumbrin'})) && ratio(j) < loose_below
        ratio_text = 'loose';
      end
      printf('%-4s %-6s %-16s %-4s %-25s %10.4f %9.3f %8s\n', lead{:}, shown{j}, ...
             1e3 * shown_seconds(j), 1e9 * shown_seconds(j) / numel(x), ratio_text);
    end
    named = @(name) ratio(strcmp(shown, name));
    timed = @(name) shown_seconds(strcmp(shown, name));
    pooled = prod(ceil(dims(1:2) ./ pool_size)) * prod(dims(3:end));
    element_bytes = 4 + 4 * strcmp(cls, 'double');
    least_bytes = (numel(x) + 2 * pooled) * element_bytes;
    summary(end + 1, :) = {[label ' ' cls], target, named('Krestal'), named('Lumbrin'), ...
                           min(named('Octave max, permuted'), named('Octave max, sliced')), ...
                           min(named('Octave mean, permuted'), named('Octave mean, sliced')), ...
                           floor_command(7:end), least_bytes, floor_seconds, ...
                           timed('Krestal'), timed('Lumbrin')};

    if ~isempty(export_dir)
      stem = fullfile(export_dir, sprintf('%s_%s', label, cls));
      [krestal_value, krestal_idxs] = Krestal(x, pooling_shape);
      [lumbrin_value, ~] = Lumbrin(x, pooling_shape);
      write_raw([stem '_x.bin'], x);
      write_raw([stem '_krestal_values.bin'], krestal_value);
      write_raw([stem '_krestal_idxs.bin'], krestal_idxs);
      write_raw([stem '_lumbrin_values.bin'], lumbrin_value);
      fprintf(manifest, '%s %s %d %d %d %d %d %d %.9g %.9g %.9g\n', label, cls, dims, pool_size, ...
              floor_seconds, timed('Krestal'), timed('Lumbrin'));
      clear krestal_value krestal_idxs lumbrin_value;
    end
    clear x;
  end
end
if ~isempty(export_dir)
  fclose(manifest);
end

printf(['\nTargets: each command within 1.2x of the floor (1.1x on F), and ahead of the best\n' ...
        'vectorised Octave (its ratio to the floor over the command''s). loose: below %.2f of ' ...
        'the floor.\n'], loose_below);
printf('%-9s %6s %14s %14s %18s %18s\n', 'case', 'target', 'Krestal/floor', 'Lumbrin/floor', ...
       'Octave max/Krestal', 'Octave mean/Lumbrin');
verdict = {'no', 'yes'};
loose_lines = {};
for s = 1:size(summary, 1)
  [name, target, krestal, lumbrin, octave_max, octave_mean, floor_by] = summary{s, 1:7};
  % Each command's ratio and verdict, or "loose" and none.
  cells = {};
  command_names = {'Krestal', 'Lumbrin'};
  command_ratios = [krestal, lumbrin];
  for j = 1:2
    if command_ratios(j) < loose_below
      cells(end + 1:end + 2) = {'loose', '-'};
      loose_lines{end + 1} = sprintf('  %-9s %-8s %.3f of %s', name, command_names{j}, ...
                                     command_ratios(j), floor_by);
    else
      cells(end + 1:end + 2) = {sprintf('%.2f', command_ratios(j)), ...
                                verdict{1 + (command_ratios(j) <= target)}};
    end
  end
  printf('%-9s %5gx %9s %-4s %9s %-4s %13.2f %-4s %13.2f %s\n', name, target, cells{:}, ...
         octave_max / krestal, verdict{1 + (octave_max > krestal)}, ...
         octave_mean / lumbrin, verdict{1 + (octave_mean > lumbrin)});
end
if isempty(loose_lines)
  printf('\nNo loose floor: both commands took at least %.2f of the floor''s time.\n', loose_below);
else
  printf('\nLoose floors, where a command took less than %.2f of the floor''s time:\n', ...
         loose_below);
  printf('%s\n', loose_lines{:});
end

printf(['\nGB/s: the least traffic of a call (x read once, both outputs written once) per ' ...
        'second,\nbeside the streaming limit measured above.\n']);
printf('%-9s %8s | %7s %7s %7s | %6s\n', 'case', 'MB/call', 'floor', 'Krestal', 'Lumbrin', ...
       'stream');
for s = 1:size(summary, 1)
  [name, least_bytes, floor_seconds, krestal_seconds, lumbrin_seconds] = summary{s, [1 8:11]};
  printf('%-9s %8.3f | %7.2f %7.2f %7.2f | %6.2f\n', name, least_bytes / 1e6, ...
         least_bytes ./ [floor_seconds, krestal_seconds, lumbrin_seconds] / 1e9, stream_gbs);
end
printf('\nResults checked against the plug-ins on %d shape and class pairs: %d differ.\n', ...
       size(summary, 1), mismatches);
exit(mismatches > 0);
