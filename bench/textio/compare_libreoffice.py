#!/usr/bin/python3
"""Opening and exporting the 100 MB CSV side by side with LibreOffice.

Runs bench_textio's open and export benchmarks with MOLVANE_TEXTIO_CSV set,
so the benchmark writes the very file it opens, then opens that file in a
headless LibreOffice through UNO with the CSV filter (started here on a
private pipe and profile, stopped by its process id) and saves the sheet
with the CSV filter again, timing both, and prints both programs' times.
Not run in CI.

    bench/textio/compare_libreoffice.py build/release/bench/textio/bench_textio
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOFFICE = "soffice"


def ours(binary, csv):
    env = dict(os.environ, MOLVANE_TEXTIO_CSV=str(csv))
    out = subprocess.run([binary, "--benchmark_filter=OpenText|ToCsv", "--benchmark_format=json"],
                         env=env, check=True, capture_output=True, text=True).stdout
    return {b["name"]: b["real_time"] / 1000.0 for b in json.loads(out)["benchmarks"]}


def theirs(csv, workdir):
    import uno
    from com.sun.star.beans import PropertyValue

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    pipe = f"molvane_textio_bench_{os.getpid()}"
    proc = subprocess.Popen(
        [SOFFICE, "--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck",
         f"-env:UserInstallation={(workdir / 'profile').as_uri()}", f"--accept=pipe,name={pipe};urp;"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        ctx, start = None, time.monotonic()
        while ctx is None:
            try:
                ctx = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
            except Exception:
                if time.monotonic() - start > 90 or proc.poll() is not None:
                    raise SystemExit("LibreOffice did not start listening")
                time.sleep(0.2)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        options = "44,34,76,1,,1033,false,false,false,false,false,-1,false"
        t0 = time.monotonic()
        doc = desktop.loadComponentFromURL(csv.as_uri(), "_blank", 0,
                                           (prop("Hidden", True), prop("FilterName", "Text - txt - csv (StarCalc)"),
                                            prop("FilterOptions", options)))
        load = time.monotonic() - t0
        t0 = time.monotonic()
        doc.storeToURL((workdir / "export.csv").as_uri(),
                       (prop("FilterName", "Text - txt - csv (StarCalc)"), prop("FilterOptions", "44,34,76,1")))
        export = time.monotonic() - t0
        doc.close(True)
        return load, export
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="molvane-textio-bench-") as d:
        workdir = Path(d)
        csv = workdir / "big.csv"
        mine = ours(binary, csv)
        load, export = theirs(csv, workdir)
        print(f"file: {csv.stat().st_size / 1e6:.1f} MB, 1,000,000 x 10")
        print(f"open:   ours {mine.get('BM_OpenText_1Mx10/iterations:1', float('nan')):8.2f} s   LibreOffice {load:8.2f} s")
        print(f"export: ours {mine.get('BM_ToCsv_1Mx10/iterations:2', float('nan')):8.2f} s   LibreOffice {export:8.2f} s")


if __name__ == "__main__":
    main()
