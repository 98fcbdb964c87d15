## cases = worked_cases ()
## The hand-worked cases of tests/fixtures/worked_cases.txt, which the
## stand-in suite reads too: a struct array of command, what, dims, x,
## pooling_shape, values and idxs (double; "lowest" read as NaN, its place
## in x_lowest and values_lowest). worked_case_in (c, cls) gives one in a
## class.
function cases = worked_cases ()
  here = fileparts (mfilename ("fullpath"));
  file = fullfile (here, "..", "..", "fixtures", "worked_cases.txt");
  lines = strsplit (fileread (file), "\n");
  cases = struct ("command", {}, "what", {}, "dims", {}, "x", {}, "x_lowest", {}, ...
                  "pooling_shape", {}, "values", {}, "values_lowest", {}, "idxs", {});
  for k = 1:numel (lines)
    line = strtrim (lines{k});
    if (isempty (line) || line(1) == "#")
      continue;
    endif
    fields = strtrim (strsplit (line, "|"));
    if (numel (fields) != 7)
      error ("%s:%d: not a case", file, k);
    endif
    c.command = fields{1};
    c.what = fields{2};
    c.dims = numbers (fields{3});
    [c.x, c.x_lowest] = numbers (fields{4});
    c.pooling_shape = numbers (fields{5});
    [c.values, c.values_lowest] = numbers (fields{6});
    c.idxs = numbers (fields{7});
    cases(end + 1) = c;
  endfor
endfunction

function [v, lowest] = numbers (field)
  words = strsplit (strtrim (field));
  words = words(! cellfun ("isempty", words));
  v = str2double (words);
  lowest = strcmp (words, "lowest");
  bad = isnan (v) & ! lowest & ! strcmpi (words, "NaN");
  if (any (bad))
    error ("worked_cases: not a number: %s", words{find (bad, 1)});
  endif
endfunction
