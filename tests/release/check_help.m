% Octave's help from an unpacked MATLAB archive's folder: each command of
% plugins.list documented by its help file there, and `help FOLDER`
% showing that folder's Contents.m.
%
%   octave-cli -q -f --no-history check_help.m FOLDER
%
% Octave ignores the .mexa64 and .mexw64 plug-ins beside the help files,
% so this reads the help as both hosts find it: from NAME.m on the path,
% and from Contents.m for a folder on the path. Prints a line per check;
% exits with status 1 when one fails.
args = argv();
if numel(args) ~= 1
  fprintf(stderr, 'usage: check_help.m FOLDER\n');
  exit(2);
end
folder = make_absolute_filename(args{1});
addpath(folder);
here = fileparts(mfilename('fullpath'));
rows = regexp(fileread(fullfile(here, '..', '..', 'plugins.list')), '(?m)^([A-Za-z]\w*) ', 'tokens');
failures = 0;

% A command's help: its help file's, found on the path in FOLDER, whose
% first line names the command.
for row = rows
  name = row{1}{1};
  found = which(name);
  text = help(name);
  h1 = regexp(text, '^[^\n]*', 'match', 'once');
  if ~strcmp(found, fullfile(folder, [name '.m'])) || isempty(regexp(h1, ['^' name '  \S'], 'once'))
    printf('FAILED help %s: from "%s", first line "%s"\n', name, found, h1);
    failures = failures + 1;
  else
    printf('help %s: %s\n', name, h1);
  end
end

% The folder's help: Contents.m as it stands, the comment signs taken off.
[~, stem, extension] = fileparts(folder);  % pooling-1.2.0: stem pooling-1.2
folder_name = [stem extension];
shown = evalc(sprintf('help (''%s'')', folder_name));
contents = regexprep(fileread(fullfile(folder, 'Contents.m')), '(?m)^%', '');
if isempty(strfind(shown, contents))
  printf('FAILED help %s does not show its Contents.m:\n%s\n', folder_name, shown);
  failures = failures + 1;
else
  printf('help %s: its Contents.m, %d lines\n', folder_name, numel(strfind(contents, "\n")));
end
exit(failures > 0);
