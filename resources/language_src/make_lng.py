#!/usr/bin/env python3
"""Writes ../language/{eng,chs,cht}.lng from texts.txt.

Each .lng file is an INI file with one section [String] of id=text lines,
saved as UTF-16LE with a byte order mark and CR LF line ends, so the Windows
profile functions read it as Unicode (the Linux reader reads the same bytes).
"""
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
CODES = ("eng", "chs", "cht")


def read_texts(path):
    rows = []
    seen = set()
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        ident, sep, rest = line.partition(" = ")
        texts = [t.strip() for t in rest.split("|")]
        if not sep or len(texts) != len(CODES) or not all(texts) or not ident:
            sys.exit(f"texts.txt:{number}: expected 'id = eng | chs | cht'")
        if ident in seen:
            sys.exit(f"texts.txt:{number}: duplicate id {ident}")
        seen.add(ident)
        rows.append((ident, texts))
    return rows


def main():
    out_dir = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE.parent / "language"
    rows = read_texts(HERE / "texts.txt")
    for i, code in enumerate(CODES):
        lines = ["; Generated from language_src/texts.txt by make_lng.py.", "[String]"]
        lines += [f"{ident}={texts[i]}" for ident, texts in rows]
        data = "\r\n".join(lines) + "\r\n"
        (out_dir / f"{code}.lng").write_bytes(b"\xff\xfe" + data.encode("utf-16-le"))


if __name__ == "__main__":
    main()
