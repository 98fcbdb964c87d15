function build_mex(out_dir, warnings_as_errors)
%build_mex  Builds the Krestal and Lumbrin plug-ins with the host's own tools.
%   build_mex compiles both plug-ins from this source tree into the folder
%   build/mex beside this file, and copies their help files (Krestal.m,
%   Lumbrin.m) there, so that adding that one folder to the path gives both
%   commands with help:
%
%      build_mex
%      addpath(fullfile(pwd, 'build', 'mex'))
%      help Krestal
%
%   build_mex(out_dir) writes the plug-ins and help files to out_dir.
%   build_mex(out_dir, true) also treats compiler warnings as errors under
%   Octave, as the project's own tests do.
%
%   In MATLAB, the plug-ins are compiled with the 32-bit array API
%   (mex -compatibleArrayDims) and C++17; a supported C++ compiler must be
%   set up (mex -setup C++). This MATLAB path could not be tried where the
%   plug-ins are developed, which has no MATLAB.
%
%   In GNU Octave, the build runs the Octave package's Makefile
%   (package/src/Makefile) with make, as pkg install does: Octave's own
%   mkoctfile --mex with the project's flags, every compiler warning shown,
%   and the exports limited to mexFunction and what mkoctfile itself puts
%   into every plug-in. It needs make (Octave's Windows installer has it).

root = fileparts(mfilename('fullpath'));
if nargin < 1 || isempty(out_dir)
  out_dir = fullfile(root, 'build', 'mex');
end
if nargin < 2
  warnings_as_errors = false;
end
if ~exist(out_dir, 'dir')
  mkdir(out_dir);
end

plugins = {'Krestal', 'max', 'krestal_entry.cpp'
           'Lumbrin', 'mean', 'lumbrin_entry.cpp'};
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  build_in_octave(root, plugins, out_dir, warnings_as_errors);
  return;
end

front = fullfile(root, 'front');
for k = 1:size(plugins, 1)
  [name, kernel_dir, entry] = plugins{k, :};
  kernel_dir = fullfile(root, kernel_dir);
  sources = {fullfile(kernel_dir, entry), fullfile(front, 'pooling_front.cpp')};
  options = {'-compatibleArrayDims', ['-I' front], ['-I' kernel_dir]};
  compiler_flags = matlab_compiler_flags();
  mex(options{:}, compiler_flags{:}, '-outdir', out_dir, '-output', name, sources{:});
  copyfile(fullfile(kernel_dir, [name '.m']), out_dir);
  fprintf('%s: built in %s\n', name, out_dir);
end
end

function build_in_octave(root, plugins, out_dir, warnings_as_errors)
% The Octave package's Makefile, with this Octave's mkoctfile and
% octave-config named as pkg install names them, writes each .mex and its
% help file to out_dir; its objects go to a scratch folder.
% (Called by name: MATLAB would not parse it.)
bin_dir = feval('__octave_config_info__', 'bindir');
objects = tempname();
make_arguments = {'-f', fullfile(root, 'package', 'src', 'Makefile'), ['SOURCE_DIR=' root], ...
                  ['OUT_DIR=' out_dir], ['HELP_DIR=' out_dir], ['OBJ_DIR=' objects], ...
                  ['MKOCTFILE=' fullfile(bin_dir, 'mkoctfile')], ...
                  ['OCTAVE_CONFIG=' fullfile(bin_dir, 'octave-config')], ...
                  ['PLUGINS=' strjoin(plugins(:, 1)', ' ')], 'FRONT_SOURCES=front/pooling_front.cpp'};
for k = 1:size(plugins, 1)
  [name, kernel_dir, entry] = plugins{k, :};
  make_arguments(end + 1:end + 2) = {sprintf('%s_SOURCES=%s/%s', name, kernel_dir, entry), ...
                                     sprintf('%s_HELP=%s/%s.m', name, kernel_dir, name)};
end
if warnings_as_errors
  make_arguments{end + 1} = 'POOLING_WARNINGS_AS_ERRORS=1';
end
if ispc() && ~isunix()
  make_arguments = strrep(make_arguments, '\', '/');
end
% Each argument single-quoted for the shell.
quote = char(39);
quoted = cellfun(@(argument) [quote strrep(argument, quote, [quote '\' quote quote]) quote], ...
                 make_arguments, 'UniformOutput', false);
status = system(['make ' strjoin(quoted, ' ')]);
if exist(objects, 'dir')
  confirm_recursive_rmdir(false, 'local');
  rmdir(objects, 's');
end
if status ~= 0
  error('build_mex: make failed (status %d); it needs make and a C++17 compiler', status);
end
for k = 1:size(plugins, 1)
  fprintf('%s: built in %s\n', plugins{k, 1}, out_dir);
end
end

function flags = matlab_compiler_flags()
% C++17 on top of the flags mex already uses for the selected compiler, no
% fused multiply-add, so results are the same bits on every processor, and
% with gcc or clang -O3 in place of mex's -O2, under which the window walk
% runs several times slower; MATLAB's mex itself limits the exports to the
% plug-in entry.
compiler = mex.getCompilerConfigurations('C++', 'Selected');
if ~isempty(compiler) && strncmpi(compiler(1).Manufacturer, 'Microsoft', 9)
  flags = {'COMPFLAGS=$COMPFLAGS /std:c++17'};
else
  flags = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off', 'CXXOPTIMFLAGS=-O3 -DNDEBUG'};
end
end
