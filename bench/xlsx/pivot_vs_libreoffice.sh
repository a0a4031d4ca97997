#!/bin/sh
# The 1M-record pivot cache file of bench_xlsx_pivot, loaded and saved by the
# benchmark, and converted to xlsx by a headless LibreOffice beside it (a
# private profile; the whole process timed). Not run by CI.
#   bench/xlsx/pivot_vs_libreoffice.sh [BUILD_DIR]
set -eu
build=${1:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/xlsx/bench_xlsx_pivot" --write "$work/pivot.xlsx"
"$build/bench/xlsx/bench_xlsx_pivot"
mkdir "$work/out"
start=$(date +%s.%N)
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to xlsx --outdir "$work/out" \
  "$work/pivot.xlsx" >/dev/null 2>&1
end=$(date +%s.%N)
if [ -s "$work/out/pivot.xlsx" ]; then
  echo "libreoffice --convert-to xlsx: $(echo "$end - $start" | bc) s"
else
  echo "libreoffice --convert-to xlsx: no output"
fi
