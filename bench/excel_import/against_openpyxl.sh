#!/usr/bin/env bash
# The import bench beside openpyxl (python3-openpyxl) reading the same 10,000-row workbook,
# read-only with every row's values, as often as the bench reads it; the runs are interleaved
# so that a loaded machine weighs on both alike. Prints each run's times, the medians and their
# ratio.
#   against_openpyxl.sh EXCEL_IMPORT_BENCH [RUNS]    (RUNS defaults to 5)
# Run it pinned (taskset -c N against_openpyxl.sh ...). Skips (exit 0) without openpyxl.
set -euo pipefail

bench=${1:?usage: against_openpyxl.sh EXCEL_IMPORT_BENCH [RUNS]}
runs=${2:-5}
python=${PYTHON:-/usr/bin/python3}
if ! "$python" -c "import openpyxl" 2>/dev/null; then
  echo "against_openpyxl: no openpyxl, skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
book=$work/sales10000.xlsx

ours=() theirs=()
for ((i = 0; i < runs; ++i)); do
  ms=$(KEEP_BOOK=$book "$bench" --benchmark_format=csv 2>/dev/null |
       awk -F, '/BM_ReadSalesBook/ { print $3 }')
  py=$("$python" - "$book" <<'PY'
import sys, time, openpyxl
times = []
for _ in range(3):
    t = time.perf_counter()
    wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
    n = sum(1 for _ in wb.active.iter_rows(values_only=True))
    wb.close()
    times.append((time.perf_counter() - t) * 1000)
print(sorted(times)[1])
PY
)
  echo "run $((i + 1)): tallyweir ${ms} ms, openpyxl ${py} ms"
  ours+=("$ms") theirs+=("$py")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
a=$(median "${ours[@]}") b=$(median "${theirs[@]}")
awk -v a="$a" -v b="$b" 'BEGIN { printf "median: tallyweir %.1f ms, openpyxl %.1f ms, ratio %.2fx\n", a, b, a / b }'
