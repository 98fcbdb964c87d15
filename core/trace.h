// The diagnostic trace: a step-by-step account of a call on standard
// error. Fixed at build time (POOLING_TRACE in CMake); off in delivered
// builds, where every trace point compiles away. Host-free.
#pragma once

#include <cstdarg>
#include <cstdio>

#ifndef POOLING_TRACE_ON
#define POOLING_TRACE_ON 0
#endif

inline constexpr int trace_on = POOLING_TRACE_ON;

// One formatted write per trace line.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void trace_line(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

// Written when a window of a kernel that chooses an element ends with
// nothing chosen (for the max, a window of NaN, -Inf and the lowest
// finite value).
inline constexpr char trace_no_choice_line[] = "unchosen\n";
