#!/usr/bin/python3
"""LibreOffice as the notes' peer: opens the workbook argv[1] in a headless
LibreOffice on a private pipe and profile (argv[3], a folder) and writes to
argv[2] one line per note it lists through getAnnotations(), sheets in order:
"Sheet!A1|author|shown|first line of the text|near", "near" when the note's
box starts within 3 cm of its cell's top-right corner. LibreOffice is
stopped by its process id."""
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def main():
    workdir = Path(sys.argv[3])
    with lopeer.libreoffice(workdir, "notes_peer") as desktop:
        doc = lopeer.load(desktop, Path(sys.argv[1]).resolve().as_uri())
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
if __name__ == "__main__":
    main()
