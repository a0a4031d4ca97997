#!/bin/sh
# Load + save of the same 1M-cell XLSX file by LibreOffice and by us, side by
# side. Not run by CI. Needs `make bench` first, /usr/bin/python3 with
# openpyxl and soffice. Everything temporary lives in one folder that is
# removed at the end.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
bench=$(find "$here/build/release" -name bench_xlsx_file -type f -perm -u+x | head -n1)
[ -n "$bench" ] || { echo "build the benchmarks first: make bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# 100k rows of 10: 60 % numbers, 40 % texts out of 1,000 distinct ones.
/usr/bin/python3 - "$work/million.xlsx" <<'PY'
import sys
import openpyxl
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Data")
for r in range(100000):
    ws.append([r * 10.0 + c + 0.5 if c < 6 else f"text {(r * 7 + c) % 1000}" for c in range(10)])
wb.save(sys.argv[1])
PY

echo "LibreOffice, load + save (one run, wall time):"
start=$(date +%s.%N)
soffice -env:UserInstallation="file://$work/profile" --headless --norestore --nolockcheck \
  --convert-to xlsx --outdir "$work/out" "$work/million.xlsx" >"$work/soffice.log" 2>&1
end=$(date +%s.%N)
echo "  $(echo "$end - $start" | bc) s (includes starting LibreOffice)"

echo "Molvane, load + save:"
MOLVANE_BENCH_XLSX="$work/million.xlsx" "$bench" --benchmark_counters_tabular=true
