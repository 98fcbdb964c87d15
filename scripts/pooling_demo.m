% Both commands in GNU Octave: the call example, then two pictures written
% as PNG files: Octave's sombrero picture beside its max- and mean-pooled
% versions, and a small image cut into windows with what each command
% gives for every window.
%
%   octave-cli -q -f --no-history scripts/pooling_demo.m PLUGIN_DIR OUTPUT_DIR
%
% scripts/demo.sh builds the plug-ins and runs this with build/octave; the
% README's pictures in docs/images/ are made so: bash scripts/demo.sh docs/images
% The pictures are drawn with the gnuplot toolkit, which needs no display.
args = argv();
if numel(args) ~= 2
  fprintf(stderr, 'usage: pooling_demo.m PLUGIN_DIR OUTPUT_DIR\n');
  exit(2);
end
addpath(make_absolute_filename(args{1}));
out_dir = make_absolute_filename(args{2});
if ~exist(out_dir, 'dir')
  mkdir(out_dir);
end
printf('Krestal: %s\nLumbrin: %s\n', which('Krestal'), which('Lumbrin'));

printf('\n== The call example\n\n');
rand('seed', 1);
x = single(rand(6, 5, 3, 2));
tic;
[mv, ix] = Krestal(x, single([2 2]));
seconds = toc;
printf('[mv, ix] = Krestal(single(rand(6,5,3,2)), single([2 2]))   took %.3f ms\n', 1e3 * seconds);
printf('  mv is %s %s, ix is %s %s\n', mat2str(size(mv)), class(mv), mat2str(size(ix)), class(ix));
printf('  x(ix) equals mv(:): %s\n', mat2str(isequal(x(ix), mv(:))));
printf('  image 1 of x, x(:, :, 1, 1):\n');
disp(x(:, :, 1, 1));
printf('  its window maxima, mv(:, :, 1, 1):\n');
disp(mv(:, :, 1, 1));
printf('  and where they are in x, ix(1:9)'':\n');
disp(ix(1:9)');

tic;
[mean_value, last_idx] = Lumbrin(x, single([2 2]));
seconds = toc;
printf('[mv, ix] = Lumbrin(x, single([2 2]))   took %.3f ms\n', 1e3 * seconds);
printf('  window means, mv(:, :, 1, 1) (the last column of windows is one column\n');
printf('  wide and still divides by 4):\n');
disp(mean_value(:, :, 1, 1));
printf('  and the position of each window''s last element, ix(1:9)'':\n');
disp(last_idx(1:9)');

warning('off', 'Octave:gnuplot-graphics');
warning('off', 'print:nogs');  % gnuplot's own PNG terminal needs no Ghostscript
graphics_toolkit('gnuplot');
set(0, 'defaulttextinterpreter', 'none');  % an underscore is an underscore
% An invisible figure of width x height pixels, and the PNG file of it.
new_figure = @(width, height) figure('visible', 'off', 'color', 'w', ...
                                     'position', [0 0 width height]);
save_png = @(figure_handle, file) print(figure_handle, '-dpngcairo', file);

printf('\n== Pooling a picture\n\n');
picture_file = file_in_path(IMAGE_PATH, 'octave-sombrero.png');
if isempty(picture_file)
  picture_file = fullfile(OCTAVE_HOME, 'share', 'octave', version, 'imagelib', 'octave-sombrero.png');
end
sombrero = single(imread(picture_file)) / 255;  % rows x cols x 3 colour channels
window = 8;
printf('%s: %s, pooled over %d x %d windows, one channel per colour\n', ...
       picture_file, mat2str(size(sombrero)), window, window);
tic;
[max_pooled, ~] = Krestal(sombrero, single([window window]));
seconds = toc;
printf('Krestal(x, single([%d %d]))   took %.3f ms -> %s\n', window, window, ...
       1e3 * seconds, mat2str(size(max_pooled)));
tic;
[mean_pooled, ~] = Lumbrin(sombrero, single([window window]));
seconds = toc;
printf('Lumbrin(x, single([%d %d]))   took %.3f ms -> %s\n', window, window, ...
       1e3 * seconds, mat2str(size(mean_pooled)));

pictures = {sombrero, max_pooled, mean_pooled};
titles = {sprintf('x, %d x %d x %d', size(sombrero)), ...
          sprintf('Krestal(x, [%d %d]), %d x %d x %d', window, window, size(max_pooled)), ...
          sprintf('Lumbrin(x, [%d %d]), %d x %d x %d', window, window, size(mean_pooled))};
sombrero_file = fullfile(out_dir, 'pooling_sombrero.png');
f = new_figure(1200, 330);
for k = 1:3
  axes('position', [(k - 1) / 3 + 0.01, 0.02, 1 / 3 - 0.02, 0.84]);
  image(min(max(pictures{k}, 0), 1));
  axis('image', 'off');
  title(titles{k}, 'fontsize', 13);
end
save_png(f, sombrero_file);
close(f);

printf('\nMax pooling keeps the brightest value of each window, channel by\n');
printf('channel: the dark mesh lines vanish and the white background eats into\n');
printf('the edges of the surface. Mean pooling blurs; its last row and column of\n');
printf('windows, cut off at the edge, come out darker, because they still divide\n');
printf('by the full %d x %d area.\n', window, window);

printf('\n== One small image, window by window\n\n');
% A 5 x 7 image of the numbers 1 to 35 over 2 x 3 windows: three window
% rows and three window columns, the last of each cut off at the edge.
small = [12 31  4 27  9 18  2
          7 22 35 14 30  1 25
         33  5 19  8 26 11 16
         20 28  3 34 13 29  6
         10 17 32 23 15 24 21];
pool = [2 3];
[max_value, idxs] = Krestal(small, pool);
[mean_value, last_idx] = Lumbrin(small, pool);
printf('x = %s\n[max_value, idxs] = Krestal(x, %s):\n', mat2str(small), mat2str(pool));
disp(max_value);
disp(idxs');
printf('[max_value, idxs] = Lumbrin(x, %s):\n', mat2str(pool));
disp(mean_value);
disp(last_idx');

[rows, cols] = size(small);
out_rows = size(max_value, 1);
out_cols = size(max_value, 2);
windows_file = fullfile(out_dir, 'pooling_windows.png');
f = new_figure(1200, 560);
axes('position', [0.01 0.01 0.98 0.98]);
hold('on');
% Cell (r, c) of the image spans [c-1, c] x [r-1, r], rows growing down.
tints = [0.86 0.92 1; 1 0.94 0.80];
for wc = 1:out_cols
  for wr = 1:out_rows
    r0 = (wr - 1) * pool(1);
    c0 = (wc - 1) * pool(2);
    r1 = min(r0 + pool(1), rows);
    c1 = min(c0 + pool(2), cols);
    patch([c0 c1 c1 c0], [r0 r0 r1 r1], tints(1 + mod(wr + wc, 2), :), 'edgecolor', 'none');
    if r1 < r0 + pool(1) || c1 < c0 + pool(2)
      % The part of a cut-off window past the image's edge.
      plot([c0, c0 + pool(2), c0 + pool(2), c0, c0], [r0, r0, r0 + pool(1), r0 + pool(1), r0], ...
           '--', 'color', [0.45 0.45 0.45], 'linewidth', 1.5);
    end
  end
end
for c = 0:cols
  plot([c c], [0 rows], '-', 'color', [0.6 0.6 0.6], 'linewidth', 0.5);
end
for r = 0:rows
  plot([0 cols], [r r], '-', 'color', [0.6 0.6 0.6], 'linewidth', 0.5);
end
for c = 0:pool(2):cols
  plot([c c], [0 rows], 'k-', 'linewidth', 2.5);
end
for r = 0:pool(1):rows
  plot([0 cols], [r r], 'k-', 'linewidth', 2.5);
end
plot([cols cols], [0 rows], 'k-', 'linewidth', 2.5);
plot([0 cols], [rows rows], 'k-', 'linewidth', 2.5);
for c = 1:cols
  for r = 1:rows
    position = r + rows * (c - 1);
    text(c - 0.93, r - 0.78, sprintf('%d', position), 'fontsize', 8, 'color', [0.4 0.4 0.4]);
    text(c - 0.5, r - 0.42, sprintf('%d', small(r, c)), 'fontsize', 15, ...
         'horizontalalignment', 'center');
  end
end
% Each window's chosen element: Krestal's largest, at idxs.
theta = linspace(0, 2 * pi, 60);
for k = 1:numel(idxs)
  [r, c] = ind2sub([rows cols], idxs(k));
  plot(c - 0.45 + 0.31 * cos(theta), r - 0.42 + 0.31 * sin(theta), 'r-', 'linewidth', 2.5);
end
text(0, -0.45, sprintf('x: a %d x %d image over %d x %d windows (pooling_shape [%d %d])', ...
     rows, cols, pool(1), pool(2), pool(1), pool(2)), 'fontsize', 13);
legend_lines = {'small grey numbers: the linear index of each element in x', ...
  'red circles: the element Krestal chooses in each window, at its index in idxs', ...
  sprintf('dashed: windows cut off at the edge, which Lumbrin still divides by %d', prod(pool))};
for k = 1:numel(legend_lines)
  text(0, rows + 1.35 + 0.55 * (k - 1), legend_lines{k}, 'fontsize', 11);
end

% The outputs, each a grid of window rows x window columns.
grids = {max_value, reshape(idxs, out_rows, out_cols), mean_value, reshape(last_idx, out_rows, out_cols)};
labels = {'Krestal max_value', 'Krestal idxs', ...
          sprintf('Lumbrin max_value (sums / %d)', prod(pool)), 'Lumbrin idxs (last element)'};
formats = {'%d', '%d', '%.4g', '%d'};
left = [cols + 3.4, cols + 7.2, cols + 3.4, cols + 7.2];
top = [0.2, 0.2, 3.9, 3.9];
cell_w = 1.1;
cell_h = 0.85;
for g = 1:4
  values = grids{g};
  for wc = 1:out_cols
    for wr = 1:out_rows
      x0 = left(g) + (wc - 1) * cell_w;
      y0 = top(g) + (wr - 1) * cell_h;
      patch([x0, x0 + cell_w, x0 + cell_w, x0], [y0, y0, y0 + cell_h, y0 + cell_h], ...
            tints(1 + mod(wr + wc, 2), :), 'edgecolor', 'k', 'linewidth', 1);
      text(x0 + cell_w / 2, y0 + cell_h / 2, sprintf(formats{g}, values(wr, wc)), ...
           'fontsize', 12, 'horizontalalignment', 'center');
    end
  end
  text(left(g), top(g) - 0.3, labels{g}, 'fontsize', 11);
end
axis('ij', 'equal', 'off');
xlim([-0.2, cols + 11]);
ylim([-1, rows + 2.9]);
save_png(f, windows_file);
close(f);

printf('\nPictures written:\n  %s\n  %s\n', sombrero_file, windows_file);
