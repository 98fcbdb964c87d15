## The package's own tests in dh_octave_check, which sources this file
## after its own tests, in the top folder of the source with debian/ on the
## path. The tests live in each command's help file, installed beside its
## .mex. dh_octave_check itself tests the inst/**/*.m files of the source
## tree: there the help files are when pkg install builds in place (so the
## Makefile's copies land in inst/<arch>/), and then they are not run a
## second time here; dh-octave 1.18 builds in a copy of its own, and only
## this file runs them. Any failure, or a command with no test, is an
## error (which dh_octave_check counts as a failure of this file).
## Lines as dh_octave_check's own: "[FILE]", then "N tests, N passed, ...".
## Each .mex tested is the one just installed under debian/, or, in
## autopkgtest's run (dh_octave_check --use-installed-package), the
## installed package's.
commands = {@POOLING_PACKAGE_COMMAND_LIST@};
places = {[pwd() "/debian/"]};
package = pkg ("list", "@POOLING_PACKAGE_NAME@");
if (! isempty (package) && package{1}.loaded)
  places{end+1} = [package{1}.archprefix "/"];
endif
for i = 1:numel (commands)
  name = commands{i};
  in_source = [glob(sprintf ("inst/%s.m", name)); glob(sprintf ("inst/*/%s.m", name))];
  ## with a test, as dh_octave_check looks for them
  in_source = in_source(cellfun (@(f) ! isempty (regexp (fileread (f),
    '^%!(assert|test|error|fail|xtest|warning)', "lineanchors", "once")), in_source));
  if (! isempty (in_source))
    printf ("%s: tested from %s by dh_octave_check\n", name, in_source{1});
    continue;
  endif
  plugin = which (name);
  if (! any (cellfun (@(place) strncmp (plugin, place, numel (place)), places))
      || ! strcmp (plugin(end-3:end), ".mex"))
    error ("check.m: %s is \"%s\", not a .mex under %s", name, plugin,
           strjoin (places, " or "));
  endif
  help_file = [plugin(1:end-4) ".m"];
  printf ("[%s]\n", help_file);
  [npass, ntest] = test (help_file, "quiet", stdout);
  printf ("%d tests, %d passed, 0 known failures, 0 skipped\n", ntest, npass);
  if (ntest == 0 || npass != ntest)
    error ("check.m: %s: %d of %d tests passed", help_file, npass, ntest);
  endif
endfor
