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
#include <map>
#include <random>
#include <string>
#include <vector>

#include "floor_passes.h"
#include "level_dispatch.h"
#include "max_pool_tile.h"
#include "mean_pool_tile.h"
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
    {"A", 24, 24, 20, 100, 2, 2, 1.5},   // a layer of a small network
    {"B", 224, 224, 3, 8, 2, 2, 1.5},    // a batch of camera images
    {"C", 512, 512, 1, 1, 3, 3, 2},      // one image, cut off at its edges, in cache
    {"D", 1000, 1000, 1, 1, 4, 4, 1.5},  // one large image
    {"E", 8, 8, 64, 256, 2, 2, 1.5},     // many small tiles
    {"F", 6, 5, 3, 2, 2, 2, 0},          // a tiny call: the per-call cost
    {"G", 224, 224, 64, 8, 2, 2, 1.5},   // a stack well beyond the last-level cache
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
        std::fflush(stdout);
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            std::string message;
            if (run_failed(run, message, 0)) {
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
        for (const pooling_kernel& k : pooling_kernels()) std::printf(" %-32s |", k.command);
        std::printf(" %s\n", "target");
        std::printf("%-5s %-19s %-4s %-6s | %6s %-19s |", "", "", "", "", "ns/el", "set by");
        for (int c = 0; c < kernel_count; ++c) {
            std::printf(" %6s %5s  %6s %5s %5s |", "ns/el", "ratio", "x86-64", "v2", "v3");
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    table_reporter table;
    benchmark::RunSpecifiedBenchmarks(&table);
    shut_down_benchmark::shut_down();
    return table.any_failed() ? 1 : 0;
}
