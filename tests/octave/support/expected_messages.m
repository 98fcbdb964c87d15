## m = expected_messages ()
## The messages the Octave suites expect each bad call to end with, without
## the "NAME: " Octave puts before them; typed once, apart from the
## plug-ins' own text, so that a change to a message fails the suites.
## Octave never reaches the one for fewer than two dimensions: its arrays
## always report at least two. The stand-in suite checks that one.
function m = expected_messages ()
  m = struct ();
  m.input_count = "Must have 2 input arguments: x, pooling_shape";
  m.output_count = "Must have 2 output arguments ([max_value, idxs])";
  m.data_type = "Input data must be real, single/double type";
  m.pooling_type = "Pooling dimensions (rows, cols) must be real, single/double type";
  m.not_full = "Input data and pooling dimensions must be full (non-sparse) arrays";
  m.pooling_dimensions = "Pooling data must have 2-dimensions (prows, pcols)";
  m.same_type = "Input data and pooling need to be of the same type";
  m.pooling_count = "Pooling shape must have at least 2 elements (prows, pcols)";
  m.pooling_values = "Pooling dimensions (prows, pcols) must be whole numbers from 1 to 2147483647";
  m.data_too_large = "Input data must have at most 2147483647 elements in its first four dimensions";
  m.empty_beyond_four = "Input data must have no zero size beyond its fourth dimension";
endfunction
