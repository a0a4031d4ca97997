"""What the document benchmarks' LibreOffice comparisons share: our figure
from the benchmark binary's JSON, LibreOffice's from the script's own
function, and one table of both with the ratio."""
import json
import re
import signal
import subprocess
import sys
import tempfile


def our_ms(binary, bench_filter, name):
    """The real time of benchmark `name` in ms, or None when it did not run."""
    run = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_filter={bench_filter}"],
                         capture_output=True, text=True, check=True)
    for b in json.loads(run.stdout)["benchmarks"]:
        if re.sub(r"/iterations:\d+$", "", b["run_name"]) == name:
            return b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
    return None


def main(doc, libreoffice_ms, bench_filter, name, full_rows):
    """argv: the benchmark binary and optionally the rows LibreOffice gets
    (the ratio is printed only for the benchmark's own size)."""
    if len(sys.argv) < 2:
        raise SystemExit(doc)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else full_rows
    ours = our_ms(sys.argv[1], bench_filter, name)
    with tempfile.TemporaryDirectory() as workdir:
        theirs = libreoffice_ms(workdir, rows)
    ratio = f"{theirs / ours:7.1f}x" if ours and rows == full_rows else "-"
    print(f"{'workload':45} {'LibreOffice ms':>15} {'ours ms':>10} {'ratio':>8}")
    print(f"{name:45} {theirs:15.1f} {ours or 0:10.1f} {ratio:>8}")
