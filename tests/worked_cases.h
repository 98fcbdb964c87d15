// The hand-worked cases of tests/fixtures/worked_cases.txt, read for the
// stand-in suite (the Octave suite reads the same file). Host-free.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pooling_kernels.h"

struct worked_case {
    std::string command, what;
    std::vector<int64_t> dims;
    std::vector<double> x, pool, values, idxs;  // markers read as worked_markers gives
    int line;
};

// The words that stand for special values, as the Octave suite's reader
// (tests/octave/support/worked_cases.m) has them too. "lowest" and
// "highest" are double's lowest and highest finite values here, which in
// the call's class stand for its own (in_type).
struct worked_marker {
    const char* word;
    double value;
};
inline const worked_marker worked_markers[] = {
    {"lowest", std::numeric_limits<double>::lowest()},
    {"highest", std::numeric_limits<double>::max()},
    {"Inf", std::numeric_limits<double>::infinity()},
    {"-Inf", -std::numeric_limits<double>::infinity()},
    {"NaN", std::numeric_limits<double>::quiet_NaN()},
};

// The numbers of one field: each word a marker or a finite decimal number
// (-0 too); false on any other word.
inline bool read_numbers(const std::string& field, std::vector<double>& out) {
    static const std::regex decimal("[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?");
    std::istringstream words(field);
    for (std::string word; words >> word;) {
        bool marker = false;
        for (const worked_marker& m : worked_markers) {
            if (word == m.word) {
                out.push_back(m.value);
                marker = true;
            }
        }
        if (marker) continue;
        if (!std::regex_match(word, decimal)) return false;
        const double v = std::strtod(word.c_str(), nullptr);
        if (!std::isfinite(v)) return false;
        out.push_back(v);
    }
    return true;
}

inline std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Every case of the file; each line that is not one, and a file that
// cannot be read or holds no case, adds an error naming it, so that one
// bad line leaves the other cases to run.
inline std::vector<worked_case> read_worked_cases(const std::string& file,
                                                  std::vector<std::string>& errors) {
    std::vector<worked_case> cases;
    std::ifstream in(file);
    if (!in) {
        errors.push_back("cannot read " + file);
        return cases;
    }
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        text = trimmed(text);
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream parts(text);
        for (std::string field; std::getline(parts, field, '|');) fields.push_back(trimmed(field));
        worked_case c;
        c.line = line;
        std::vector<double> dims;
        if (fields.size() != 7 || !read_numbers(fields[2], dims) ||
            !read_numbers(fields[3], c.x) || !read_numbers(fields[4], c.pool) ||
            !read_numbers(fields[5], c.values) || !read_numbers(fields[6], c.idxs)) {
            errors.push_back(file + ":" + std::to_string(line) + ": not a case");
            continue;
        }
        c.command = fields[0];
        c.what = fields[1];
        for (double d : dims) c.dims.push_back(static_cast<int64_t>(d));
        cases.push_back(c);
    }
    if (cases.empty()) errors.push_back(file + " holds no case");
    return cases;
}

// A list of the file in the call's type, double's lowest and highest
// finite values as the type's own.
template <typename T>
std::vector<T> in_type(const std::vector<double>& v) {
    std::vector<T> out;
    for (double d : v) {
        out.push_back(d == std::numeric_limits<double>::lowest() ? std::numeric_limits<T>::lowest()
                      : d == std::numeric_limits<double>::max()  ? std::numeric_limits<T>::max()
                                                                 : static_cast<T>(d));
    }
    return out;
}

// What a case expects in the call's type: an expected NaN matches any NaN
// (the payload of a computed NaN is the processor's).
template <typename T>
pooled<T> expected_of(const worked_case& c) {
    pooled<T> e{in_type<T>(c.values), in_type<T>(c.idxs), {}};
    for (T v : e.values) e.nan_open.push_back(std::isnan(v) ? 1 : 0);
    return e;
}

// Sizes past the first four are ignored; missing ones are 1.
inline std::vector<int64_t> first_four(const std::vector<int64_t>& dims) {
    std::vector<int64_t> four = {1, 1, 1, 1};
    for (size_t d = 0; d < dims.size() && d < 4; ++d) four[d] = dims[d];
    return four;
}

// What tests/fixtures/worked_cases.txt (WORKED_CASES_FILE) reads as, once
// per test program: its cases, and an error for each line that is none.
struct worked_file {
    std::vector<std::string> errors;
    std::vector<worked_case> cases;
};
inline const worked_file& worked_cases_file() {
    static const worked_file file = [] {
        worked_file read;
        read.cases = read_worked_cases(WORKED_CASES_FILE, read.errors);
        return read;
    }();
    return file;
}

// The cases that read; expect_worked_cases_read() fails on the others.
inline const std::vector<worked_case>& worked_cases() { return worked_cases_file().cases; }

inline void expect_worked_cases_read() {
    for (const std::string& error : worked_cases_file().errors) ADD_FAILURE() << error;
}
