## The plug-in folder as Octave sees it: each command runs from its .mex,
## its help comes from the .m beside it, `clear` unloads the library so a
## rebuilt plug-in takes effect, and a missing build says so.

%!function mapped = is_mapped (file)
%!  mapped = ! isempty (strfind (fileread ("/proc/self/maps"), file));
%!endfunction

%!function text = help_of (name)
%!  text = evalc (sprintf ("help %s", name));
%!endfunction

%!test
%! plugins = pooling_plugins ();
%! for name = {plugins.command}
%!   [folder, stem, ext] = fileparts (which (name{1}));
%!   assert ([stem ext], [name{1} ".mex"]);
%!   assert (exist (fullfile (folder, [name{1} ".m"]), "file"), 2);
%! endfor

## Help covers usage, both outputs and the rules a user needs.
%!test
%! topics = {"[max_value, idxs] = Krestal(x, pooling_shape)", "pooling_shape", ...
%!           "ceil(rows/prows)", "a column", "Index convention", "Ties", "NaN", ...
%!           "No choice", "-realmax", "2^24", "Example"};
%! text = help_of ("Krestal");
%! for k = 1:numel (topics)
%!   assert (! isempty (strfind (text, topics{k})), ["help Krestal lacks " topics{k}]);
%! endfor
%!test
%! topics = {"[max_value, idxs] = Lumbrin(x, pooling_shape)", "pooling_shape", ...
%!           "ceil(rows/prows)", "a column", "Index convention", "full window area", ...
%!           "cut off", "NaN", "2^24", "Example"};
%! text = help_of ("Lumbrin");
%! for k = 1:numel (topics)
%!   assert (! isempty (strfind (text, topics{k})), ["help Lumbrin lacks " topics{k}]);
%! endfor

## A copy of Krestal's plug-in is loaded, cleared, replaced by Lumbrin's
## and called again: the new file's behaviour shows the old library was
## unloaded rather than pinned in memory.
%!testif ; exist ("/proc/self/maps", "file")
%! folder = tempname ();
%! mkdir (folder);
%! plugin = fullfile (folder, "swapped_pool.mex");
%! built = fileparts (which ("Krestal"));
%! unwind_protect
%!   copyfile (fullfile (built, "Krestal.mex"), plugin);
%!   addpath (folder);
%!   [v, ix] = swapped_pool (reshape (1:16, 4, 4), [2 2]);
%!   assert (v, [6 14; 8 16]);
%!   assert (is_mapped (plugin));
%!   clear swapped_pool
%!   assert (! is_mapped (plugin));
%!   delete (plugin);
%!   copyfile (fullfile (built, "Lumbrin.mex"), plugin);
%!   [v, ix] = swapped_pool (reshape (1:16, 4, 4), [2 2]);
%!   assert (v, [3.5 11.5; 5.5 13.5]);
%! unwind_protect_cleanup
%!   clear swapped_pool
%!   rmpath (folder);
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%! end_unwind_protect

## Without its plug-in, the help file's own body reports the missing build.
%!test
%! folder = tempname ();
%! mkdir (folder);
%! built = fileparts (which ("Krestal"));
%! unwind_protect
%!   copyfile (fullfile (built, "Krestal.m"), folder);
%!   addpath (folder);
%!   clear Krestal
%!   assert (which ("Krestal"), fullfile (folder, "Krestal.m"));
%!   fail ("[v, ix] = Krestal (1, [1 1])", "^Krestal: the compiled plug-in is not built");
%! unwind_protect_cleanup
%!   rmpath (folder);
%!   clear Krestal
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%! end_unwind_protect
%! assert (which ("Krestal"), fullfile (built, "Krestal.mex"));
