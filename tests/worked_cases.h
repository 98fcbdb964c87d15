// The hand-worked cases of tests/fixtures/worked_cases.txt, read for the
// stand-in suite (the Octave suite reads the same file). Host-free.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "pooling_kernels.h"

struct worked_case {
    std::string command, what;
    std::vector<int64_t> dims;
    std::vector<double> x, pool, values, idxs;  // "lowest" read as lowest_marker
    int line;
};

// Stands for the lowest finite value of the call's class.
constexpr double lowest_marker = -std::numeric_limits<double>::max();

// The numbers of one field; false on a word that is none.
inline bool read_numbers(const std::string& field, std::vector<double>& out) {
    std::istringstream words(field);
    for (std::string word; words >> word;) {
        if (word == "lowest") {
            out.push_back(lowest_marker);
            continue;
        }
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);  // NaN, Inf, -0 too
        if (end == word.c_str() || *end != '\0') return false;
        out.push_back(v);
    }
    return true;
}

inline std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Every case of the file, or an error naming the line that is not one.
inline std::vector<worked_case> read_worked_cases(const std::string& file, std::string& error) {
    std::vector<worked_case> cases;
    std::ifstream in(file);
    if (!in) error = "cannot read " + file;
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
            error = file + ":" + std::to_string(line) + ": not a case";
            return {};
        }
        c.command = fields[0];
        c.what = fields[1];
        for (double d : dims) c.dims.push_back(static_cast<int64_t>(d));
        cases.push_back(c);
    }
    if (cases.empty() && error.empty()) error = file + " holds no case";
    return cases;
}

// A list of the file in the call's type, the lowest marker as its lowest
// finite value.
template <typename T>
std::vector<T> in_type(const std::vector<double>& v) {
    std::vector<T> out;
    for (double d : v) {
        out.push_back(d == lowest_marker ? std::numeric_limits<T>::lowest() : static_cast<T>(d));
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

// The cases of tests/fixtures/worked_cases.txt (WORKED_CASES_FILE), read
// once per test program; a file that does not read fails the test asking.
inline const std::vector<worked_case>& worked_cases() {
    static const std::vector<worked_case> cases = [] {
        std::string error;
        std::vector<worked_case> read = read_worked_cases(WORKED_CASES_FILE, error);
        EXPECT_EQ(error, "");
        return read;
    }();
    return cases;
}
