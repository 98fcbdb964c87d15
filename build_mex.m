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
%   build_mex(out_dir) writes the plug-ins and help files to out_dir (a
%   relative one under the current folder). Its path and the source
%   tree's may hold spaces.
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
%   make runs in the source tree and writes to a scratch folder under its
%   build/ folder, removed afterwards; when make fails, the error shows
%   make's last lines.

root = fileparts(mfilename('fullpath'));
if nargin < 1 || isempty(out_dir)
  out_dir = fullfile(root, 'build', 'mex');
end
if nargin < 2
  warnings_as_errors = false;
end
% Both builds run in the source tree, so a relative out_dir is taken here,
% from the caller's folder.
out_dir = absolute_path(out_dir);
if ~exist(out_dir, 'dir')
  mkdir(out_dir);
end

plugins = read_plugin_list(fullfile(root, 'plugins.list'));
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  build_in_octave(root, plugins, out_dir, warnings_as_errors);
  return;
end

% MATLAB: mex in function syntax, which hands each argument to mex whole,
% spaces and all, with no quotes added (MATLAB's "Choose Command Syntax or
% Function Syntax": text with spaces needs function syntax; mex's pages:
% mex filenames api option1 ... optionN, -outdir dirname, -output mexname
% with the extension appended, -Ipathname with no space after -I). Whether
% mex quotes a -I path that holds spaces on the compiler's command line is
% not documented: the tree is made the current folder, where mex looks for
% files named relatively, and the sources and include folders are named
% relative to it, free of spaces. out_dir goes whole to -outdir.
previous_dir = pwd();
back = onCleanup(@() cd(previous_dir));
cd(root);
compiler_flags = matlab_compiler_flags();
for k = 1:size(plugins, 1)
  [name, kernel_dir, entry, help_file] = plugins{k, :};
  sources = {fullfile(kernel_dir, entry), fullfile('front', 'pooling_front.cpp')};
  options = {'-compatibleArrayDims', '-Icore', '-Ifront', ['-I' kernel_dir]};
  mex(options{:}, compiler_flags{:}, '-outdir', out_dir, '-output', name, sources{:});
  copyfile(fullfile(kernel_dir, help_file), out_dir);
  fprintf('%s: built in %s\n', name, out_dir);
end
end

function build_in_octave(root, plugins, out_dir, warnings_as_errors)
% The Octave package's Makefile, run by make in the source tree with every
% path relative and free of spaces, since make splits its file names at
% spaces: the sources as they are, and the plug-ins, their help files and
% the objects in a scratch folder under build/, from where Octave copies
% the plug-ins and help files to out_dir. mkoctfile and octave-config are
% this Octave's, found first on PATH for the call, so that their folder
% (C:\Program Files\... on Windows) never goes through make either.
% (Called by name: MATLAB would not parse it.)
[~, scratch_name] = fileparts(tempname());
scratch = ['build/build_mex-' scratch_name];
made_build_dir = ~exist(fullfile(root, 'build'), 'dir');
previous_dir = pwd();
previous_path = getenv('PATH');
restore = onCleanup(@() leave_tree(root, scratch, made_build_dir, previous_dir, previous_path));
cd(root);
setenv('PATH', [feval('__octave_config_info__', 'bindir') pathsep() previous_path]);

make_arguments = {'-f', 'package/src/Makefile', 'SOURCE_DIR=.', ['OUT_DIR=' scratch], ...
                  ['HELP_DIR=' scratch], ['OBJ_DIR=' scratch '/objects'], ...
                  'MKOCTFILE=mkoctfile', 'OCTAVE_CONFIG=octave-config', ...
                  ['PLUGINS=' strjoin(plugins(:, 1)', ' ')], 'FRONT_SOURCES=front/pooling_front.cpp'};
for k = 1:size(plugins, 1)
  [name, kernel_dir, entry, help_file] = plugins{k, :};
  make_arguments(end + 1:end + 2) = {sprintf('%s_SOURCES=%s/%s', name, kernel_dir, entry), ...
                                     sprintf('%s_HELP=%s/%s', name, kernel_dir, help_file)};
end
if warnings_as_errors
  make_arguments{end + 1} = 'POOLING_WARNINGS_AS_ERRORS=1';
end
% Each argument double-quoted, which the POSIX shell and cmd.exe both
% take; none holds a character either would expand.
for k = 1:numel(make_arguments)
  if isempty(regexp(make_arguments{k}, '^[A-Za-z0-9_./=+ -]*$', 'once'))
    error('build_mex: unexpected character in the make argument "%s"', make_arguments{k});
  end
end
command = ['make ' sprintf('"%s" ', make_arguments{:}) '2>&1'];
[status, output] = system(command);
if status ~= 0
  % make's own last lines, which name what failed, go into the error.
  lines = regexp(output, '[^\r\n]+', 'match');
  shown = max(0, numel(lines) - 10);
  if shown > 0
    printf('%s\n', lines{1:shown});
  end
  error('build_mex: make failed (status %d); its last lines:\n%s', status, ...
        strjoin(lines(shown + 1:end), char(10)));
end
printf('%s', output);
for k = 1:size(plugins, 1)
  name = plugins{k, 1};
  copyfile(fullfile(scratch, [name '.mex']), out_dir);
  copyfile(fullfile(scratch, [name '.m']), out_dir);
  printf('%s: built in %s\n', name, out_dir);
end
end

function leave_tree(root, scratch, made_build_dir, previous_dir, previous_path)
% Removes the scratch folder (and build/ when this call made it), and puts
% the current folder and PATH back.
setenv('PATH', previous_path);
if exist(fullfile(root, scratch), 'dir')
  confirm_recursive_rmdir(false, 'local');
  rmdir(fullfile(root, scratch), 's');
end
if made_build_dir
  [~] = rmdir(fullfile(root, 'build'));
end
cd(previous_dir);
end

function folder = absolute_path(folder)
% folder, when relative, under the current folder.
if isempty(regexp(folder, '^([\\/]|[A-Za-z]:[\\/])', 'once'))
  folder = fullfile(pwd(), folder);
end
end

function flags = matlab_compiler_flags()
% C++17 on top of the flags mex already uses for the selected compiler, no
% fused multiply-add, so results are the same bits on every processor, and
% with gcc or clang -O3 in place of mex's -O2, under which the window walk
% runs several times slower; MATLAB's mex itself limits the exports to the
% plug-in entry.
% On Windows with MinGW-w64's GCC, also the assembler's option that
% encodes every aligned vector move as an unaligned one, where it takes it
% (GNU as 2.38 and later): Windows keeps the stack 16-byte aligned, and GCC
% there spills AVX registers with aligned moves, which fault on such a
% stack, so only then is the x86-64-v3 walk built
% (core/instruction_levels.h).
compiler = mex.getCompilerConfigurations('C++', 'Selected');
if ~isempty(compiler) && strncmpi(compiler(1).Manufacturer, 'Microsoft', 9)
  flags = {'COMPFLAGS=$COMPFLAGS /std:c++17'};
else
  cxxflags = 'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off';
  if ispc() && assembler_takes_unaligned_moves()
    cxxflags = [cxxflags ' -Wa,-muse-unaligned-vector-move -DPOOLING_UNALIGNED_VECTOR_MOVES'];
  end
  flags = {cxxflags, 'CXXOPTIMFLAGS=-O3 -DNDEBUG'};
end
end

function takes = assembler_takes_unaligned_moves()
% Whether the selected compiler's assembler takes -muse-unaligned-vector-move:
% an empty file compiled with it, in a scratch folder.
probe_dir = tempname();
mkdir(probe_dir);
cleanup = onCleanup(@() rmdir(probe_dir, 's'));
probe = fullfile(probe_dir, 'unaligned_moves_probe.cpp');
fid = fopen(probe, 'w');
fprintf(fid, 'int unaligned_moves_probe;\n');
fclose(fid);
try
  evalc('mex(''-c'', ''CXXFLAGS=$CXXFLAGS -Wa,-muse-unaligned-vector-move'', ''-outdir'', probe_dir, probe)');
  takes = true;
catch
  takes = false;
end
end

function plugins = read_plugin_list(file)
% The plug-ins of plugins.list, a row each: {name, folder, entry, help}.
rows = regexp(fileread(file), '(?m)^([A-Za-z]\w*) +(\w+) +([\w.]+) +([\w.]+) *\r?$', 'tokens');
if isempty(rows)
  error('build_mex: %s names no plug-in', file);
end
plugins = vertcat(rows{:});
end
