#!/usr/bin/python3
"""LibreOffice as the protection tests' peer: opens the workbook argv[1] in
a headless LibreOffice on a private pipe and profile (argv[3], a folder),
then writes to argv[2], for the first sheet: whether it is protected, the
result of unprotecting it with each password of argv[4:] in turn
("refused" or "lifted"), and whether it is protected afterwards.
LibreOffice is stopped by its process id."""
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

SOFFICE = "soffice"


def main():
    workdir = Path(sys.argv[3])
    import uno
    from com.sun.star.beans import PropertyValue

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    pipe = f"molvane_protection_peer_{os.getpid()}"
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
        doc = desktop.loadComponentFromURL(Path(sys.argv[1]).resolve().as_uri(), "_blank", 0, (prop("Hidden", True),))
        sheet = doc.Sheets.getByIndex(0)
        out = [f"protected={int(sheet.isProtected())}"]
        for password in sys.argv[4:]:
            try:
                sheet.unprotect(password)
                out.append("lifted" if not sheet.isProtected() else "refused")
            except Exception:
                out.append("refused")
        out.append(f"protected={int(sheet.isProtected())}")
        doc.close(True)
        Path(sys.argv[2]).write_text("\n".join(out) + "\n")
    finally:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


if __name__ == "__main__":
    main()
