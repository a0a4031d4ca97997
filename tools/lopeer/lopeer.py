"""A headless LibreOffice for the peer tests and benchmarks.

    import lopeer
    with lopeer.libreoffice(workdir, "textio") as desktop:
        doc = lopeer.load(desktop, url)          # or lopeer.new_calc(desktop)

    took = lopeer.convert(source, "pdf", outdir, profile)   # soffice --convert-to

LibreOffice runs with a private profile under `workdir` and listens on a pipe
of its own (the tag and this process's id), so that parallel tests never meet
one instance or one profile. It is stopped through its process group when the
block ends, whatever happened inside it. `python3-uno` must be importable:
run the scripts with /usr/bin/python3.
"""
import contextlib
import os
import signal
import subprocess
import time
from pathlib import Path

SOFFICE = "soffice"
_FLAGS = ["--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck"]


def prop(name, value):
    """One UNO PropertyValue."""
    from com.sun.star.beans import PropertyValue
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def props(**values):
    """A tuple of PropertyValues, in the order given: props(Hidden=True)."""
    return tuple(prop(name, value) for name, value in values.items())


def start(workdir, tag, deadline=90, soffice=SOFFICE):
    """Starts LibreOffice and waits until it answers on its pipe. Returns
    (process, component context); pass the process to stop()."""
    import uno
    pipe = f"molvane_{tag}_{os.getpid()}"
    profile = Path(workdir).resolve() / "profile"
    proc = subprocess.Popen(
        [soffice, *_FLAGS, f"-env:UserInstallation={profile.as_uri()}", f"--accept=pipe,name={pipe};urp;"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    # A test runner's timeout may kill this script while it waits inside a UNO
    # call, where no Python handler can run: a small watcher stops LibreOffice
    # within a second of this process ending, however it ends.
    proc.watcher = subprocess.Popen(
        ["/bin/sh", "-c", f"while kill -0 {os.getpid()} 2>/dev/null; do sleep 1; done; kill -9 -{proc.pid}"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        began = time.monotonic()
        while True:
            try:
                return proc, resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
            except Exception:  # not listening yet
                if time.monotonic() - began > deadline or proc.poll() is not None:
                    raise SystemExit("LibreOffice did not start listening")
                time.sleep(0.2)
    except BaseException:
        stop(proc)
        raise


def stop(proc):
    """Stops LibreOffice and everything it started, by process group."""
    proc.watcher.kill()
    proc.watcher.wait()
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


@contextlib.contextmanager
def libreoffice(workdir, tag, deadline=90, soffice=SOFFICE):
    """The running instance's Desktop for the length of the block."""
    proc, ctx = start(workdir, tag, deadline, soffice)
    try:
        yield ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    finally:
        stop(proc)


def load(desktop, url, **options):
    """The document at `url` (a URL, or a path made absolute), loaded hidden,
    with any further load options: load(desktop, url, ReadOnly=True)."""
    if not isinstance(url, str):
        url = Path(url).resolve().as_uri()
    return desktop.loadComponentFromURL(url, "_blank", 0, props(Hidden=True, **options))


def new_calc(desktop):
    """A new, empty, hidden spreadsheet document."""
    return load(desktop, "private:factory/scalc")


def convert(source, fmt, outdir, profile, timeout=600, soffice=SOFFICE):
    """`soffice --convert-to fmt` of `source` into `outdir` with the private
    profile folder `profile`; returns the seconds it took. LibreOffice is
    stopped by its process group if it runs past `timeout`."""
    began = time.monotonic()
    proc = subprocess.Popen(
        [soffice, "--headless", "--norestore", "--nolockcheck", f"-env:UserInstallation={Path(profile).resolve().as_uri()}",
         "--convert-to", fmt, "--outdir", str(outdir), str(source)],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        raise SystemExit(f"LibreOffice did not convert {source} within {timeout} s")
    if proc.returncode != 0:
        raise SystemExit(f"LibreOffice could not convert {source} (exit {proc.returncode})")
    return time.monotonic() - began
