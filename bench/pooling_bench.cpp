// Every command of plugins.list (the kernels' registry,
// tests/pooling_kernels.h) against the floor, on the stand-in host: every call
// goes through mexFunction as a host makes it, and creates its outputs.
// Each command is measured as delivered (at the level its calls take here)
// and in copies pinned to each instruction-set level this processor runs,
// all through the same path.
//
// The floor is the least a pooling call must do: create the same two
// outputs, read every element of x once and write every output element
// once. The floor plug-in (floor_entry.cpp) does that in several ways, x and
// the outputs in passes of their own or all in one fused pass, each array
// read or written as 1, 2, 4 or 8 streams side by side (floor_passes.h),
// each compiled at every level this processor runs; per shape and type the
// fastest of these, measured in the same run, is the floor, and the table
// names the variant that set it. A command below 0.95 of it shows the
// floor is loose there, not that the command is fast: its cell says
// "loose", and a list after the table gives the ratios.
//
// The streaming limit is this machine's single-thread bandwidth for the
// same kind of traffic: one pass that reads a buffer well beyond the
// last-level cache and writes another of the same size (the floor plug-in
// again, in 1 to 8 streams side by side at each level; the fastest counts),
// as bytes read plus bytes
// written per second. A second table sets each shape's least traffic
// (x read once, both outputs written once) per second beside it.
//
// Beside the whole call, a second table runs without creating outputs,
// kernel to kernel: each command's walk alone and the floor's passes
// alone, called directly on outputs made once, and the peers (peers.cpp:
// XNNPACK and oneDNN where they were found), each checked against the
// plug-ins before it is timed.
//
// Figures are medians of all repetitions in this run. Options of our own,
// taken out before Google Benchmark reads the rest: --krestal=FILE (the
// command's name in lower case) measures another build of a delivered
// plug-in;
// --stream_mib=N sets the size of each stream buffer (the quick pass
// takes a small one).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "floor_passes.h"
#include "level_dispatch.h"
#include "max_pool_tile.h"
#include "mean_pool_tile.h"
#include "peers.h"
#include "pooling_kernels.h"
#include "standin_host.h"

namespace {

struct shape {
    const char* name;
    int32_t rows, cols, nchannels, nsamples;
    int32_t prows, pcols;
    double target;  // the ratio to the floor each command should stay within; 0: none
};

// Shapes from real image stacks and networks.
const shape shapes[] = {
    {"A", 24, 24, 20, 100, 2, 2, 1.2},   // a layer of a small network
    {"B", 224, 224, 3, 8, 2, 2, 1.2},    // a batch of camera images
    {"C", 512, 512, 1, 1, 3, 3, 1.4},    // one image, cut off at its edges, in cache
    {"D", 1000, 1000, 1, 1, 4, 4, 1.2},  // one large image
    {"E", 8, 8, 64, 256, 2, 2, 1.2},     // many small tiles
    {"F", 6, 5, 3, 2, 2, 2, 0},          // a tiny call: the per-call cost
    {"G", 224, 224, 64, 8, 2, 2, 1.2},   // a stack well beyond the last-level cache
};
constexpr int shape_count = sizeof shapes / sizeof shapes[0];

// Below this ratio to the floor a command shows the floor to be loose.
constexpr double loose_below = 0.95;

// The floor plug-in's ways of one kind: the floor's, or the stream's.
struct way_list {
    floor_way ways[floor_way_count];
    int count;
};
constexpr way_list ways_of_kind(bool streams) {
    way_list list{};
    for (int w = 0; w < floor_way_count; ++w) {
        if (floor_way_streams(static_cast<floor_way>(w)) == streams) {
            list.ways[list.count++] = static_cast<floor_way>(w);
        }
    }
    return list;
}
constexpr way_list floor_ways = ways_of_kind(false);
constexpr way_list stream_ways = ways_of_kind(true);

// The floor in each of its ways at each level, each command as delivered,
// then each command pinned to each level.
constexpr int floor_variant_count = floor_ways.count * instruction_level_count;
#define POOLING_COUNT_ROW(...) +1
constexpr int kernel_count = 0 POOLING_KERNEL_ROWS(POOLING_COUNT_ROW, );
#undef POOLING_COUNT_ROW
enum command : int { first_delivered = floor_variant_count };
constexpr int first_pinned = first_delivered + kernel_count;
constexpr int command_count = first_pinned + kernel_count * instruction_level_count;
const char* const type_names[2] = {"single", "double"};

bool is_floor(command c) { return c < first_delivered; }
command floor_variant(int way, int level) {
    return static_cast<command>(way * instruction_level_count + level);
}
// The registry row's command as delivered.
command delivered(size_t kernel) {
    return static_cast<command>(first_delivered + static_cast<int>(kernel));
}
command delivered_of(command c) {
    if (c < first_pinned) return c;
    return delivered(static_cast<size_t>((c - first_pinned) / instruction_level_count));
}
size_t kernel_of(command c) { return static_cast<size_t>(delivered_of(c) - first_delivered); }
command pinned(command c, int level) {
    return static_cast<command>(first_pinned +
                                static_cast<int>(kernel_of(c)) * instruction_level_count + level);
}
// The level of a floor variant or of a pinned copy.
int level_of(command c) {
    return (is_floor(c) ? c : c - first_pinned) % instruction_level_count;
}
floor_way way_of(command c) { return floor_ways.ways[c / instruction_level_count]; }

std::string floor_name(command c) {
    return floor_variant_name(way_of(c), static_cast<instruction_level>(level_of(c)));
}
std::string command_name(command c) {
    if (is_floor(c)) return "floor:" + floor_name(c);
    const std::string name = pooling_kernels()[kernel_of(c)].command;
    if (c < first_pinned) return name;
    return name + "@" + level_name(static_cast<instruction_level>(level_of(c)));
}

std::string level_plugin_file(const char* pattern, int level) {
    char file[4096];
    std::snprintf(file, sizeof file, pattern, level);
    return file;
}

// The plug-in files, by default those of this build; --krestal=FILE and
// the like measure other builds of the delivered plug-ins against the
// same floor.
std::string plugin_files[command_count];

void set_plugin_files() {
    for (int c = 0; c < floor_variant_count; ++c) plugin_files[c] = FLOOR_PLUGIN;
    const std::vector<const char*> files = POOLING_PLUGIN_FILES(_PLUGIN);
    const std::vector<const char*> level_patterns = POOLING_PLUGIN_FILES(_LEVEL_PLUGIN);
    for (size_t k = 0; k < files.size(); ++k) {
        plugin_files[delivered(k)] = files[k];
        for (int level = 0; level < instruction_level_count; ++level) {
            plugin_files[pinned(delivered(k), level)] = level_plugin_file(level_patterns[k], level);
        }
    }
}

// Loaded on first use, so a level this processor lacks is never loaded.
mex_entry entry_of(command c) {
    static mex_entry entries[command_count] = {};
    if (entries[c] == nullptr) entries[c] = standin_load_plugin(plugin_files[c].c_str());
    return entries[c];
}

bool measured_here(command c) {
    if (!is_floor(c) && c < first_pinned) return true;
    return level_runs_here(static_cast<instruction_level>(level_of(c)));
}

// The size of each of the stream's two buffers. Four times the last-level
// cache, so that almost nothing of either is still cached when the pass
// comes back to it, and at least 64 MiB. At most 2 GiB: some Intel
// machines here report an L3 of 480 MiB, and two buffers of 2 GiB still
// leave most of the 24 GiB of these machines to the shapes' inputs and to
// other work. Unknown L3: 1 GiB. --stream_mib=N sets it outright.
int64_t stream_mib = 0;

int64_t stream_buffer_bytes() {
    if (stream_mib > 0) return stream_mib << 20;
    int64_t l3 = 0;
    for (const auto& cache : benchmark::CPUInfo::Get().caches) {
        if (cache.level == 3) l3 = std::max<int64_t>(l3, cache.size);
    }
    if (l3 == 0) return int64_t{1} << 30;
    return std::min(std::max(4 * l3, int64_t{64} << 20), int64_t{2} << 30);
}

// Takes this benchmark's own options out of argv, leaving Google
// Benchmark's.
void take_own_options(int& argc, char** argv) {
    int kept = 1;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        bool taken = false;
        for (size_t k = 0; k < pooling_kernels().size(); ++k) {
            std::string option = std::string("--") + pooling_kernels()[k].command + "=";
            for (char& ch : option) ch = static_cast<char>(std::tolower(ch));
            if (arg.rfind(option, 0) == 0) {
                plugin_files[delivered(k)] = arg.substr(option.size());
                taken = true;
            }
        }
        if (taken) continue;
        if (arg.rfind("--stream_mib=", 0) == 0) {
            stream_mib = std::stoll(arg.substr(13));
        } else {
            argv[kept++] = argv[a];
        }
    }
    argc = kept;
}

template <typename T>
void print_plans_of(const shape& s, const char* type_name, const processor_facts& processor) {
    const int64_t tiles = int64_t{s.nchannels} * s.nsamples;
    const call_plan max_plan =
        plan_call<max_pooling, T>(s.rows, s.cols, s.prows, s.pcols, tiles, processor);
    const call_plan mean_plan =
        plan_call<mean_pooling, T>(s.rows, s.cols, s.prows, s.pcols, tiles, processor);
    std::printf("  %s %-6s Krestal %s %s%s, Lumbrin %s %s%s\n", s.name, type_name,
                level_name(max_plan.level), walk_name(max_plan.walk),
                prefetch_name(max_plan), level_name(mean_plan.level), walk_name(mean_plan.walk),
                prefetch_name(mean_plan));
}

void print_plans(const shape& s, int type, const processor_facts& processor) {
    if (type == 0) {
        print_plans_of<float>(s, type_names[type], processor);
    } else {
        print_plans_of<double>(s, type_names[type], processor);
    }
}

int64_t element_count(const shape& s) {
    return int64_t{s.rows} * s.cols * s.nchannels * s.nsamples;
}
int64_t pooled_count(const shape& s) {
    return int64_t{(s.rows + s.prows - 1) / s.prows} * ((s.cols + s.pcols - 1) / s.pcols) *
           s.nchannels * s.nsamples;
}
int64_t least_traffic_bytes(const shape& s, int type) {
    return (element_count(s) + 2 * pooled_count(s)) * (type == 0 ? 4 : 8);
}

// The arguments of one shape, made once and kept for the whole run.
struct call_inputs {
    mxArray* x;
    mxArray* pool;
};

template <typename T>
call_inputs make_inputs(const shape& s) {
    const mxClassID class_id = sizeof(T) == 4 ? mxSINGLE_CLASS : mxDOUBLE_CLASS;
    call_inputs in;
    in.x = standin_create(class_id, {s.rows, s.cols, s.nchannels, s.nsamples});
    T* x = static_cast<T*>(mxGetData(in.x));
    std::mt19937 rng(static_cast<unsigned>(s.rows * 31 + s.nchannels));
    std::uniform_real_distribution<T> value(T(-1), T(1));
    for (int64_t k = 0; k < element_count(s); ++k) x[k] = value(rng);
    in.pool = standin_create(class_id, {1, 2});
    T* pool = static_cast<T*>(mxGetData(in.pool));
    pool[0] = static_cast<T>(s.prows);
    pool[1] = static_cast<T>(s.pcols);
    return in;
}

const call_inputs& inputs_of(int shape_index, int type) {
    static std::map<int, call_inputs> made;
    const int key = shape_index * 2 + type;
    auto found = made.find(key);
    if (found == made.end()) {
        const shape& s = shapes[shape_index];
        found = made.emplace(key, type == 0 ? make_inputs<float>(s) : make_inputs<double>(s)).first;
    }
    return found->second;
}

// The floor plug-in's third argument: [way level].
const mxArray* variant_argument(floor_way way, int level) {
    static std::map<int, mxArray*> made;
    const int key = static_cast<int>(way) * instruction_level_count + level;
    mxArray*& variant = made[key];
    if (variant == nullptr) {
        variant = standin_create(mxDOUBLE_CLASS, {1, 2});
        double* values = static_cast<double*>(mxGetData(variant));
        values[0] = static_cast<double>(way);
        values[1] = level;
    }
    return variant;
}

// The iterations run, signed: Google Benchmark before 1.6 counts them in
// an unsigned IterationCount, later ones in a signed one.
int64_t iterations(const benchmark::State& state) {
    return static_cast<int64_t>(state.iterations());
}

// Calls the plug-in with the arguments for as long as Google Benchmark
// asks, after one call outside the timing: the first loads the plug-in
// and touches fresh memory.
void time_calls(benchmark::State& state, command c, int nlhs,
                const std::vector<const mxArray*>& arguments) {
    const mex_entry entry = entry_of(c);
    standin_result first = standin_call(entry, nlhs, arguments);
    if (first.failed) {
        state.SkipWithError(first.message.c_str());
        return;
    }
    standin_free_outputs(first);
    for (auto _ : state) {
        standin_result r = standin_call(entry, nlhs, arguments);
        benchmark::DoNotOptimize(r.outputs.data());
        standin_free_outputs(r);
    }
}

void run_calls(benchmark::State& state, int shape_index, int type, command c) {
    const call_inputs& in = inputs_of(shape_index, type);
    std::vector<const mxArray*> arguments = {in.x, in.pool};
    if (is_floor(c)) arguments.push_back(variant_argument(way_of(c), level_of(c)));
    time_calls(state, c, 2, arguments);
    const shape& s = shapes[shape_index];
    state.SetItemsProcessed(iterations(state) * element_count(s));
    state.SetBytesProcessed(iterations(state) * least_traffic_bytes(s, type));
}

// The streaming limit in one way at one level: the floor plug-in's stream
// over a single x of stream_buffer_bytes(), made on first use.
void run_stream(benchmark::State& state, floor_way way, int level) {
    static mxArray* x = nullptr;
    static mxArray* pool = nullptr;
    if (x == nullptr) {
        x = standin_create(mxSINGLE_CLASS, {static_cast<mwSize>(stream_buffer_bytes() / 4), 1});
        pool = standin_create(mxSINGLE_CLASS, {1, 2});
    }
    // Any floor variant's entry: the third argument names the stream.
    time_calls(state, floor_variant(0, level), 1,
               {x, pool, variant_argument(way, level)});
    state.SetBytesProcessed(iterations(state) * 2 * stream_buffer_bytes());
}

std::string benchmark_name(int shape_index, int type, command c) {
    return std::string(shapes[shape_index].name) + "/" + type_names[type] + "/" +
           command_name(c);
}
std::string stream_name(floor_way way, int level) {
    return floor_variant_name(way, static_cast<instruction_level>(level));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Without creating outputs. Beside the whole call, which creates its
// outputs through mexFunction: each kernel's walk alone (the tile kernel
// its plug-in calls, as the call's plan has it), the floor's passes alone,
// and the peers (peers.h), all writing outputs made once and reused, so
// the kernels are set beside each other kernel to kernel, over a floor
// that creates nothing either: the fastest of the floor's ways and levels
// called the same way. The peers run in single alone, each on its own
// layout, converted once; each is checked against the plug-in beside it
// before it is timed, the walks bit for bit against their plug-ins.
std::string bare_floor_name(command c) { return "bare-floor:" + floor_name(c); }
std::string walk_benchmark_name(size_t kernel) {
    return std::string("walk:") + pooling_kernels()[kernel].command;
}
std::string peer_benchmark_name(const pooling_peer& peer) {
    return std::string("peer:") + peer.beside + ":" + peer.name;
}
std::string row_name(int shape_index, int type, const std::string& what) {
    return std::string(shapes[shape_index].name) + "/" + type_names[type] + "/" + what;
}

// A message that begins so is a peer that could not run, not a failure.
const char* const not_run = "not run: ";

template <typename T>
int type_of() {
    return sizeof(T) == 4 ? 0 : 1;
}
template <typename T>
const T* x_of(int shape_index) {
    return static_cast<const T*>(mxGetData(inputs_of(shape_index, type_of<T>()).x));
}

// The outputs the walks and the floor's passes write, made once per shape
// and type (which: 0 values, 1 indices).
template <typename T>
T* made_output(int shape_index, int which) {
    static std::map<int, std::vector<T>> made;
    std::vector<T>& out = made[shape_index * 2 + which];
    if (out.empty()) out.resize(static_cast<size_t>(pooled_count(shapes[shape_index])));
    return out.data();
}

// The delivered plug-in's outputs on x, from one call through mexFunction.
template <typename T>
bool plugin_outputs(size_t kernel, const mxArray* x, const mxArray* pool, std::vector<T>& values,
                    std::vector<T>& idxs, std::string& why) {
    standin_result r = standin_call(entry_of(delivered(kernel)), 2, {x, pool});
    if (r.failed) {
        why = r.message;
        return false;
    }
    const T* v = static_cast<const T*>(mxGetData(r.outputs[0]));
    const T* i = static_cast<const T*>(mxGetData(r.outputs[1]));
    values.assign(v, v + standin_element_count(r.outputs[0]));
    idxs.assign(i, i + standin_element_count(r.outputs[1]));
    standin_free_outputs(r);
    return true;
}

template <typename T>
void time_bare_floor(benchmark::State& state, int shape_index, command c) {
    const shape& s = shapes[shape_index];
    const T* x = x_of<T>(shape_index);
    T* values = made_output<T>(shape_index, 0);
    T* idxs = made_output<T>(shape_index, 1);
    const floor_way way = way_of(c);
    const auto level = static_cast<instruction_level>(level_of(c));
    run_floor_pass<T>(way, level, x, element_count(s), values, idxs, pooled_count(s));
    for (auto _ : state) {
        run_floor_pass<T>(way, level, x, element_count(s), values, idxs, pooled_count(s));
        benchmark::ClobberMemory();
    }
}

template <typename T>
void time_walk(benchmark::State& state, int shape_index, size_t kernel) {
    const shape& s = shapes[shape_index];
    const call_inputs& in = inputs_of(shape_index, type_of<T>());
    const T* x = static_cast<const T*>(mxGetData(in.x));
    const T* pool = static_cast<const T*>(mxGetData(in.pool));
    const int32_t data_dims[4] = {s.rows, s.cols, s.nchannels, s.nsamples};
    const int32_t tiles = s.nchannels * s.nsamples;
    const tile_kernel<T> walk = pooling_kernels()[kernel].in_type<T>().tile;
    T* values = made_output<T>(shape_index, 0);
    T* idxs = made_output<T>(shape_index, 1);
    walk(x, data_dims, pool, values, idxs, 0, tiles);
    // Once per shape, type and kernel: the same bits as its plug-in's call.
    static std::map<int, std::string> checked;
    const int key = (shape_index * 2 + type_of<T>()) * kernel_count + static_cast<int>(kernel);
    if (checked.count(key) == 0) {
        std::vector<T> plugin_values, plugin_idxs;
        std::string& why = checked[key];
        if (plugin_outputs(kernel, in.x, in.pool, plugin_values, plugin_idxs, why)) {
            const size_t bytes = plugin_values.size() * sizeof(T);
            if (plugin_values.size() != static_cast<size_t>(pooled_count(s)) ||
                std::memcmp(plugin_values.data(), values, bytes) != 0 ||
                std::memcmp(plugin_idxs.data(), idxs, bytes) != 0) {
                why = "the walk's outputs differ from its plug-in's";
            }
        }
    }
    if (!checked[key].empty()) {
        state.SkipWithError(checked[key].c_str());
        return;
    }
    for (auto _ : state) {
        walk(x, data_dims, pool, values, idxs, 0, tiles);
        benchmark::ClobberMemory();
    }
}

// What each peer is checked against, per shape and kernel, made once: the
// plug-in's values in single, and for the max the positions from its call
// on the same elements in double, exact beyond 2^24.
struct peer_reference {
    std::vector<float> values, single_idxs;
    std::vector<double> positions;
    std::string failure;
};

const peer_reference& reference_for_peers(int shape_index, size_t kernel, bool positions) {
    static std::map<int, peer_reference> made;
    const int key = shape_index * kernel_count + static_cast<int>(kernel);
    auto found = made.find(key);
    if (found != made.end()) return found->second;
    peer_reference& ref = made[key];
    const call_inputs& in = inputs_of(shape_index, 0);
    if (!plugin_outputs(kernel, in.x, in.pool, ref.values, ref.single_idxs, ref.failure)) {
        return ref;
    }
    if (positions) {
        const shape& s = shapes[shape_index];
        const std::vector<mwSize> dims = {
            static_cast<mwSize>(s.rows), static_cast<mwSize>(s.cols),
            static_cast<mwSize>(s.nchannels), static_cast<mwSize>(s.nsamples)};
        mxArray* x = standin_create(mxDOUBLE_CLASS, dims);
        mxArray* pool = standin_create(mxDOUBLE_CLASS, {1, 2});
        const float* single_x = x_of<float>(shape_index);
        double* double_x = static_cast<double*>(mxGetData(x));
        for (int64_t k = 0; k < element_count(s); ++k) double_x[k] = single_x[k];
        static_cast<double*>(mxGetData(pool))[0] = s.prows;
        static_cast<double*>(mxGetData(pool))[1] = s.pcols;
        std::vector<double> values;
        plugin_outputs(kernel, x, pool, values, ref.positions, ref.failure);
        standin_destroy(x);
        standin_destroy(pool);
    }
    return ref;
}

// A peer's call on a shape, made and checked on first use and kept for
// the run. Its failure: why it cannot run (beginning with not_run), or
// where it differs from the plug-in.
struct prepared_peer {
    peer_call call;
    std::string failure;
};

prepared_peer& peer_on(int shape_index, size_t peer_index) {
    static std::map<size_t, prepared_peer> made;
    const size_t key = static_cast<size_t>(shape_index) * pooling_peers().size() + peer_index;
    auto found = made.find(key);
    if (found != made.end()) return found->second;
    prepared_peer& p = made[key];
    const pooling_peer& peer = pooling_peers()[peer_index];
    const shape& s = shapes[shape_index];
    const peer_shape ps{s.rows, s.cols, s.nchannels, s.nsamples, s.prows, s.pcols};
    p.call = peer.prepare(ps, x_of<float>(shape_index));
    if (!p.call.failure.empty()) {
        p.failure = not_run + p.call.failure;
        return p;
    }
    const pooling_kernel* kernel = find_kernel(peer.beside);
    const peer_reference& ref = reference_for_peers(
        shape_index, kernel_index(*kernel), peer.pooling == peer_pooling::max);
    if (!ref.failure.empty()) {
        p.failure = ref.failure;
        return p;
    }
    p.call.run(p.call.state.get());
    const double* positions = ref.positions.empty() ? nullptr : ref.positions.data();
    const std::string difference = check_peer(peer, p.call, ps, ref.values.data(), positions);
    if (!difference.empty()) {
        p.failure = std::string("differs from ") + peer.beside + ": " + difference;
    }
    return p;
}

void time_peer(benchmark::State& state, int shape_index, size_t peer_index) {
    prepared_peer& p = peer_on(shape_index, peer_index);
    if (!p.failure.empty()) {
        state.SkipWithError(p.failure.c_str());
        return;
    }
    // It has run before (for the check, or in the repetition before): no
    // call outside the timing, which on the slowest peers would take most
    // of the quick pass's time.
    void* const peer_state = p.call.state.get();
    for (auto _ : state) {
        p.call.run(peer_state);
        benchmark::ClobberMemory();
    }
}

// Whether a peer is found here and stands beside a command of this build.
bool peer_runs(const pooling_peer& peer, std::string& note) {
    if (find_kernel(peer.beside) == nullptr) {
        note = std::string("no command ") + peer.beside + " in plugins.list";
        return false;
    }
    return peer.found(note);
}

void print_peers_found() {
    std::printf("Peers, in single alone (their pooling here is f32 only), without creating "
                "outputs:\n");
    std::vector<std::string> said;
    for (const pooling_peer& peer : pooling_peers()) {
        std::string note;
        const bool runs = peer_runs(peer, note);
        const std::string line = runs ? note : "skipped: " + note;
        if (std::find(said.begin(), said.end(), line) != said.end()) continue;
        said.push_back(line);
        std::printf("  %s\n", line.c_str());
    }
}

void register_without_creation() {
    const auto add = [](const std::string& name, auto function, auto... arguments) {
        benchmark::RegisterBenchmark(name.c_str(), function, arguments...)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    };
    for (int si = 0; si < shape_count; ++si) {
        for (int type = 0; type < 2; ++type) {
            for (int i = 0; i < first_delivered; ++i) {
                const command c = static_cast<command>(i);
                if (!measured_here(c)) continue;
                add(row_name(si, type, bare_floor_name(c)),
                    type == 0 ? time_bare_floor<float> : time_bare_floor<double>, si, c);
            }
            for (size_t k = 0; k < pooling_kernels().size(); ++k) {
                add(row_name(si, type, walk_benchmark_name(k)),
                    type == 0 ? time_walk<float> : time_walk<double>, si, k);
            }
        }
        for (size_t p = 0; p < pooling_peers().size(); ++p) {
            std::string note;
            if (!peer_runs(pooling_peers()[p], note)) continue;
            add(row_name(si, 0, peer_benchmark_name(pooling_peers()[p])), time_peer, si, p);
        }
    }
}

// The table of the runs without creation, from the medians of this run
// (median_of(name, seconds): false where it has none), and the notes of
// the peers that could not run.
template <typename Median>
void print_without_creation_table(Median median_of, const std::vector<std::string>& not_run_notes) {
    const std::vector<pooling_peer>& peers = pooling_peers();
    std::printf(
        "\nWithout creating outputs, kernel to kernel: each command's walk alone (the tile kernel "
        "its\nplug-in calls, as the call's plan has it) and the peers, writing outputs made once "
        "and\nreused; floor: the fastest of the floor's passes, called the same way. ratio: time "
        "over\nthat floor (loose: below %.2f). The peers run in single alone, on x converted once "
        "to\nthe layout each prefers (outside the timing), and are checked against the plug-ins "
        "on\nevery shape first: the max exactly (value and position), the mean within (area + "
        "1)\nFLT_EPSILON (|x| < 1 here). e: a peer that pools a cut-off window as the mean over "
        "the\nelements present, which the plug-ins do not; checked on the full windows alone.\n\n",
        loose_below);
    std::printf("%-5s %-6s | %-26s |", "shape", "type", "floor, no outputs created");
    for (size_t k = 0; k < pooling_kernels().size(); ++k) {
        std::printf(" %-12s", (std::string(pooling_kernels()[k].command) + " walk").c_str());
        for (const pooling_peer& peer : peers) {
            if (peer.beside == std::string(pooling_kernels()[k].command)) {
                std::printf(" %*s", static_cast<int>(std::strlen(peer.name)), peer.name);
            }
        }
        std::printf(" |");
    }
    std::printf("\n%-5s %-6s | %6s %-19s |", "", "", "ns/el", "set by");
    for (size_t k = 0; k < pooling_kernels().size(); ++k) {
        std::printf(" %6s %5s", "ns/el", "ratio");
        for (const pooling_peer& peer : peers) {
            if (peer.beside == std::string(pooling_kernels()[k].command)) {
                std::printf(" %*s", static_cast<int>(std::strlen(peer.name)), "ratio");
            }
        }
        std::printf(" |");
    }
    std::printf("\n");
    std::vector<std::string> loose_cells;
    for (int si = 0; si < shape_count; ++si) {
        const shape& s = shapes[si];
        const double elements = static_cast<double>(element_count(s));
        for (int type = 0; type < 2; ++type) {
            double floor_seconds = 0;
            command floor_by = command{};
            bool have_floor = false, any = false;
            for (int i = 0; i < first_delivered; ++i) {
                double seconds;
                const command c = static_cast<command>(i);
                if (median_of(row_name(si, type, bare_floor_name(c)), seconds) &&
                    (!have_floor || seconds < floor_seconds)) {
                    have_floor = true;
                    floor_seconds = seconds;
                    floor_by = c;
                }
            }
            any = have_floor;
            std::string line;
            char cell[64];
            if (have_floor) {
                std::snprintf(cell, sizeof cell, " %6.3f %-19s |", floor_seconds * 1e9 / elements,
                              floor_name(floor_by).c_str());
            } else {
                std::snprintf(cell, sizeof cell, " %6s %-19s |", "-", "-");
            }
            line += cell;
            // A ratio to the floor, width wide, with its mark.
            const auto ratio_cell = [&](const std::string& name, int width, const char* mark) {
                double seconds;
                if (!median_of(row_name(si, type, name), seconds) || !have_floor) {
                    std::snprintf(cell, sizeof cell, " %*s", width, "-");
                } else if (seconds / floor_seconds < loose_below) {
                    std::snprintf(cell, sizeof cell, " %*s", width, "loose");
                    char ratio[160];
                    std::snprintf(ratio, sizeof ratio, "  %s %-6s %s %.3f of %s", s.name,
                                  type_names[type], name.c_str(), seconds / floor_seconds,
                                  floor_name(floor_by).c_str());
                    loose_cells.push_back(ratio);
                    any = true;
                } else {
                    const int digits = width - static_cast<int>(std::strlen(mark));
                    std::snprintf(cell, sizeof cell, " %*.2f%s", digits, seconds / floor_seconds,
                                  mark);
                    any = true;
                }
                line += cell;
            };
            for (size_t k = 0; k < pooling_kernels().size(); ++k) {
                double seconds;
                if (median_of(row_name(si, type, walk_benchmark_name(k)), seconds)) {
                    std::snprintf(cell, sizeof cell, " %6.3f", seconds * 1e9 / elements);
                } else {
                    std::snprintf(cell, sizeof cell, " %6s", "-");
                }
                line += cell;
                ratio_cell(walk_benchmark_name(k), 5, "");
                for (size_t p = 0; p < peers.size(); ++p) {
                    const pooling_peer& peer = peers[p];
                    if (peer.beside != std::string(pooling_kernels()[k].command)) continue;
                    double peer_seconds;
                    const bool edges =
                        type == 0 &&
                        median_of(row_name(si, 0, peer_benchmark_name(peer)), peer_seconds) &&
                        peer_on(si, p).call.edges_differ;
                    ratio_cell(peer_benchmark_name(peer), static_cast<int>(std::strlen(peer.name)),
                               edges ? "e" : "");
                }
                line += " |";
            }
            if (any) std::printf("%-5s %-6s |%s\n", s.name, type_names[type], line.c_str());
        }
    }
    if (!loose_cells.empty()) {
        std::printf("\nLoose floors, where a run took less than %.2f of the floor's time:\n",
                    loose_below);
        for (const std::string& l : loose_cells) std::printf("%s\n", l.c_str());
    }
    // Each peer's layout and implementation, with the shapes that took it.
    bool any_peer = false;
    for (size_t p = 0; p < peers.size(); ++p) {
        std::string note;
        if (!peer_runs(peers[p], note)) continue;
        std::vector<std::pair<std::string, std::string>> hows;  // how, shapes
        for (int si = 0; si < shape_count; ++si) {
            double seconds;
            if (!median_of(row_name(si, 0, peer_benchmark_name(peers[p])), seconds)) continue;
            const std::string& how = peer_on(si, p).call.how;
            auto same = std::find_if(hows.begin(), hows.end(),
                                     [&](const auto& h) { return h.first == how; });
            if (same == hows.end()) same = hows.insert(hows.end(), {how, ""});
            same->second += shapes[si].name;
        }
        for (const auto& h : hows) {
            if (!any_peer) std::printf("\nThe peers' layouts and implementations:\n");
            any_peer = true;
            std::printf("  %s %s on %s: %s\n", peers[p].beside, peers[p].name, h.second.c_str(),
                        h.first.c_str());
        }
    }
    for (const std::string& n : not_run_notes) std::printf("  %s\n", n.c_str());
}

// Whether a run ended with an error, and its message. Google Benchmark 1.8
// renamed Run::error_occurred and error_message to skipped and
// skip_message, and its header has no version macro: the overload for the
// members the header has is the one chosen (the int one first).
template <typename Run>
auto run_failed(const Run& run, std::string& message, int)
    -> decltype(void(run.error_occurred), void(run.error_message), bool()) {
    message = run.error_message;
    return run.error_occurred;
}
template <typename Run>
auto run_failed(const Run& run, std::string& message, long)
    -> decltype(void(run.skipped), void(run.skip_message), bool()) {
    message = run.skip_message;
    return run.skipped != decltype(run.skipped)();  // internal::NotSkipped
}

// Google Benchmark's Shutdown(), which frees what Initialize() made; before
// 1.6 it has none, and nothing to free. Unqualified, the call finds both
// the library's Shutdown, where it has one, and this stand-in, a template
// of no arguments: the library's, not a template, is the better match.
namespace without_shutdown {
template <typename... None>
void Shutdown(None...) {}
}  // namespace without_shutdown
namespace shut_down_benchmark {
using namespace benchmark;
using namespace without_shutdown;
inline void shut_down() { Shutdown(); }
}  // namespace shut_down_benchmark

// Collects the time per call of every repetition and prints the tables at
// the end; Google Benchmark's own lines go to the file given with
// --benchmark_out, if any.
class table_reporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override {
        std::printf("Stand-in host, one thread; %d CPUs at %.0f MHz",
                    context.cpu_info.num_cpus, context.cpu_info.cycles_per_second / 1e6);
        for (const auto& cache : context.cpu_info.caches) {
            if (cache.level == 3) std::printf(", L3 %d MiB", cache.size >> 20);
        }
        std::printf("\n");
        const std::vector<const char*> files = POOLING_PLUGIN_FILES(_PLUGIN);
        for (size_t k = 0; k < files.size(); ++k) {
            if (plugin_files[delivered(k)] != files[k]) {
                std::printf("%s from %s\n", pooling_kernels()[k].command,
                            plugin_files[delivered(k)].c_str());
            }
        }
        const processor_facts processor = this_processor();
        std::printf("Calls take at most %s here (prefers SSE4.1 blends: %s); this processor runs",
                    level_name(processor.widest), processor.prefers_sse_blends ? "yes" : "no");
        for (int level = 0; level < instruction_level_count; ++level) {
            const instruction_level l = static_cast<instruction_level>(level);
            if (level_runs_here(l)) std::printf(" %s", level_name(l));
        }
        std::printf("\nThe delivered commands' calls take, as each call's plan has it:\n");
        for (const shape& s : shapes) {
            for (int type = 0; type < 2; ++type) print_plans(s, type, processor);
        }
        print_peers_found();
        std::fflush(stdout);
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            std::string message;
            if (run_failed(run, message, 0)) {
                if (message.rfind(not_run, 0) == 0) {
                    const std::string note = name + ": " + message.substr(std::strlen(not_run));
                    if (std::find(not_run_notes.begin(), not_run_notes.end(), note) ==
                        not_run_notes.end()) {
                        not_run_notes.push_back(note);
                    }
                    continue;
                }
                std::fprintf(stderr, "%s: %s\n", name.c_str(), message.c_str());
                failed = true;
                continue;
            }
            const double seconds_per_call =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            call_seconds[name].push_back(seconds_per_call);
        }
        std::fputc('.', stderr);
    }

    void Finalize() override {
        std::fputc('\n', stderr);
        print_tables();
    }

    bool any_failed() const { return failed; }

private:
    std::map<std::string, std::vector<double>> call_seconds;
    bool failed = false;
    std::vector<std::string> not_run_notes;  // peers that could not run
    size_t fewest_runs = 0;

    bool median_seconds(const std::string& name, double& seconds) {
        const auto found = call_seconds.find(name);
        if (found == call_seconds.end() || found->second.empty()) return false;
        seconds = median(found->second);
        const size_t runs = found->second.size();
        if (fewest_runs == 0 || runs < fewest_runs) fewest_runs = runs;
        return true;
    }

    // One shape and type: the median of every command, and the floor, the
    // fastest variant's.
    struct row {
        int shape_index, type;
        double seconds[command_count];
        bool have[command_count];
        command floor_by;
        double floor_seconds;
        bool have_floor;
    };

    // Each delivered or pinned command below loose_below of its floor.
    struct loose_floor {
        const row* r;
        command c;
    };

    bool loose(const row& r, command c) const {
        return r.have[c] && r.have_floor && r.seconds[c] / r.floor_seconds < loose_below;
    }

    void print_tables() {
        std::vector<row> rows;
        for (int si = 0; si < shape_count; ++si) {
            for (int type = 0; type < 2; ++type) {
                row r{};
                r.shape_index = si;
                r.type = type;
                bool any = false;
                for (int i = 0; i < command_count; ++i) {
                    const command c = static_cast<command>(i);
                    r.have[c] = median_seconds(benchmark_name(si, type, c), r.seconds[c]);
                    any = any || r.have[c];
                    if (is_floor(c) && r.have[c] &&
                        (!r.have_floor || r.seconds[c] < r.floor_seconds)) {
                        r.have_floor = true;
                        r.floor_seconds = r.seconds[c];
                        r.floor_by = c;
                    }
                }
                if (any) rows.push_back(r);
            }
        }
        std::string stream_by;
        double stream_seconds = 0;
        for (int w = 0; w < stream_ways.count; ++w) {
            for (int level = 0; level < instruction_level_count; ++level) {
                const std::string name = stream_name(stream_ways.ways[w], level);
                double seconds;
                if (median_seconds(name, seconds) &&
                    (stream_by.empty() || seconds < stream_seconds)) {
                    stream_by = name;
                    stream_seconds = seconds;
                }
            }
        }
        const double stream_gbs =
            stream_by.empty() ? 0
                              : 2.0 * static_cast<double>(stream_buffer_bytes()) / stream_seconds / 1e9;

        if (!rows.empty()) print_ratio_table(rows);
        print_traffic_table(rows, stream_by, stream_gbs);
        const auto median_of = [this](const std::string& name, double& seconds) {
            return median_seconds(name, seconds);
        };
        print_without_creation_table(median_of, not_run_notes);
        std::printf("\nMedians of %zu runs per benchmark.\n", fewest_runs);
        std::fflush(stdout);
    }

    void print_ratio_table(const std::vector<row>& rows) const {
        std::printf(
            "ns/el: ns per element of x. floor: the fastest way to read x once and write both "
            "outputs once,\nmeasured in this run (set by: the way and level that did it). ratio: "
            "time over the floor's\ntime, for the plug-in as delivered and for copies pinned to "
            "each level (- where this\nprocessor lacks it; loose: below %.2f, the floor is no "
            "floor there). target: the ratio both\ndelivered commands should stay within (* "
            "where one is above it).\n\n",
            loose_below);
        std::printf("%-5s %-19s %-4s %-6s | %-26s |", "shape", "rows x cols x z x n", "pool",
                    "type", "floor");
        // A command's columns: ns/el and ratio as delivered, then a ratio
        // per level (the baseline's 6 wide, each wider one's 5).
        const int command_width = 6 + 1 + 5 + 1 + 6 + 6 * (instruction_level_count - 1);
        for (const pooling_kernel& k : pooling_kernels())
            std::printf(" %-*s |", command_width, k.command);
        std::printf(" %s\n", "target");
        std::printf("%-5s %-19s %-4s %-6s | %6s %-19s |", "", "", "", "", "ns/el", "set by");
        for (int c = 0; c < kernel_count; ++c) {
            std::printf(" %6s %5s ", "ns/el", "ratio");
            for (int level = 0; level < instruction_level_count; ++level) {
                // The wider levels by what their names add to the baseline's: v2, v3, ...
                const char* name = level_name(static_cast<instruction_level>(level));
                const char* suffix = level == 0 ? name : std::strrchr(name, '-') + 1;
                std::printf(" %*s", level == 0 ? 6 : 5, suffix);
            }
            std::printf(" |");
        }
        std::printf("\n");
        std::vector<loose_floor> loose_floors;
        for (const row& r : rows) {
            const shape& s = shapes[r.shape_index];
            const std::string size = std::to_string(s.rows) + "x" + std::to_string(s.cols) +
                                     "x" + std::to_string(s.nchannels) + "x" +
                                     std::to_string(s.nsamples);
            const std::string pool = std::to_string(s.prows) + "x" + std::to_string(s.pcols);
            std::printf("%-5s %-19s %-4s %-6s |", s.name, size.c_str(), pool.c_str(),
                        type_names[r.type]);
            const double elements = static_cast<double>(element_count(s));
            if (r.have_floor) {
                std::printf(" %6.3f %-19s |", r.floor_seconds * 1e9 / elements,
                            floor_name(r.floor_by).c_str());
            } else {
                std::printf(" %6s %-19s |", "-", "-");
            }
            // The ratio to the floor: "loose" below loose_below, "-"
            // without either figure.
            const auto ratio_text = [&](command c, int width) {
                if (loose(r, c)) {
                    std::printf(" %*s", width, "loose");
                    loose_floors.push_back({&r, c});
                } else if (r.have[c] && r.have_floor) {
                    std::printf(" %*.2f", width, r.seconds[c] / r.floor_seconds);
                } else {
                    std::printf(" %*s", width, "-");
                }
            };
            bool above_target = false;
            for (size_t k = 0; k < pooling_kernels().size(); ++k) {
                const command c = delivered(k);
                if (r.have[c]) {
                    std::printf(" %6.3f", r.seconds[c] * 1e9 / elements);
                } else {
                    std::printf(" %6s", "-");
                }
                ratio_text(c, 5);
                std::printf(" ");
                for (int level = 0; level < instruction_level_count; ++level) {
                    ratio_text(pinned(c, level), level == 0 ? 6 : 5);
                }
                std::printf(" |");
                if (r.have[c] && r.have_floor && s.target > 0 &&
                    r.seconds[c] / r.floor_seconds > s.target) {
                    above_target = true;
                }
            }
            if (s.target > 0) std::printf(" %gx%s", s.target, above_target ? " *" : "");
            std::printf("\n");
        }
        if (loose_floors.empty()) {
            std::printf("\nNo loose floor: every command took at least %.2f of the floor's time.\n",
                        loose_below);
        } else {
            std::printf("\nLoose floors, where a command took less than %.2f of the floor's time:\n",
                        loose_below);
            for (const loose_floor& l : loose_floors) {
                std::printf("  %s %-6s %-18s %.3f of %s\n", shapes[l.r->shape_index].name,
                            type_names[l.r->type], command_name(l.c).c_str(),
                            l.r->seconds[l.c] / l.r->floor_seconds,
                            floor_name(l.r->floor_by).c_str());
            }
        }
    }

    void print_traffic_table(const std::vector<row>& rows, const std::string& stream_by,
                             double stream_gbs) const {
        const int64_t mib = stream_buffer_bytes() >> 20;
        std::printf("\nGB/s: the least traffic of a call (x read once, both outputs written once) "
                    "per second,\nbeside this machine's streaming limit: ");
        if (stream_by.empty()) {
            std::printf("not measured in this run.\n");
        } else {
            std::printf("%.2f GB/s read plus written, one pass\nreading %lld MiB and writing "
                        "%lld MiB (%s, the fastest way and level).\n",
                        stream_gbs, static_cast<long long>(mib), static_cast<long long>(mib),
                        stream_by.c_str());
        }
        if (rows.empty()) return;
        std::printf("\n");
        std::printf("%-5s %-6s | %8s | %7s", "shape", "type", "MB/call", "floor");
        for (const pooling_kernel& k : pooling_kernels()) std::printf(" %7s", k.command);
        std::printf(" | %6s\n", "stream");
        for (const row& r : rows) {
            const shape& s = shapes[r.shape_index];
            const double bytes = static_cast<double>(least_traffic_bytes(s, r.type));
            std::printf("%-5s %-6s | %8.3f |", s.name, type_names[r.type], bytes / 1e6);
            const auto gbs = [&](bool have, double seconds) {
                if (have) {
                    std::printf(" %7.2f", bytes / seconds / 1e9);
                } else {
                    std::printf(" %7s", "-");
                }
            };
            gbs(r.have_floor, r.floor_seconds);
            for (size_t k = 0; k < pooling_kernels().size(); ++k) {
                gbs(r.have[delivered(k)], r.seconds[delivered(k)]);
            }
            if (stream_by.empty()) {
                std::printf(" | %6s\n", "-");
            } else {
                std::printf(" | %6.2f\n", stream_gbs);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Outputs are created and freed on every call. Left to itself, glibc
    // switches between mapping them fresh (a page fault per page on every
    // call) and reusing its heap, depending on what ran before; that would
    // swamp the figures with noise. Keep every block on the heap, and never
    // hand freed memory back.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_MAX, 0);
    set_plugin_files();
    take_own_options(argc, argv);
    for (int si = 0; si < shape_count; ++si) {
        for (int type = 0; type < 2; ++type) {
            for (int c = 0; c < command_count; ++c) {
                if (!measured_here(static_cast<command>(c))) continue;
                const std::string name = benchmark_name(si, type, static_cast<command>(c));
                benchmark::RegisterBenchmark(name.c_str(), run_calls, si, type,
                                             static_cast<command>(c))
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    for (int w = 0; w < stream_ways.count; ++w) {
        for (int level = 0; level < instruction_level_count; ++level) {
            if (!level_runs_here(static_cast<instruction_level>(level))) continue;
            const floor_way way = stream_ways.ways[w];
            benchmark::RegisterBenchmark(stream_name(way, level).c_str(), run_stream, way, level)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    peers_to_one_thread();
    register_without_creation();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    table_reporter table;
    benchmark::RunSpecifiedBenchmarks(&table);
    shut_down_benchmark::shut_down();
    return table.any_failed() ? 1 : 0;
}
