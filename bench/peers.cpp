// The peers of the stand-in benchmark (peers.h): XNNPACK and oneDNN, as
// Debian packages them, each compiled in where bench/CMakeLists.txt found
// it (POOLING_PEER_XNNPACK, POOLING_PEER_ONEDNN).
//
// The plug-ins' x is rows x cols x nchannels x nsamples, column-major. In
// each library's terms:
//   XNNPACK, NHWC: n = sample, h = row, w = col, c = channel, so that its
//     windows visit their elements as the plug-ins' do (a column after the
//     other, rows within), and a tie goes to the same element. Its index
//     is w * pooling_height + h within the window.
//   oneDNN, NCHW: n = sample, c = channel, h = col, w = row, which is the
//     plug-ins' x as it lies in memory; its windows visit h after h, w
//     within, again the plug-ins' order. Its max's workspace holds
//     h * kernel_w + w within the window.
// Both pad the bottom and right edges so that a cut-off window is pooled
// over the elements present (max: padding never chosen).
#include "peers.h"

#include <dlfcn.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#if POOLING_PEER_XNNPACK
#include <xnnpack.h>
#endif
#if POOLING_PEER_ONEDNN
#if __has_include(<oneapi/dnnl/dnnl.hpp>)
#include <oneapi/dnnl/dnnl.hpp>
#else
#include <dnnl.hpp>
#endif
#endif

namespace {

// Rounds up, so a cut-off window at the bottom edge still counts: 5 rows over windows of 2 give (5
// + 2 - 1) / 2 = 3. The size is widened before the addition, so one near the 32-bit limit does not
// overflow. The window size must be positive.
int64_t out_rows(const peer_shape& s) { return (int64_t{s.rows} + s.prows - 1) / s.prows; }
int64_t out_cols(const peer_shape& s) { return (int64_t{s.cols} + s.pcols - 1) / s.pcols; }
// A tile is one channel of one sample, numbered channel first as in position_in_x.
int64_t tile_count(const peer_shape& s) { return int64_t{s.nchannels} * s.nsamples; }
int64_t window_count(const peer_shape& s) { return out_rows(s) * out_cols(s) * tile_count(s); }
// The padding each library adds at the bottom (rows) and right (cols).
[[maybe_unused]] int64_t rows_padding(const peer_shape& s) {
    // What the last window lacks: 3 windows of 2 over 5 rows need 3 * 2 - 5 = 1 row of padding,
    // and a size that the window divides needs none.
    return out_rows(s) * s.prows - s.rows;
}
[[maybe_unused]] int64_t cols_padding(const peer_shape& s) {
    return out_cols(s) * s.pcols - s.cols;
}

// The 1-based position in x of element (row, col) of a tile (channel +
// nchannels * sample).
[[maybe_unused]] int64_t position_in_x(const peer_shape& s, int64_t row, int64_t col,
                                       int64_t tile) {
    // With 5 rows and 4 columns, row 2, column 1 of tile 1 is at 1 + 2 + 5 * (1 + 4 * 1) = 28. The
    // coordinates count from 0 and the result from 1, so code that indexes x with it must subtract
    // 1.
    return 1 + row + s.rows * (col + s.cols * tile);
}

// Returns false so that a library's probe can hand on both the reason and the verdict in one
// statement.
[[maybe_unused]] bool not_built(const char* library, std::string& why) {
    why = std::string(library) + " was not found when the benchmark was configured";
    return false;
}

#if POOLING_PEER_XNNPACK

// The static runs the initialisation once, and later calls see the same status, a failure
// included. The reason is written only on failure, so a caller may pass the string it reports
// from.
bool xnnpack_ready(std::string& why) {
    static const xnn_status status = xnn_initialize(nullptr);
    if (status == xnn_status_success) return true;
    why = "xnn_initialize failed (status " + std::to_string(static_cast<int>(status)) + ")";
    return false;
}

int64_t element_count(const peer_shape& s) {
    return int64_t{s.rows} * s.cols * tile_count(s);
}
bool has_cut_off_windows(const peer_shape& s) {
    return s.rows % s.prows != 0 || s.cols % s.pcols != 0;
}

// Owns what the operator works on. Its setup is given raw pointers into these vectors, so they
// must not be resized once xnnpack_prepare has set the operator up.
struct xnnpack_state {
    peer_shape shape{};
    std::vector<float> input;  // NHWC
    std::vector<float> output;
    // Left empty for the mean, which is how xnnpack_read knows that there are no positions to
    // give.
    std::vector<uint32_t> index;  // max only
    xnn_operator_t op = nullptr;
    ~xnnpack_state() {
        // The operator is still null when its creation failed, and then there is nothing to
        // delete.
        if (op != nullptr) xnn_delete_operator(op);
    }
};

// Height and width are parameters because the same formula serves the input (rows by cols) and the
// output (out_rows by out_cols). The channel moves fastest, then w, h and the sample: with 3
// channels and a width of 4, channel 2 at h = 1, w = 2 of sample 0 is at (1 * 4 + 2) * 3 + 2 = 20.
size_t nhwc_offset(const peer_shape& s, int64_t height, int64_t width, int64_t h, int64_t w,
                   int64_t channel, int64_t sample) {
    return static_cast<size_t>(((sample * height + h) * width + w) * s.nchannels + channel);
}

// Only the pooling itself: the change of layout was done in xnnpack_prepare and the way back is
// left to xnnpack_read, so neither counts in a timing of this call.
void xnnpack_run(void* state) {
    xnn_run_operator(static_cast<xnnpack_state*>(state)->op, nullptr);
}

// Walks the windows with the output row fastest, then column, channel and sample, and appends as
// it goes. That turns the NHWC results into the plug-ins' column-major order, which check_peer
// compares element by element.
void xnnpack_read(void* state, peer_outputs& out) {
    const xnnpack_state& st = *static_cast<const xnnpack_state*>(state);
    const peer_shape& s = st.shape;
    out.values.clear();
    out.positions.clear();
    for (int64_t sample = 0; sample < s.nsamples; ++sample) {
        for (int64_t channel = 0; channel < s.nchannels; ++channel) {
            for (int64_t oc = 0; oc < out_cols(s); ++oc) {
                for (int64_t orow = 0; orow < out_rows(s); ++orow) {
                    const size_t k = nhwc_offset(s, out_rows(s), out_cols(s), orow, oc, channel,
                                                 sample);
                    out.values.push_back(st.output[k]);
                    if (st.index.empty()) continue;
                    // The index is w * prows + h, so the remainder gives the row within the window
                    // and the quotient the column. With prows = 2, index 3 is row 1, column 1 of
                    // the window; in window orow = 1, oc = 0 that is row 3, column 1 of the tile.
                    const int64_t in_window = st.index[k];
                    const int64_t row = orow * s.prows + in_window % s.prows;
                    const int64_t col = oc * s.pcols + in_window / s.prows;
                    out.positions.push_back(
                        position_in_x(s, row, col, channel + int64_t{s.nchannels} * sample));
                }
            }
        }
    }
}

// Copies x to NHWC, then creates and sets up the operator, so that the returned call can be run
// repeatedly without further preparation. On failure the call comes back with its failure text and
// without state, run or read.
peer_call xnnpack_prepare(const peer_shape& s, const float* x, peer_pooling pooling) {
    peer_call call;
    if (!xnnpack_ready(call.failure)) return call;
    auto st = std::make_shared<xnnpack_state>();
    st->shape = s;
    st->input.resize(static_cast<size_t>(element_count(s)));
    for (int64_t sample = 0; sample < s.nsamples; ++sample) {
        for (int64_t channel = 0; channel < s.nchannels; ++channel) {
            const int64_t tile = channel + int64_t{s.nchannels} * sample;
            for (int64_t col = 0; col < s.cols; ++col) {
                for (int64_t row = 0; row < s.rows; ++row) {
                    st->input[nhwc_offset(s, s.rows, s.cols, row, col, channel, sample)] =
                        x[position_in_x(s, row, col, tile) - 1];
                }
            }
        }
    }
    // Sized before the setup below, which takes the addresses of the buffers.
    st->output.resize(static_cast<size_t>(window_count(s)));
    const auto bottom = static_cast<uint32_t>(rows_padding(s));
    const auto right = static_cast<uint32_t>(cols_padding(s));
    const auto channels = static_cast<size_t>(s.nchannels);
    const auto prows = static_cast<uint32_t>(s.prows), pcols = static_cast<uint32_t>(s.pcols);
    xnn_status status;
    if (pooling == peer_pooling::max) {
        st->index.resize(st->output.size());
        // The four paddings go top, right, bottom, left, so only the cut-off edges are padded. The
        // argmax operator has no stride argument: its stride is the window itself, which is the
        // tiling wanted here.
        status = xnn_create_argmax_pooling2d_nhwc_f32(0, right, bottom, 0, prows, pcols, channels,
                                                      channels, channels, 0, &st->op);
        // A refused creation skips the setup and keeps its status, so that the one check after
        // both branches reports either step's failure.
        if (status == xnn_status_success) {
            status = xnn_setup_argmax_pooling2d_nhwc_f32(
                st->op, static_cast<size_t>(s.nsamples), static_cast<size_t>(s.rows),
                static_cast<size_t>(s.cols), st->input.data(), st->output.data(),
                st->index.data(), nullptr);
        }
    } else {
        // The window is passed twice, as pooling size and as stride, so that windows neither
        // overlap nor leave gaps. The infinite bounds switch off the clamping of the output.
        status = xnn_create_average_pooling2d_nhwc_f32(
            0, right, bottom, 0, prows, pcols, prows, pcols, channels, channels, channels,
            -INFINITY, INFINITY, 0, &st->op);
        if (status == xnn_status_success) {
            status = xnn_setup_average_pooling2d_nhwc_f32(
                st->op, static_cast<size_t>(s.nsamples), static_cast<size_t>(s.rows),
                static_cast<size_t>(s.cols), st->input.data(), st->output.data(), nullptr);
        }
        // Its mean over a padded window divides by the elements present.
        call.edges_differ = has_cut_off_windows(s);
    }
    // On this return st is the sole owner, so its destructor also deletes an operator that was
    // created but could not be set up.
    if (status != xnn_status_success) {
        call.failure = "XNNPACK refused the operator (status " +
                       std::to_string(static_cast<int>(status)) + ")";
        return call;
    }
    call.how = "NHWC";
    // The call shares ownership of the state, which keeps the buffers and the operator alive for
    // as long as run and read may be used.
    call.state = st;
    call.run = xnnpack_run;
    call.read = xnnpack_read;
    return call;
}

// The one string serves both outcomes: the reason from xnnpack_ready on failure, the description
// on success.
bool xnnpack_found(std::string& note) {
    if (!xnnpack_ready(note)) return false;
    note = "XNNPACK: NHWC, no thread pool (the caller's thread)";
    return true;
}
peer_call xnnpack_max(const peer_shape& s, const float* x) {
    return xnnpack_prepare(s, x, peer_pooling::max);
}
peer_call xnnpack_mean(const peer_shape& s, const float* x) {
    return xnnpack_prepare(s, x, peer_pooling::mean);
}

#else

// Without the library the same three names exist, so the table in pooling_peers() needs no
// conditions. The probe says no, and the empty calls have nothing to run.
bool xnnpack_found(std::string& why) { return not_built("XNNPACK", why); }
peer_call xnnpack_max(const peer_shape&, const float*) { return {}; }
peer_call xnnpack_mean(const peer_shape&, const float*) { return {}; }

#endif

#if POOLING_PEER_ONEDNN

using dnnl::memory;

// The threads oneDNN's OpenMP runtime gives a parallel region now.
std::string threads_note() {
    using max_threads = int (*)();
    // Looks among the libraries already loaded into the process, so the benchmark need not link to
    // an OpenMP runtime and works without one.
    void* symbol = dlsym(RTLD_DEFAULT, "omp_get_max_threads");
    if (symbol == nullptr) return "no OpenMP runtime loaded";
    max_threads get;
    // The pointer's bytes are copied because C++ does not guarantee a cast from an object pointer
    // to a function pointer.
    std::memcpy(&get, &symbol, sizeof get);
    return std::to_string(get()) + " OpenMP thread(s)";
}

// Built on first use and shared by all memories, streams and primitives here. Its constructor may
// throw dnnl::error, so the first call belongs inside a try block, as in onednn_found and
// onednn_prepare.
dnnl::engine& onednn_engine() {
    static dnnl::engine engine(dnnl::engine::kind::cpu, 0);
    return engine;
}

// The memory and primitive members are reference-counted handles, so copying one does not copy its
// data.
struct onednn_state {
    peer_shape shape{};
    dnnl::stream stream{onednn_engine()};
    dnnl::primitive primitive;
    memory src, dst, workspace;  // workspace: max only
    // Holds handles to the same buffers as src, dst and workspace: what the primitive writes
    // through this map is what onednn_read finds in the members.
    std::unordered_map<int, memory> arguments;
};

// The plug-ins' x, as oneDNN sees it: n, c, h, w = samples, channels,
// cols, rows.
memory::dims x_dims(const peer_shape& s) { return {s.nsamples, s.nchannels, s.cols, s.rows}; }
// Columns come before rows, as in x_dims, because h is the column here and w the row.
memory::dims pooled_dims(const peer_shape& s) {
    return {s.nsamples, s.nchannels, out_cols(s), out_rows(s)};
}

// The pooling's primitive description on src in the given layout, dst in
// the layout it chooses. oneDNN 3 takes the operation's terms in the
// primitive description itself, with a dilation; before, in a desc.
dnnl::pooling_forward::primitive_desc onednn_description(const peer_shape& s,
                                                         peer_pooling pooling,
                                                         memory::format_tag src_layout) {
    // The source layout is fixed by the caller, while the destination's is left open with "any".
    // Code that allocates the destination must therefore ask the description for its layout.
    const memory::desc src(x_dims(s), memory::data_type::f32, src_layout);
    const memory::desc dst(pooled_dims(s), memory::data_type::f32, memory::format_tag::any);
    const dnnl::prop_kind kind = pooling == peer_pooling::max
                                     ? dnnl::prop_kind::forward_training  // with its workspace
                                     : dnnl::prop_kind::forward_inference;
    // The mean over the full window area, as the plug-ins take it.
    const dnnl::algorithm algorithm = pooling == peer_pooling::max
                                          ? dnnl::algorithm::pooling_max
                                          : dnnl::algorithm::pooling_avg_include_padding;
    // In the order h, w, thus columns first. It is used below both as stride and as kernel, which
    // makes the windows tile x.
    const memory::dims window = {s.pcols, s.prows};
    const memory::dims no_padding = {0, 0};
    const memory::dims padding = {cols_padding(s), rows_padding(s)};
#if DNNL_VERSION_MAJOR >= 3
    // The arguments after dst are stride, kernel, dilation, left padding and right padding. The
    // first no_padding is thus the dilation, where oneDNN counts 0 as a dense kernel.
    return dnnl::pooling_forward::primitive_desc(onednn_engine(), kind, algorithm, src, dst,
                                                 window, window, no_padding, no_padding,
                                                 padding);
#else
    const dnnl::pooling_forward::desc desc(kind, algorithm, src, dst, window, window, no_padding,
                                           padding);
    return dnnl::pooling_forward::primitive_desc(desc, onednn_engine());
#endif
}

void onednn_run(void* state) {
    onednn_state& st = *static_cast<onednn_state*>(state);
    // Execution may be asynchronous on a stream, so the wait is what makes the results complete,
    // and a timing whole, when this returns.
    st.primitive.execute(st.stream, st.arguments);
    st.stream.wait();
}

// A memory as plain nchw, reordered there from its own layout.
memory onednn_plain(onednn_state& st, memory from) {
    // Keeps the data type of the source memory, since this serves the float values as well as the
    // max's integer workspace.
    const memory::desc from_desc = from.get_desc();
    memory plain(memory::desc(from_desc.dims(), from_desc.data_type(), memory::format_tag::nchw),
                 onednn_engine());
    dnnl::reorder(from, plain).execute(st.stream, from, plain);
    st.stream.wait();
    return plain;
}

// Reorders results to nchw before reading them, because oneDNN may have chosen a blocked layout
// for them whose elements lie in another order.
void onednn_read(void* state, peer_outputs& out) {
    onednn_state& st = *static_cast<onednn_state*>(state);
    const peer_shape& s = st.shape;
    const memory values = onednn_plain(st, st.dst);
    const float* v = static_cast<const float*>(values.get_data_handle());
    // In nchw the pooled windows lie in the plug-ins' order.
    out.values.assign(v, v + window_count(s));
    out.positions.clear();
    // The mean never sets a workspace, so its handle is empty and the positions stay empty too.
    if (!st.workspace) return;
    const memory chosen = onednn_plain(st, st.workspace);
    // oneDNN stores the workspace as bytes or as 32-bit integers, depending on the implementation
    // and window, so the type is asked for rather than assumed.
    const bool bytes = chosen.get_desc().data_type() == memory::data_type::u8;
    const void* w = chosen.get_data_handle();
    for (int64_t k = 0; k < window_count(s); ++k) {
        const int64_t in_window = bytes ? int64_t{static_cast<const uint8_t*>(w)[k]}
                                        : int64_t{static_cast<const int32_t*>(w)[k]};
        // Splits the running number back into its window: with 3 output rows and 2 output columns,
        // k = 10 is row 10 % 3 = 1, column 10 / 3 % 2 = 1 of tile 10 / 6 = 1.
        const int64_t orow = k % out_rows(s);
        const int64_t oc = k / out_rows(s) % out_cols(s);
        const int64_t tile = k / (out_rows(s) * out_cols(s));
        // The kernel's width is prows, so the workspace value h * prows + w splits just as
        // XNNPACK's index does.
        out.positions.push_back(position_in_x(s, orow * s.prows + in_window % s.prows,
                                              oc * s.pcols + in_window / s.prows, tile));
    }
}

bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// plain: nchw, the plug-ins' own layout; else the blocked layout whose
// implementation oneDNN compiles for this processor (the widest block
// with a JIT implementation; nChw16c where it has AVX-512).
peer_call onednn_prepare(const peer_shape& s, const float* x, peer_pooling pooling, bool plain) {
    peer_call call;
    // Errors from oneDNN are thrown, at any step from the description to the primitive. Catching
    // them here turns them into the call's failure text, so one refused peer does not end the
    // benchmark.
    try {
        const memory::format_tag plain_layout[] = {memory::format_tag::nchw};
        const memory::format_tag blocked_layouts[] = {
            memory::format_tag::nChw16c, memory::format_tag::nChw8c, memory::format_tag::nChw4c};
        const char* const blocked_names[] = {"nChw16c", "nChw8c", "nChw4c"};
        int chosen = -1;
        dnnl::pooling_forward::primitive_desc description;
        if (plain) {
            description = onednn_description(s, pooling, plain_layout[0]);
        } else {
            // Stops at the first layout whose implementation name starts with "jit", so
            // description still belongs to the chosen layout when the loop ends.
            for (int k = 0; k < 3 && chosen < 0; ++k) {
                description = onednn_description(s, pooling, blocked_layouts[k]);
                if (starts_with(description.impl_info_str(), "jit")) chosen = k;
            }
            // With no JIT implementation the loop leaves the description of the last layout tried,
            // so it is made anew to match the name reported for layout 0.
            if (chosen < 0) {
                chosen = 0;
                description = onednn_description(s, pooling, blocked_layouts[0]);
            }
        }
        auto st = std::make_shared<onednn_state>();
        st->shape = s;
        // Allocated from the description, since a blocked layout can need more room than x:
        // channels are rounded up to whole blocks.
        st->src = memory(description.src_desc(), onednn_engine());
        // Wraps x without copying it. The cast is needed because oneDNN takes a mutable pointer,
        // but this memory is only the source of the reorder.
        memory from(memory::desc(x_dims(s), memory::data_type::f32, memory::format_tag::nchw),
                          onednn_engine(), const_cast<float*>(x));
        // Done for the plain layout as well, so src is a copy in both cases and x need not outlive
        // this function.
        dnnl::reorder(from, st->src).execute(st->stream, from, st->src);
        st->stream.wait();
        st->dst = memory(description.dst_desc(), onednn_engine());
        st->arguments = {{DNNL_ARG_SRC, st->src}, {DNNL_ARG_DST, st->dst}};
        if (pooling == peer_pooling::max) {
            // Must be passed at execution, because a max in forward_training writes the chosen
            // elements there.
            st->workspace = memory(description.workspace_desc(), onednn_engine());
            st->arguments.insert({DNNL_ARG_WORKSPACE, st->workspace});
        }
        st->primitive = dnnl::pooling_forward(description);
        // For the plain layout chosen is still -1, so the names must not be indexed then.
        call.how = std::string(plain ? "nchw" : blocked_names[chosen]) + ", " +
                   description.impl_info_str();
        call.state = st;
        call.run = onednn_run;
        call.read = onednn_read;
    } catch (const dnnl::error& e) {
        call.failure = std::string("oneDNN: ") + e.what();
    }
    return call;
}

bool onednn_found(std::string& note) {
    try {
        // Called for its effect alone: building the engine shows whether oneDNN can run here.
        onednn_engine();
    } catch (const dnnl::error& e) {
        note = std::string("oneDNN has no CPU engine: ") + e.what();
        return false;
    }
    // Asked of the library at run time, so the note names the one actually loaded rather than the
    // headers compiled against.
    const dnnl_version_t* version = dnnl_version();
    note = "oneDNN " + std::to_string(version->major) + "." + std::to_string(version->minor) +
           "." + std::to_string(version->patch) + ": nchw and blocked, " + threads_note();
    return true;
}
// These wrappers fix the pooling and the layout, so that each fits the table's function type of a
// shape and x.
peer_call onednn_max_plain(const peer_shape& s, const float* x) {
    return onednn_prepare(s, x, peer_pooling::max, true);
}
peer_call onednn_max_blocked(const peer_shape& s, const float* x) {
    return onednn_prepare(s, x, peer_pooling::max, false);
}
peer_call onednn_mean_plain(const peer_shape& s, const float* x) {
    return onednn_prepare(s, x, peer_pooling::mean, true);
}
peer_call onednn_mean_blocked(const peer_shape& s, const float* x) {
    return onednn_prepare(s, x, peer_pooling::mean, false);
}

#else

bool onednn_found(std::string& why) { return not_built("oneDNN", why); }
peer_call onednn_max_plain(const peer_shape&, const float*) { return {}; }
peer_call onednn_max_blocked(const peer_shape&, const float*) { return {}; }
peer_call onednn_mean_plain(const peer_shape&, const float*) { return {}; }
peer_call onednn_mean_blocked(const peer_shape&, const float*) { return {}; }

#endif

}  // namespace

// Each row gives the peer's name, the plug-in it is compared with, the pooling, the probe and the
// function that prepares a call. The table is built once, so the reference stays valid between
// calls.
const std::vector<pooling_peer>& pooling_peers() {
    static const std::vector<pooling_peer> peers = {
        {"XNNPACK", "Krestal", peer_pooling::max, xnnpack_found, xnnpack_max},
        {"oneDNN-nchw", "Krestal", peer_pooling::max, onednn_found, onednn_max_plain},
        {"oneDNN-blocked", "Krestal", peer_pooling::max, onednn_found, onednn_max_blocked},
        {"XNNPACK", "Lumbrin", peer_pooling::mean, xnnpack_found, xnnpack_mean},
        {"oneDNN-nchw", "Lumbrin", peer_pooling::mean, onednn_found, onednn_mean_plain},
        {"oneDNN-blocked", "Lumbrin", peer_pooling::mean, onednn_found, onednn_mean_blocked},
    };
    return peers;
}

// Grows with the number of elements summed: a 2 x 2 window allows (4 + 1) * FLT_EPSILON, about
// 6e-7. It is an absolute difference, not scaled by the size of the values.
double mean_tolerance(const peer_shape& shape) {
    return (static_cast<double>(shape.prows) * shape.pcols + 1) * FLT_EPSILON;
}

// Returns an empty string when the peer agrees with the plug-in, else the first difference found.
// The call must have been prepared without failure and run beforehand, since this only reads its
// results.
std::string check_peer(const pooling_peer& peer, const peer_call& call, const peer_shape& s,
                       const float* values, const double* positions) {
    peer_outputs out;
    call.read(call.state.get(), out);
    const size_t windows = static_cast<size_t>(window_count(s));
    if (peer.pooling == peer_pooling::max && positions == nullptr) {
        return "no positions of the plug-in's to check against";
    }
    // Must come before the loop, which indexes the peer's values and positions up to the window
    // count.
    if (out.values.size() != windows ||
        (peer.pooling == peer_pooling::max && out.positions.size() != windows)) {
        return "gave " + std::to_string(out.values.size()) + " windows, not " +
               std::to_string(windows);
    }
    const double tolerance = mean_tolerance(s);
    char difference[200];
    for (size_t k = 0; k < windows; ++k) {
        const int64_t orow = static_cast<int64_t>(k) % out_rows(s);
        const int64_t oc = static_cast<int64_t>(k) / out_rows(s) % out_cols(s);
        // A window is cut off when its far edge passes the end of x: with 5 rows and prows = 2,
        // output row 2 ends at 6 > 5 and is cut off, while row 1 ends at 4 and is not.
        const bool cut_off = (orow + 1) * s.prows > s.rows || (oc + 1) * s.pcols > s.cols;
        // Such a peer divides by another count at the edges, so its means there are not
        // comparable; the full windows are still checked.
        if (call.edges_differ && cut_off) continue;
        bool same;
        if (peer.pooling == peer_pooling::max) {
            // Compares bits, not numbers: 0 and -0 count as different, and a NaN matches one with
            // the same bits. Positions are compared as doubles, which hold integers exactly up to
            // 2^53.
            same = std::memcmp(&out.values[k], &values[k], sizeof(float)) == 0 &&
                   static_cast<double>(out.positions[k]) == positions[k];
        } else {
            // A NaN on either side makes this comparison false, so it is reported as a difference.
            same = std::fabs(double{out.values[k]} - double{values[k]}) <= tolerance;
        }
        if (same) continue;
        if (peer.pooling == peer_pooling::max) {
            std::snprintf(difference, sizeof difference,
                          "window %zu: %.9g at %lld where the plug-in has %.9g at %.0f", k,
                          double{out.values[k]}, static_cast<long long>(out.positions[k]),
                          double{values[k]}, positions[k]);
        } else {
            std::snprintf(difference, sizeof difference,
                          "window %zu: %.9g where the plug-in has %.9g (tolerance %.3g)", k,
                          double{out.values[k]}, double{values[k]}, tolerance);
        }
        return difference;
    }
    return "";
}

// Call it before the peers are timed, on the thread that will run them, because OpenMP keeps this
// setting per calling thread.
void peers_to_one_thread() {
    // oneDNN as Debian builds it runs on OpenMP, which it loads: one thread
    // for every parallel region from here on. XNNPACK runs on the caller's
    // thread when given no thread pool.
    using set_threads = void (*)(int);
    // Where no OpenMP runtime is loaded the lookup gives null and nothing is changed.
    if (void* symbol = dlsym(RTLD_DEFAULT, "omp_set_num_threads")) {
        set_threads set;
        std::memcpy(&set, &symbol, sizeof set);
        set(1);
    }
}
