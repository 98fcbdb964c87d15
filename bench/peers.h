// The stand-in benchmark's peers: other libraries' pooling, set beside the
// plug-ins' walks on the same shapes in the same run. Each is a row of
// pooling_peers(), found at configure time (bench/CMakeLists.txt) and
// skipped with a line where it is missing. Every peer works in single
// precision alone, on its own preferred layout: x is converted to it once,
// and its outputs made once, before any timing. Its outputs are read back
// in our order (values, and each max window's 1-based position in x) and
// checked against the plug-ins' before it is timed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A stack as the plug-ins take it: x is rows x cols x nchannels x
// nsamples, column-major, pooled over prows x pcols windows that do not
// overlap, the windows at the bottom and right edges cut off where the
// image ends.
struct peer_shape {
    int32_t rows, cols, nchannels, nsamples;
    int32_t prows, pcols;
};

// Which of the plug-ins' computations a peer does: the max with its
// position, or the mean over the full window area (a cut-off window's
// missing elements counting as zeros).
enum class peer_pooling { max, mean };

// A peer's outputs in the plug-ins' order, window after window.
struct peer_outputs {
    std::vector<float> values;
    std::vector<int64_t> positions;  // 1-based in x; max only
};

// A peer's call on one shape, made once: its input converted and its
// outputs made. run() is what the benchmark times; read() puts the outputs
// in the plug-ins' order. Empty failure: ready.
struct peer_call {
    std::string failure;  // why the peer cannot take this shape, or failed
    std::string how;      // its layout and the implementation it chose
    // A cut-off window at an edge is not pooled as the plug-ins pool it
    // (the mean over the elements present): those windows are left out of
    // the check, and the table marks the shape.
    bool edges_differ = false;
    std::shared_ptr<void> state;
    void (*run)(void* state) = nullptr;
    void (*read)(void* state, peer_outputs& out) = nullptr;
};

struct pooling_peer {
    const char* name;    // its heading in the table
    const char* beside;  // the command whose computation it does (plugins.list)
    peer_pooling pooling;
    // Whether the library was found at configure time and starts here;
    // the note says which it is and how it runs, or why it is skipped.
    bool (*found)(std::string& note);
    // Its call on the shape, made once from x (the plug-ins' layout).
    peer_call (*prepare)(const peer_shape& shape, const float* x);
};

const std::vector<pooling_peer>& pooling_peers();

// The check of a peer's outputs against the plug-in's: its values in
// single, and for the max its positions (from the plug-in's call on the
// same elements in double, where every position up to 2^53 is exact;
// single holds whole numbers exactly only up to 2^24). The max exactly,
// value and position; the mean within mean_tolerance(). Empty when they
// agree, else the first difference.
std::string check_peer(const pooling_peer& peer, const peer_call& call, const peer_shape& shape,
                       const float* values, const double* positions);

// How far a peer's mean may be from the plug-in's: the two may sum a
// window in other orders and divide or multiply by the reciprocal, so
// with |x| <= 1 each differs from the exact mean by at most about
// area/2 units of FLT_EPSILON; the bound is (area + 1) * FLT_EPSILON.
double mean_tolerance(const peer_shape& shape);

// Sets each peer library to one thread, once, before the first call.
void peers_to_one_thread();
