// Krestal and Lumbrin against the memory-traffic floor, on the stand-in
// host: every call goes through mexFunction as a host makes it, and creates
// its outputs. Each command is measured as delivered (at the level its
// calls take here) and in copies pinned to each instruction-set level this
// processor runs, all through the same path. At the end a table gives, per
// shape and element type, ns per input element, GB/s of the least traffic
// a pooling call must move (x read once, both outputs written once) and
// each plug-in's ratio to the floor, from the medians of all repetitions in
// this run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "level_dispatch.h"
#include "max_pool_tile.h"
#include "mean_pool_tile.h"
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
    {"A", 24, 24, 20, 100, 2, 2, 2},   // a layer of a small network
    {"B", 224, 224, 3, 8, 2, 2, 2},    // a batch of camera images
    {"C", 512, 512, 1, 1, 3, 3, 3},    // one image, cut off at its edges, in cache
    {"D", 1000, 1000, 1, 1, 4, 4, 2},  // one large image
    {"E", 8, 8, 64, 256, 2, 2, 2},     // many small tiles
    {"F", 6, 5, 3, 2, 2, 2, 0},        // a tiny call: the per-call cost
    {"G", 224, 224, 64, 8, 2, 2, 2},   // a stack well beyond the last-level cache
};
constexpr int shape_count = sizeof shapes / sizeof shapes[0];

// The floor, each command as delivered, then each command pinned to each
// level.
enum command : int { floor_pass, krestal, lumbrin, first_pinned };
constexpr int command_count = first_pinned + 2 * instruction_level_count;
const char* const type_names[2] = {"single", "double"};

command pinned(command c, int level) {
    return static_cast<command>(first_pinned + (c == krestal ? 0 : instruction_level_count) +
                                level);
}
command delivered_of(command c) {
    if (c < first_pinned) return c;
    return (c - first_pinned) < instruction_level_count ? krestal : lumbrin;
}
int level_of(command c) { return (c - first_pinned) % instruction_level_count; }

std::string command_name(command c) {
    const char* const names[first_pinned] = {"floor", "Krestal", "Lumbrin"};
    if (c < first_pinned) return names[c];
    return std::string(names[delivered_of(c)]) + "@" +
           level_name(static_cast<instruction_level>(level_of(c)));
}

std::string level_plugin_file(const char* pattern, int level) {
    char file[4096];
    std::snprintf(file, sizeof file, pattern, level);
    return file;
}

// The plug-in files, by default those of this build; --krestal=FILE and
// --lumbrin=FILE measure other builds of the delivered plug-ins against
// the same floor.
std::string plugin_files[command_count] = {FLOOR_PLUGIN, KRESTAL_PLUGIN, LUMBRIN_PLUGIN};

void set_level_plugin_files() {
    for (int level = 0; level < instruction_level_count; ++level) {
        plugin_files[pinned(krestal, level)] = level_plugin_file(KRESTAL_LEVEL_PLUGIN, level);
        plugin_files[pinned(lumbrin, level)] = level_plugin_file(LUMBRIN_LEVEL_PLUGIN, level);
    }
}

// Loaded on first use, so a level this processor lacks is never loaded.
mex_entry entry_of(command c) {
    static mex_entry entries[command_count] = {};
    if (entries[c] == nullptr) entries[c] = standin_load_plugin(plugin_files[c].c_str());
    return entries[c];
}

bool measured_here(command c) {
    return c < first_pinned || level_runs_here(static_cast<instruction_level>(level_of(c)));
}

// Takes this benchmark's own options out of argv, leaving Google
// Benchmark's.
void take_plugin_options(int& argc, char** argv) {
    int kept = 1;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg.rfind("--krestal=", 0) == 0) {
            plugin_files[krestal] = arg.substr(10);
        } else if (arg.rfind("--lumbrin=", 0) == 0) {
            plugin_files[lumbrin] = arg.substr(10);
        } else {
            argv[kept++] = argv[a];
        }
    }
    argc = kept;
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

void run_calls(benchmark::State& state, int shape_index, int type, command c) {
    const call_inputs& in = inputs_of(shape_index, type);
    const mex_entry entry = entry_of(c);
    const std::vector<const mxArray*> arguments = {in.x, in.pool};
    standin_result first = standin_call(entry, 2, arguments);
    if (first.failed) {
        state.SkipWithError(first.message.c_str());
        return;
    }
    standin_free_outputs(first);
    for (auto _ : state) {
        standin_result r = standin_call(entry, 2, arguments);
        benchmark::DoNotOptimize(r.outputs.data());
        standin_free_outputs(r);
    }
    const shape& s = shapes[shape_index];
    state.SetItemsProcessed(state.iterations() * element_count(s));
    state.SetBytesProcessed(state.iterations() * least_traffic_bytes(s, type));
}

std::string benchmark_name(int shape_index, int type, command c) {
    return std::string(shapes[shape_index].name) + "/" + type_names[type] + "/" +
           command_name(c);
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

// Collects the time per call of every repetition and prints the table at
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
        if (plugin_files[krestal] != KRESTAL_PLUGIN) {
            std::printf("Krestal from %s\n", plugin_files[krestal].c_str());
        }
        if (plugin_files[lumbrin] != LUMBRIN_PLUGIN) {
            std::printf("Lumbrin from %s\n", plugin_files[lumbrin].c_str());
        }
        std::printf("Krestal's calls take %s here, Lumbrin's %s; this processor runs",
                    level_name(call_level(max_pooling::visit_selects)),
                    level_name(call_level(mean_pooling::visit_selects)));
        for (int level = 0; level < instruction_level_count; ++level) {
            const instruction_level l = static_cast<instruction_level>(level);
            if (level_runs_here(l)) std::printf(" %s", level_name(l));
        }
        std::printf("\n");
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
        print_table();
    }

    bool any_failed() const { return failed; }

private:
    std::map<std::string, std::vector<double>> call_seconds;
    bool failed = false;

    bool median_seconds(int shape_index, int type, command c, double& seconds, size_t& runs) const {
        const auto found = call_seconds.find(benchmark_name(shape_index, type, c));
        if (found == call_seconds.end() || found->second.empty()) return false;
        seconds = median(found->second);
        runs = found->second.size();
        return true;
    }

    void print_table() const {
        size_t fewest_runs = 0;
        std::printf(
            "ns/el: ns per element of x; GB/s: least traffic (x read once, both outputs written "
            "once) per second;\nratio: time over the floor's time, for the plug-in as delivered "
            "and for copies pinned to each\nlevel (- where this processor lacks it); target: the "
            "ratio both delivered commands should stay\nwithin (* where one is above it).\n\n");
        std::printf("%-5s %-19s %-4s %-6s | %-13s | %-32s | %-32s | %s\n", "shape",
                    "rows x cols x z x n", "pool", "type", "floor", "Krestal", "Lumbrin",
                    "target");
        std::printf("%-5s %-19s %-4s %-6s | %6s %6s |", "", "", "", "", "ns/el", "GB/s");
        for (int c = 0; c < 2; ++c) {
            std::printf(" %6s %5s  %6s %5s %5s |", "ns/el", "ratio", "x86-64", "v2", "v3");
        }
        std::printf("\n");
        for (int si = 0; si < shape_count; ++si) {
            const shape& s = shapes[si];
            for (int type = 0; type < 2; ++type) {
                double seconds[command_count];
                size_t runs[command_count];
                bool have[command_count];
                bool any = false;
                for (int c = 0; c < command_count; ++c) {
                    have[c] = median_seconds(si, type, static_cast<command>(c), seconds[c], runs[c]);
                    if (have[c] && (fewest_runs == 0 || runs[c] < fewest_runs)) fewest_runs = runs[c];
                    any = any || have[c];
                }
                if (!any) continue;
                const std::string size = std::to_string(s.rows) + "x" + std::to_string(s.cols) +
                                         "x" + std::to_string(s.nchannels) + "x" +
                                         std::to_string(s.nsamples);
                const std::string pool = std::to_string(s.prows) + "x" + std::to_string(s.pcols);
                std::printf("%-5s %-19s %-4s %-6s |", s.name, size.c_str(), pool.c_str(),
                            type_names[type]);
                const double elements = static_cast<double>(element_count(s));
                const double bytes = static_cast<double>(least_traffic_bytes(s, type));
                if (have[floor_pass]) {
                    std::printf(" %6.3f %6.2f |", seconds[floor_pass] * 1e9 / elements,
                                bytes / seconds[floor_pass] / 1e9);
                } else {
                    std::printf(" %6s %6s |", "-", "-");
                }
                // The ratio to the floor, or "-" without either figure.
                const auto ratio_text = [&](int c, int width) {
                    if (have[c] && have[floor_pass]) {
                        std::printf(" %*.2f", width, seconds[c] / seconds[floor_pass]);
                    } else {
                        std::printf(" %*s", width, "-");
                    }
                };
                bool above_target = false;
                for (const command c : {krestal, lumbrin}) {
                    if (have[c]) {
                        std::printf(" %6.3f", seconds[c] * 1e9 / elements);
                    } else {
                        std::printf(" %6s", "-");
                    }
                    ratio_text(c, 5);
                    std::printf(" ");
                    for (int level = 0; level < instruction_level_count; ++level) {
                        ratio_text(pinned(c, level), level == 0 ? 6 : 5);
                    }
                    std::printf(" |");
                    if (have[c] && have[floor_pass] && s.target > 0 &&
                        seconds[c] / seconds[floor_pass] > s.target) {
                        above_target = true;
                    }
                }
                if (s.target > 0) std::printf(" %.0fx%s", s.target, above_target ? " *" : "");
                std::printf("\n");
            }
        }
        std::printf("\nMedians of %zu runs per benchmark.\n", fewest_runs);
        std::fflush(stdout);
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
    set_level_plugin_files();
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
    take_plugin_options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    table_reporter table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return table.any_failed() ? 1 : 0;
}
