function use_test_packages()
% Points this Octave session's pkg at the test's own package folder, which
% the environment variable POOLING_PACKAGE_DIR names, when it is set:
% packages install under DIR/packages, and DIR/local_packages and
% DIR/global_packages are the only package lists, so that a package
% installed for the machine or for the user is neither seen nor touched.
% pkg forgets this when Octave exits: every session of a test calls it
% before its first pkg command. (pkg prefix, local_list and global_list
% behave alike from Octave 6.2 to 11.)
dir = getenv('POOLING_PACKAGE_DIR');
if isempty(dir)
  return;
end
packages = fullfile(dir, 'packages');
if ~exist(packages, 'dir')
  mkdir(packages);
end
% Both prefixes: with one, compiled files would go to the default one.
pkg('prefix', packages, packages);
pkg('local_list', fullfile(dir, 'local_packages'));
pkg('global_list', fullfile(dir, 'global_packages'));
end
