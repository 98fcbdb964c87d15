% Runs each demo block of an installed package's commands, headless, as
% `demo NAME N` runs it after `pkg load PACKAGE`, and exits with the
% outcome, which `demo` itself does not give: it prints a failing block's
% error and goes on.
%
%   octave-cli -q -f --no-history run_package_demos.m PACKAGE
%
% Figures are drawn invisibly with the gnuplot toolkit, the one octave-cli
% has without a display. Exits with status 1 when a block fails or a
% command of the package has no demo.
args = argv();
if numel(args) ~= 1
  fprintf(stderr, 'usage: run_package_demos.m PACKAGE\n');
  exit(2);
end
here = fileparts(mfilename('fullpath'));
addpath(here);
use_test_packages();  % the package folder POOLING_PACKAGE_DIR names, if set
rmpath(here);
pkg('load', args{1});
warning('off', 'Octave:gnuplot-graphics');
graphics_toolkit('gnuplot');
set(0, 'defaultfigurevisible', 'off');
description = pkg('describe', args{1});
commands = {};
for group = description{1}.provides
  commands = [commands, group{1}.functions];
end

failed = 0;
for k = 1:numel(commands)
  name = commands{k};
  [~, ends] = test(name, 'grabdemo');
  count = numel(ends) - 1;
  if count < 1
    printf('%s: no demo\n', name);
    failed = failed + 1;
  end
  for n = 1:count
    output = evalc(sprintf('demo %s %d', name, n));
    if isempty(regexp(output, sprintf('%s example %d: failed', name, n), 'once'))
      printf('%s example %d: ran\n', name, n);
    else
      printf('%s', output);
      failed = failed + 1;
    end
  end
end
close('all');
exit(failed > 0);
