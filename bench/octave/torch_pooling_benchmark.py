"""PyTorch on one thread, on the data and shapes of the Octave benchmark.

    python3 torch_pooling_benchmark.py [--quick] [--reps N] EXPORT_DIR

EXPORT_DIR is what `pooling_benchmark.m --export EXPORT_DIR` wrote: each
shape's x, the plug-ins' outputs and their times in Octave. An Octave
array of rows x cols x nchannels x nsamples holds, element for element, a
C-order tensor of (nsamples, nchannels, cols, rows), so x goes to
max_pool2d and avg_pool2d as it is, with the window (pcols, prows).
Prints ms per call, ns per input element, the ratio to the floor plug-in
measured in Octave, and each plug-in's time over PyTorch's (below 1: the
plug-in is ahead), after checking PyTorch's results against the plug-ins'.
"""
import argparse
import os
import statistics
import time

import numpy
import torch
import torch.nn.functional as F

BATCH_SECONDS = 0.02  # each timed batch of calls lasts at least this long


def read_raw(path, dtype, shape):
    return torch.from_numpy(numpy.fromfile(path, dtype=dtype).reshape(shape))


def seconds_per_call(call, calls):
    start = time.perf_counter()
    for _ in range(calls):
        call()
    return (time.perf_counter() - start) / calls


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("export_dir")
    parser.add_argument("--quick", action="store_true",
                        help="one call per command: keeps the script working, figures mean nothing")
    parser.add_argument("--reps", type=int, default=11)
    args = parser.parse_args()
    reps = 1 if args.quick else args.reps
    torch.set_num_threads(1)
    print(f"PyTorch {torch.__version__} on {torch.get_num_threads()} thread; "
          f"medians of {reps} interleaved repetitions")
    print(f"{'case':<4} {'class':<6} {'command':<22} {'ms/call':>10} {'ns/elem':>9} "
          f"{'x floor':>8} {'plug-in/torch':>14}  check")
    summary = []
    with open(os.path.join(args.export_dir, "manifest.txt")) as manifest:
        lines = [line.split() for line in manifest if line.strip()]
    for label, cls, *numbers in lines:
        rows, cols, nchannels, nsamples, prows, pcols = (int(v) for v in numbers[:6])
        floor_s, krestal_s, lumbrin_s = (float(v) for v in numbers[6:9])
        dtype = numpy.float32 if cls == "single" else numpy.float64
        stem = os.path.join(args.export_dir, f"{label}_{cls}")
        out_rows, out_cols = -(-rows // prows), -(-cols // pcols)
        pooled = (nsamples, nchannels, out_cols, out_rows)
        x = read_raw(stem + "_x.bin", dtype, (nsamples, nchannels, cols, rows))
        window = (pcols, prows)

        def max_pool():
            return F.max_pool2d(x, window, stride=window, ceil_mode=True, return_indices=True)

        def avg_pool():
            return F.avg_pool2d(x, window, stride=window, ceil_mode=True,
                                divisor_override=prows * pcols)

        # In-image 0-based positions from PyTorch; the plug-in's indices are
        # 1-based in the whole of x.
        values, positions = max_pool()
        tile_starts = (rows * cols * torch.arange(nsamples * nchannels, dtype=torch.float64)
                       ).reshape(nsamples, nchannels, 1, 1)
        krestal_values = read_raw(stem + "_krestal_values.bin", dtype, pooled)
        krestal_idxs = read_raw(stem + "_krestal_idxs.bin", dtype, pooled)
        max_check = ("same" if torch.equal(values, krestal_values) and torch.equal(
            (positions.double() + tile_starts + 1).to(x.dtype), krestal_idxs) else "DIFFERS")
        means = avg_pool()
        lumbrin_values = read_raw(stem + "_lumbrin_values.bin", dtype, pooled)
        differing = int((means != lumbrin_values).sum())
        mean_check = ("same" if differing == 0 else
                      f"{differing} of {means.numel()} differ, by at most "
                      f"{float((means - lumbrin_values).abs().max()):.3g}")

        commands = [("torch max_pool2d", max_pool, krestal_s, max_check),
                    ("torch avg_pool2d", avg_pool, lumbrin_s, mean_check)]
        calls = []
        for _, call, _, _ in commands:
            one = seconds_per_call(call, 1)
            calls.append(1 if args.quick else max(1, int(BATCH_SECONDS / max(one, 1e-9)) + 1))
        times = [[] for _ in commands]
        for _ in range(reps):
            for j, (_, call, _, _) in enumerate(commands):
                times[j].append(seconds_per_call(call, calls[j]))
        for j, (name, _, plugin_s, check) in enumerate(commands):
            per_call = statistics.median(times[j])
            lead = (label, cls) if j == 0 else ("", "")
            print(f"{lead[0]:<4} {lead[1]:<6} {name:<22} {1e3 * per_call:10.4f} "
                  f"{1e9 * per_call / x.numel():9.3f} {per_call / floor_s:8.2f} "
                  f"{plugin_s / per_call:14.2f}  {check}")
            summary.append((f"{label} {cls}", name, plugin_s / per_call))
    behind = [f"{case} ({name})" for case, name, ratio in summary if ratio >= 1]
    print("Target, each plug-in ahead of PyTorch: "
          + ("met on every shape" if not behind else "not met on " + ", ".join(behind)))


if __name__ == "__main__":
    main()
