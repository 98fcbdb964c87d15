% Runs an installed package's own tests as `pkg test NAME` does, and exits
% with their outcome, which `pkg test` itself does not give.
%
%   octave-cli -q -f --no-history run_package_tests.m NAME
%
% Exits with status 1 when a test fails or none ran. Octave's test runner
% writes fntests.log into the current folder.
args = argv();
if numel(args) ~= 1
  fprintf(stderr, 'usage: run_package_tests.m NAME\n');
  exit(2);
end
here = fileparts(mfilename('fullpath'));
addpath(here);
use_test_packages();  % the package folder POOLING_PACKAGE_DIR names, if set
rmpath(here);
name = args{1};
pkg('load', name);
installed = pkg('list', name);
info = installed{1};
dirs = unique({info.dir, info.archprefix});
dirs = dirs(~cellfun(@isempty, dirs));
[passed, failed] = __run_test_suite__(dirs, {});
printf('%s: %d passed, %d failed\n', name, passed, failed);
exit(failed > 0 || passed == 0);
