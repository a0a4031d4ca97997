#!/usr/bin/python3
"""LibreOffice as the notes' peer: opens the workbook argv[1] in a headless
LibreOffice on a private pipe and profile (argv[3], a folder) and writes to
argv[2] one line per note it lists through getAnnotations(), sheets in order:
"Sheet!A1|author|shown|first line of the text|near", "near" when the note's
box starts within 3 cm of its cell's top-right corner. LibreOffice is
stopped by its process id."""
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

    pipe = f"molvane_notes_peer_{os.getpid()}"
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
        out = []
        for i in range(doc.Sheets.getCount()):
            sheet = doc.Sheets.getByIndex(i)
            notes = sheet.getAnnotations()
            for k in range(notes.getCount()):
                note = notes.getByIndex(k)
                addr = note.getPosition()
                cell = sheet.getCellByPosition(addr.Column, addr.Row)
                name = cell.AbsoluteName.split(".")[-1].replace("$", "")
                shape = note.getAnnotationShape()
                corner_x = cell.Position.X + cell.Size.Width
                near = abs(shape.Position.X - corner_x) < 3000 and abs(shape.Position.Y - cell.Position.Y) < 3000
                text = note.getString().split("\n")[0]
                out.append(f"{sheet.Name}!{name}|{note.getAuthor()}|{int(note.getIsVisible())}|{text}|"
                           f"{'near' if near else 'far'}")
        doc.close(True)
        Path(sys.argv[2]).write_text("\n".join(out) + "\n")
    finally:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


if __name__ == "__main__":
    main()
