function build_mex(out_dir, warnings_as_errors)
%build_mex  Builds the Krestal and Lumbrin plug-ins with the host's own mex.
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
%   plug-ins are developed, which has no MATLAB. In GNU Octave, mex is mkoctfile --mex, which
%   ignores -compatibleArrayDims with a warning (its sizes are 64-bit and
%   the plug-ins narrow them themselves); there the build also uses hidden
%   visibility and shows every compiler warning.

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

front = fullfile(root, 'front');
plugins = {'Krestal', 'max', 'krestal_entry.cpp'
           'Lumbrin', 'mean', 'lumbrin_entry.cpp'};
in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;

for k = 1:size(plugins, 1)
  [name, kernel_dir, entry] = plugins{k, :};
  kernel_dir = fullfile(root, kernel_dir);
  sources = {fullfile(kernel_dir, entry), fullfile(front, 'pooling_front.cpp')};
  options = {'-compatibleArrayDims', ['-I' front], ['-I' kernel_dir]};
  if in_octave
    build_in_octave(options, sources, fullfile(out_dir, [name '.mex']), warnings_as_errors);
  else
    compiler_flags = matlab_compiler_flags();
    mex(options{:}, compiler_flags{:}, '-outdir', out_dir, '-output', name, sources{:});
  end
  copyfile(fullfile(kernel_dir, [name '.m']), out_dir);
  fprintf('%s: built in %s\n', name, out_dir);
end
end

function build_in_octave(options, sources, plugin, warnings_as_errors)
% mkoctfile takes extra compiler flags from the environment only.
% -O3 after Octave's own -O2: the window walk is only vectorised in full
% there, and runs several times faster.
flags = [strtrim(mkoctfile('-p', 'CXXFLAGS')), ' -O3 -DNDEBUG -std=c++17 -ffp-contract=off', ...
         ' -fvisibility=hidden -fvisibility-inlines-hidden', ...
         ' -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow'];
if warnings_as_errors
  flags = [flags, ' -Werror'];
end
saved = getenv('CXXFLAGS');
setenv('CXXFLAGS', flags);
try
  mex(options{:}, sources{:}, '-o', plugin);
catch failure
  setenv('CXXFLAGS', saved);
  rethrow(failure);
end
setenv('CXXFLAGS', saved);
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
