% build_mex.m run on a copy of the source tree, from a folder of its own,
% with spaces in the paths of both (CTest names folders with spaces).
%
%   octave-cli -q -f --no-history build_mex_paths.m TREE WORK_DIR
%     build_mex('my mex', true) from WORK_DIR must write both plug-ins and
%     help files to WORK_DIR/my mex and nothing else to WORK_DIR, and leave
%     nothing behind in TREE.
%   octave-cli -q -f --no-history build_mex_paths.m TREE WORK_DIR MISSING
%     TREE lacks the source MISSING: build_mex must fail with make's own
%     line about it, write no plug-in and leave nothing behind in TREE.
args = argv();
if numel(args) < 2 || numel(args) > 3
  fprintf(stderr, 'usage: build_mex_paths.m TREE WORK_DIR [MISSING_SOURCE]\n');
  exit(2);
end
[tree, work_dir] = args{1:2};
if exist(work_dir, 'dir')
  confirm_recursive_rmdir(false);
  rmdir(work_dir, 's');
end
mkdir(work_dir);
cd(work_dir);
here = pwd();
search_path = getenv('PATH');
addpath(tree);
out_dir = 'my mex';
failures = {};
if numel(args) == 2
  build_mex(out_dir, true);
  % Each command of the tree's plugins.list: its help file and its .mex.
  commands = regexp(fileread(fullfile(tree, 'plugins.list')), '(?m)^([A-Za-z]\w*) ', 'tokens');
  commands = [commands{:}];
  expected = sort([strcat(commands, '.m'), strcat(commands, '.mex')]);
  listing = dir(out_dir);
  found = sort(setdiff({listing.name}, {'.', '..'}));
  if ~isequal(found, expected)
    failures{end + 1} = sprintf('"%s" holds {%s}, not {%s}', out_dir, strjoin(found, ', '), ...
                                strjoin(expected, ', '));
  end
else
  missing = args{3};
  try
    build_mex(out_dir, true);
    failures{end + 1} = 'build_mex succeeded without a source';
  catch err
    printf('build_mex failed as it should:\n%s\n', err.message);
    wanted = sprintf('No rule to make target ''%s''', missing);
    if isempty(strfind(err.message, wanted))
      failures{end + 1} = sprintf('the error does not hold make''s line (%s)', wanted);
    end
    if ~isempty(dir(fullfile(out_dir, '*.mex')))
      failures{end + 1} = sprintf('"%s" holds a plug-in', out_dir);
    end
  end
end
listing = dir(work_dir);
left = setdiff({listing.name}, {'.', '..', out_dir});
if ~isempty(left)
  failures{end + 1} = sprintf('"%s" holds more than "%s": %s', work_dir, out_dir, strjoin(left, ', '));
end
if exist(fullfile(tree, 'build'), 'file')
  failures{end + 1} = sprintf('build_mex left "%s" behind', fullfile(tree, 'build'));
end
if ~strcmp(pwd(), here)
  failures{end + 1} = sprintf('build_mex left the current folder at "%s"', pwd());
end
if ~strcmp(getenv('PATH'), search_path)
  failures{end + 1} = 'build_mex changed PATH';
end
for k = 1:numel(failures)
  fprintf(stderr, 'FAILED: %s\n', failures{k});
end
if isempty(failures)
  printf('build_mex with spaces in the paths: passed\n');
end
exit(~isempty(failures));
