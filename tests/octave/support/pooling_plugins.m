## plugins = pooling_plugins ()
## The plug-ins of the source tree's plugins.list, in its order: a struct
## array with each one's command, its kernel's folder, and the reference
## of that kernel (<folder>_reference.m beside this file) for pool_oracle,
## with the facts the suite tests it by: chooses_element, whether its value
## is the element of x its index names where it chose one (the index of a
## window with no choice points before its image), and edge_values (cls),
## the special values at its edge (for a kernel that chooses, those it
## never chooses, so that a window of them alone chooses none).
function plugins = pooling_plugins ()
  here = fileparts (mfilename ("fullpath"));
  text = fileread (fullfile (here, "..", "..", "..", "plugins.list"));
  rows = regexp (text, '(?m)^([A-Za-z]\w*) +(\w+) ', "tokens");
  plugins = struct ("command", {}, "folder", {}, "reference", {});
  for k = 1:numel (rows)
    plugins(k).command = rows{k}{1};
    plugins(k).folder = rows{k}{2};
    plugins(k).reference = feval ([rows{k}{2} "_reference"]);
  endfor
endfunction
