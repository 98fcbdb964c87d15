// The messages the tests expect each bad call to end with, typed once for
// the stand-in suite and the fuzzer. Kept apart from the plug-ins' own
// text on purpose: a change to a message must show as a failing test.
#pragma once

namespace expected_messages {
inline constexpr char input_count[] = "Must have 2 input arguments: x, pooling_shape";
inline constexpr char output_count[] = "Must have 2 output arguments ([max_value, idxs])";
inline constexpr char data_type[] = "Input data must be real, single/double type";
inline constexpr char pooling_type[] =
    "Pooling dimensions (rows, cols) must be real, single/double type";
inline constexpr char not_full[] =
    "Input data and pooling dimensions must be full (non-sparse) arrays";
// The space before the line break is part of the message.
inline constexpr char data_dimensions[] =
    "Input data must have at least 2-dimensions (rows, cols, nchannels, nsamples) \n"
    "The last two dimensions will be considered to be 1.";
inline constexpr char pooling_dimensions[] = "Pooling data must have 2-dimensions (prows, pcols)";
inline constexpr char same_type[] = "Input data and pooling need to be of the same type";
inline constexpr char pooling_count[] =
    "Pooling shape must have at least 2 elements (prows, pcols)";
inline constexpr char pooling_values[] =
    "Pooling dimensions (prows, pcols) must be whole numbers from 1 to 2147483647";
inline constexpr char data_too_large[] =
    "Input data must have at most 2147483647 elements in its first four dimensions";
inline constexpr char data_empty_beyond_four[] =
    "Input data must have no zero size beyond its fourth dimension";
}  // namespace expected_messages
