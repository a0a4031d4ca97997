#!/usr/bin/python3
"""LibreOffice as the protection tests' peer: opens the workbook argv[1] in
a headless LibreOffice on a private pipe and profile (argv[3], a folder),
then writes to argv[2], for the first sheet: whether it is protected, the
result of unprotecting it with each password of argv[4:] in turn
("refused" or "lifted"), and whether it is protected afterwards.
LibreOffice is stopped by its process id."""
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def main():
    workdir = Path(sys.argv[3])
    with lopeer.libreoffice(workdir, "protection_peer") as desktop:
        doc = lopeer.load(desktop, Path(sys.argv[1]).resolve().as_uri())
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


if __name__ == "__main__":
    main()
