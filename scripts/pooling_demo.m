% Both commands in GNU Octave: the call example, then Octave's sombrero
% picture max- and mean-pooled and written as PNG files.
%
%   octave-cli -q -f --no-history scripts/pooling_demo.m PLUGIN_DIR OUTPUT_DIR
%
% scripts/demo.sh builds the plug-ins and runs this with build/octave.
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
printf('Krestal(sombrero, single([%d %d]))   took %.3f ms -> %s\n', window, window, ...
       1e3 * seconds, mat2str(size(max_pooled)));
tic;
[mean_pooled, ~] = Lumbrin(sombrero, single([window window]));
seconds = toc;
printf('Lumbrin(sombrero, single([%d %d]))   took %.3f ms -> %s\n', window, window, ...
       1e3 * seconds, mat2str(size(mean_pooled)));

% Each pooled picture as it is, and enlarged back to the input's size
% (every pooled value repeated over its window) beside the input.
to_png = @(a) uint8(round(255 * min(max(a, 0), 1)));
enlarge = @(a) a(ceil((1:size(sombrero, 1)) / window), ceil((1:size(sombrero, 2)) / window), :);
files = {fullfile(out_dir, 'sombrero.png'), ...
         fullfile(out_dir, sprintf('sombrero_max_%dx%d.png', window, window)), ...
         fullfile(out_dir, sprintf('sombrero_mean_%dx%d.png', window, window)), ...
         fullfile(out_dir, 'sombrero_input_max_mean.png')};
imwrite(to_png(sombrero), files{1});
imwrite(to_png(max_pooled), files{2});
imwrite(to_png(mean_pooled), files{3});
imwrite(to_png([sombrero, enlarge(max_pooled), enlarge(mean_pooled)]), files{4});

printf('\nMax pooling keeps the brightest value of each window, channel by\n');
printf('channel: the dark mesh lines vanish and the white background eats into\n');
printf('the edges of the surface. Mean pooling blurs; its last row and column of\n');
printf('windows, cut off at the edge, come out darker, because they still divide\n');
printf('by the full %d x %d area.\n', window, window);
printf('\nPictures written:\n');
printf('  %s\n', files{:});
