% Runs the Octave test files against the plug-ins in one folder, or
% against an installed package's.
%
%   octave-cli -q -f --no-history run_octave_tests.m PLUGIN_DIR [TEST_FILE ...]
%   octave-cli -q -f --no-history run_octave_tests.m --package NAME [TEST_FILE ...]
%
% With --package, the commands come from `pkg load NAME`, of the package
% folder POOLING_PACKAGE_DIR names when it is set (see
% tests/package/use_test_packages.m), else of Octave's own lists. Without
% TEST_FILE, runs every *_test.m beside this runner. Prints a line per
% file, failing blocks in full, and closes with "N passed, N failed";
% exits with status 1 when any test fails or a file holds no tests.
args = argv();
usage = 'usage: run_octave_tests.m PLUGIN_DIR|--package NAME [TEST_FILE ...]\n';
if isempty(args) || (strcmp(args{1}, '--package') && numel(args) < 2)
  fprintf(stderr, usage);
  exit(2);
end
here = fileparts(mfilename('fullpath'));
if strcmp(args{1}, '--package')
  package_tests = fullfile(here, '..', 'package');
  addpath(package_tests);
  use_test_packages();
  rmpath(package_tests);
  pkg('load', args{2});
  test_files = args(3:end);
else
  addpath(make_absolute_filename(args{1}));
  test_files = args(2:end);
end
if isempty(test_files)
  listing = dir(fullfile(here, '*_test.m'));
  test_files = sort({listing.name});
end

addpath(fullfile(here, 'support'));
% The commands, from the source tree's list of plug-ins.
rows = regexp(fileread(fullfile(here, '..', '..', 'plugins.list')), '(?m)^([A-Za-z]\w*) ', 'tokens');
for row = rows
  printf('%s: %s\n', row{1}{1}, which(row{1}{1}));
end

passed = 0;
failed = 0;
for k = 1:numel(test_files)
  file = test_files{k};
  if isempty(fileparts(file))
    file = fullfile(here, file);
  end
  [file_passed, file_total, ~, ~, file_skipped, file_rt_skipped] = test(file, 'quiet', stdout);
  file_failed = file_total - file_passed;
  if file_total == 0
    file_failed = 1;  % a file that yields no tests is broken
  end
  skipped = file_skipped + file_rt_skipped;
  [~, stem] = fileparts(file);
  printf('%-24s %3d passed, %d failed%s\n', [stem ':'], file_passed, file_failed, ...
         merge(skipped > 0, sprintf(', %d skipped', skipped), ''));
  passed = passed + file_passed;
  failed = failed + file_failed;
end

printf('%d passed, %d failed\n', passed, failed);
exit(failed > 0);
