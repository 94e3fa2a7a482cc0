#!/usr/bin/env bash
# Reads the books LibreOffice saved (make_libreoffice_books.py, in DIR) with this tree's
# tw_excel_import_bench source built on each TREE:BUILD given (a work tree and its build folder,
# whose platform libraries it links), runs interleaved, three rounds:
#   taskset -c 3 bench/excel_import/against_builds.sh /tmp/books /work/old:/work/old/build /work/new:/work/new/build
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bins=()
for pair in "$@"; do
  tree=${pair%%:*}
  build=${pair#*:}
  bin="$out/bench$((${#bins[@]}))"
  c++ -I"$tree/src" -I"$tree/tests" -O2 -DNDEBUG -std=c++20 -finput-charset=UTF-8 -fexec-charset=GBK \
    "$here/excel_import_bench.cpp" -o "$bin" \
    "$build/src/platform/xls/libtw_platform_xls.a" "$build/tests/libtw_test_support.a" \
    "$build/src/platform/zip/libtw_platform_zip.a" "$build/src/platform/vcl/libtw_platform_vcl.a" \
    "$build/src/platform/text/libtw_platform_text.a" -lbenchmark_main -lbenchmark -lzip -lz -lxlsxwriter \
    -lgsf-1 -lgobject-2.0 -lglib-2.0 -lxml2 -l:libpugixml.so.1.13 -lgtest -lX11 -lpthread
  bins+=("$bin")
done
for round in 1 2 3; do
  for i in "${!bins[@]}"; do
    echo "== round $round: ${*:$((i + 1)):1}"
    TW_PRODUCER_BOOKS=$dir "${bins[$i]}" --benchmark_filter=BM_ReadProducerBook 2>/dev/null | grep BM_
  done
done
