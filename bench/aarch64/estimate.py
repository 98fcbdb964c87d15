#!/usr/bin/env python3
"""The plain walk against the band walk at 64-bit ARM's baseline, without an
ARM machine: instructions per element of x counted under qemu-aarch64, and
cycles per element estimated with llvm-mca's models of Apple's M1 and Arm's
Neoverse N1 (docs/benchmarks.md, "64-bit ARM").

Each shape is walked by walk_driver.cpp, cross-built here, once and then six
times; the difference of the two runs is the walk alone. qemu-aarch64
-singlestep -d nochain,exec logs every instruction executed (Debian's qemu
ships no plug-ins); the instructions that ran, split into basic blocks,
each block's count times llvm-mca's steady-state cycles per pass of the
block, give the walk's cycles. An estimate: caches, branch prediction and
the dependences between blocks are left out.

Usage: python3 bench/aarch64/estimate.py [--build DIR] [--no-header]
           KERNEL,CLASS,ROWS,COLS,TILES,WINDOW...
  e.g. max,single,8,16,128,2 (KERNEL max or mean, CLASS single or double)
Needs g++-aarch64-linux-gnu and qemu-user (scripts/install_deps.sh aarch64) and
llvm-14 (llvm-mca). Runs side by side
need build folders of their own: each builds the driver anew in its own.
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.dirname(os.path.dirname(HERE))
SYSROOT = '/usr/aarch64-linux-gnu'
# Where qemu-aarch64 loads a position-independent program.
LOAD_ADDRESS = 0x5500000000
MODELS = ['apple-m1', 'neoverse-n1']
# Debian's llvm-14 names it with its version; its llvm adds the plain name.
LLVM_MCA = shutil.which('llvm-mca') or shutil.which('llvm-mca-14') or 'llvm-mca'
BRANCHES = ('b', 'bl', 'br', 'blr', 'ret', 'cbz', 'cbnz', 'tbz', 'tbnz')


def build_driver(folder):
    os.makedirs(folder, exist_ok=True)
    driver = os.path.join(folder, 'walk_driver')
    # As the plug-ins are compiled (CMakeLists.txt), without the warnings.
    subprocess.run(['aarch64-linux-gnu-g++', '-O3', '-DNDEBUG', '-fPIC', '-std=c++17',
                    '-ffp-contract=off',
                    '-I', os.path.join(TREE, 'core'), '-I', os.path.join(TREE, 'max'),
                    '-I', os.path.join(TREE, 'mean'), os.path.join(HERE, 'walk_driver.cpp'),
                    '-o', driver], check=True)
    return driver


def executed(driver, args):
    """How often each instruction of the driver ran, by its address."""
    run = subprocess.Popen(['qemu-aarch64', '-L', SYSROOT, '-singlestep', '-d', 'nochain,exec',
                            '-D', '/dev/stderr', driver] + [str(a) for a in args],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    counts = collections.Counter()
    for line in run.stderr:
        if line.startswith(b'Trace'):
            counts[int(line.split(b'[')[1].split(b'/')[1], 16) - LOAD_ADDRESS] += 1
    status = run.wait()
    if status == 2:
        return None  # no band walk built for the kernel, class and window
    if status != 0:
        raise SystemExit(f'estimate.py: walk_driver {" ".join(map(str, args))} failed')
    return counts


def disassembly(driver):
    text = subprocess.run(['aarch64-linux-gnu-objdump', '-d', '--no-show-raw-insn', driver],
                          capture_output=True, text=True, check=True).stdout
    lines = {}
    for line in text.splitlines():
        m = re.match(r'\s*([0-9a-f]+):\s+(\S.*)$', line)
        if m:
            lines[int(m.group(1), 16)] = m.group(2).split('//')[0].strip()
    return lines


def is_branch(instruction):
    op = instruction.split()[0]
    return op in BRANCHES or op.startswith('b.')


def for_mca(instruction):
    """The instruction as llvm-mca reads it: a branch to a label of its own."""
    instruction = re.sub(r'\s+<[^>]*>', '', instruction)
    if not is_branch(instruction):
        return instruction
    op, _, args = re.sub(r'\s+', ' ', instruction, count=1).partition(' ')
    if op in ('bl', 'br', 'blr', 'ret'):
        return None  # calls and returns: none in a walk's loops
    operands = [a.strip() for a in args.split(',')]
    return f"{op} {', '.join(operands[:-1] + ['0b'])}"


_cycles = {}


def block_cycles(block, model):
    key = (tuple(block), model)
    if key not in _cycles:
        body = [i for i in map(for_mca, block) if i is not None]
        result = subprocess.run([LLVM_MCA, '-mtriple=aarch64', f'-mcpu={model}',
                                 '-iterations=200'], input='0:\n' + '\n'.join(body) + '\n',
                                capture_output=True, text=True)
        total = re.search(r'Total Cycles:\s+(\d+)', result.stdout)
        if not total:
            raise SystemExit(f'estimate.py: llvm-mca failed:\n{result.stderr}')
        _cycles[key] = int(total.group(1)) / 200
    return _cycles[key]


def walk_estimate(driver, lines, kernel, cls, walk, rows, cols, tiles, window):
    once = executed(driver, [kernel, cls, walk, rows, cols, tiles, window, 1])
    six = executed(driver, [kernel, cls, walk, rows, cols, tiles, window, 6])
    if once is None or six is None:
        return None
    walk_counts = {a: n - once.get(a, 0) for a, n in six.items()
                   if a in lines and n > once.get(a, 0)}
    blocks, block = [], []
    for a in sorted(walk_counts):
        if block and (a != block[-1] + 4 or walk_counts[a] != walk_counts[block[-1]]):
            blocks.append(block)
            block = []
        block.append(a)
        if is_branch(lines[a]):
            blocks.append(block)
            block = []
    if block:
        blocks.append(block)
    elements = 5 * rows * cols * tiles
    estimate = {'instructions': sum(len(b) * walk_counts[b[0]] for b in blocks) / elements}
    for model in MODELS:
        estimate[model] = sum(block_cycles([lines[a] for a in b], model) * walk_counts[b[0]]
                              for b in blocks) / elements
    return estimate


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--build', default=os.path.join(TREE, 'build-aarch64-estimates'))
    parser.add_argument('--no-header', action='store_true', help='the table rows alone')
    parser.add_argument('shapes', nargs='+')
    options = parser.parse_args()
    driver = build_driver(options.build)
    lines = disassembly(driver)
    if not options.no_header:
        print('| kernel, class, window | rows x cols x tiles | instructions per element, plain'
              ' -> band | ' + ' | '.join(f'{m} cycles per element' for m in MODELS) + ' |')
        print('|---|---|---|' + '---|' * len(MODELS))
    for shape in options.shapes:
        kernel, cls, rows, cols, tiles, window = shape.split(',')
        sizes = [int(rows), int(cols), int(tiles), int(window)]
        plain = walk_estimate(driver, lines, kernel, cls, 'plain', *sizes)
        band = walk_estimate(driver, lines, kernel, cls, 'band', *sizes)
        cells = [f'{plain[k]:.2f} -> ' + (f'{band[k]:.2f} ({band[k] / plain[k]:.2f})'
                                          if band else 'no band built')
                 for k in ['instructions'] + MODELS]
        print(f'| {kernel} {cls} {window}x{window} | {rows} x {cols} x {tiles} | '
              + ' | '.join(cells) + ' |', flush=True)


if __name__ == '__main__':
    sys.exit(main())
