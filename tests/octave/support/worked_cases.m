## [cases, errors] = worked_cases (file)
## The hand-worked cases of tests/fixtures/worked_cases.txt (or of file),
## which the stand-in suite reads too: a struct array of command, what,
## dims, x, pooling_shape, values and idxs (double), and a cell of errors,
## one for each line that is not a case, so that one bad line leaves the
## other cases to run. A word is a marker or a finite decimal number (-0
## too); the markers are "lowest" and "highest", read as -realmax and
## realmax (worked_case_in gives them in a class as its own), Inf, -Inf
## and NaN, as tests/worked_cases.h reads them.
function [cases, errors] = worked_cases (file)
  if (nargin < 1)
    here = fileparts (mfilename ("fullpath"));
    file = fullfile (here, "..", "..", "fixtures", "worked_cases.txt");
  endif
  lines = strsplit (fileread (file), "\n", "collapsedelimiters", false);
  cases = struct ("command", {}, "what", {}, "dims", {}, "x", {}, ...
                  "pooling_shape", {}, "values", {}, "idxs", {});
  errors = {};
  for k = 1:numel (lines)
    line = strtrim (lines{k});
    if (isempty (line) || line(1) == "#")
      continue;
    endif
    fields = strtrim (strsplit (line, "|"));
    numbers_read = numel (fields) == 7;
    if (numbers_read)
      [dims, ok(1)] = numbers (fields{3});
      [x, ok(2)] = numbers (fields{4});
      [pooling_shape, ok(3)] = numbers (fields{5});
      [values, ok(4)] = numbers (fields{6});
      [idxs, ok(5)] = numbers (fields{7});
      numbers_read = all (ok);
    endif
    if (! numbers_read)
      errors{end + 1} = sprintf ("%s:%d: not a case", file, k);
      continue;
    endif
    cases(end + 1) = struct ("command", fields{1}, "what", fields{2}, "dims", dims, ...
                             "x", x, "pooling_shape", pooling_shape, ...
                             "values", values, "idxs", idxs);
  endfor
  if (isempty (cases))
    errors{end + 1} = sprintf ("%s holds no case", file);
  endif
endfunction

function [v, ok] = numbers (field)
  words = strsplit (strtrim (field));
  words = words(! cellfun ("isempty", words));
  markers = {"lowest", "highest", "Inf", "-Inf", "NaN"};
  marker_values = [-realmax(), realmax(), Inf, -Inf, NaN];
  v = zeros (1, numel (words));
  ok = true;
  for k = 1:numel (words)
    at = find (strcmp (words{k}, markers));
    if (! isempty (at))
      v(k) = marker_values(at);
    elseif (isempty (regexp (words{k}, '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$', "once")))
      ok = false;
    else
      v(k) = str2double (words{k});
      ok = ok && isfinite (v(k));
    endif
  endfor
endfunction
