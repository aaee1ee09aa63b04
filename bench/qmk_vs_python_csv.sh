#!/usr/bin/env bash
# Writes and reads a 1,000,000-row event list with our writer and reader (Release build), reads the
# same UTF-16 file with Python's csv module, and prints the throughputs and the reader's lead.
# Usage: bench/qmk_vs_python_csv.sh [build folder]   (QM_BENCH_DIR: where the file goes;
# QM_BENCH_ROWS: rows instead of 1,000,000)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-release}
if [ ! -x "$build/bench/bench_eventlist" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_APP=OFF \
    -DQM_BUILD_TESTS=OFF -DQM_BUILD_FUZZ=OFF -DQM_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target bench_eventlist
fi
# A memory-backed folder by default, so that the figures are those of the code, not of the disk.
dir=${QM_BENCH_DIR:-$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}" )}
work=$(mktemp -d "$dir/qm-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

QM_BENCH_QMK_FILE="$work/events.qmk" "$build/bench/bench_eventlist" \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json

python3 - "$work/events.qmk" "$work/bench.json" <<'PY'
import csv, json, os, sys, time

path, report = sys.argv[1], sys.argv[2]
size = os.path.getsize(path)
mb = size / 1e6

wall, cpu = time.perf_counter(), time.process_time()
with open(path, encoding="utf-16", newline="") as f:
    rows = sum(1 for _ in csv.reader(f))
wall, cpu = time.perf_counter() - wall, time.process_time() - cpu

ours = {}
for b in json.load(open(report))["benchmarks"]:
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    ours[b["name"].split("/")[0]] = (b["real_time"] * scale, b["cpu_time"] * scale)

print(f"\nfile: {mb:.1f} MB, {rows} rows (Python's count)")
print(f"{'':28}{'wall MB/s':>12}{'CPU MB/s':>12}")
for name, label in (("BM_SaveToTextFile", "writer (SaveToTextFile)"),
                    ("BM_LoadFromTextFile", "reader (LoadFromTextFile)")):
    w, c = ours[name]
    print(f"{label:28}{mb / w:12.1f}{mb / c:12.1f}")
print(f"{'Python csv reader':28}{mb / wall:12.1f}{mb / cpu:12.1f}")
w, c = ours["BM_LoadFromTextFile"]
print(f"reader / Python csv: {wall / w:.1f}x wall, {cpu / c:.1f}x CPU")
PY
