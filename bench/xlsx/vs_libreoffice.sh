#!/usr/bin/env bash
# Load + save of one XLSX file by this program and by LibreOffice, side by
# side in one run: each round opens the file and saves it again, once with
# bench_xlsx_file and once with a headless soffice (its own profile folder,
# --convert-to xlsx), alternating, timed as whole processes by GNU time
# (wall, user + system CPU, peak resident memory); the steps of our own run
# (load, save) as it times them. Not run by CI.
#
#   bench/xlsx/vs_libreoffice.sh [FILE.xlsx] [ROUNDS]
#
# Without FILE (or with "-") the 1M-cell workbook is made first by this
# program's writer.
# Needs a release build (make bench), soffice and /usr/bin/time. The other
# engineers' builds share the machine: the load average is printed with the
# figures, and CPU time is the fairer comparison.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
prog="$root/build/release/bench/xlsx/bench_xlsx_file"
rounds="${2:-3}"
[ -x "$prog" ] || { echo "no $prog: run make bench first" >&2; exit 2; }
command -v soffice >/dev/null || { echo "soffice is not installed" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/molvane-vs-lo-XXXXXX")"
trap 'rm -rf "$work"' EXIT

label="1M-cell workbook"
if [ -n "${1:-}" ] && [ "$1" != "-" ]; then
  cp "$1" "$work/book.xlsx"
  label="$1"
else
  "$prog" make "$work/book.xlsx"
fi
echo "file: $label ($(du -h "$work/book.xlsx" | cut -f1) zipped), $rounds rounds, $(nproc) cores"

# One whole-process measurement: "wall cpu peak_mb" on stdout.
measure() {
  local log="$work/time.txt"
  /usr/bin/time -f '%e %U %S %M' -o "$log" "$@" >"$work/out.txt" 2>&1 || {
    echo "failed: $*" >&2
    cat "$work/out.txt" >&2
    exit 1
  }
  awk '{ printf "%.2f %.2f %.0f\n", $1, $2 + $3, $4 / 1024 }' "$log"
}

# The profile is made by a first, untimed run, so no round pays for it.
lo=(soffice "-env:UserInstallation=file://$work/profile" --headless --norestore --nolockcheck
    --convert-to xlsx --outdir "$work/lo" "$work/book.xlsx")
"${lo[@]}" >/dev/null 2>&1 || true

printf '%-12s %5s %8s %8s %8s  %s\n' program round wall_s cpu_s peak_mb load_avg
for ((i = 1; i <= rounds; i++)); do
  read -r w c m < <(measure "$prog" roundtrip "$work/book.xlsx" "$work/ours.xlsx")
  printf '%-12s %5d %8s %8s %8s  %s  (%s)\n' molvane "$i" "$w" "$c" "$m" "$(cut -d' ' -f1 /proc/loadavg)" \
    "$(cat "$work/out.txt")"
  rm -rf "$work/lo"
  read -r w c m < <(measure "${lo[@]}")
  printf '%-12s %5d %8s %8s %8s  %s\n' libreoffice "$i" "$w" "$c" "$m" "$(cut -d' ' -f1 /proc/loadavg)"
done
[ -s "$work/ours.xlsx" ] && [ -s "$work/lo/book.xlsx" ] && unzip -tq "$work/ours.xlsx" >/dev/null && echo "both saved files written; ours passes unzip -t"
