#!/usr/bin/env python3
"""Fails when window code looks up a control name that its layout lacks.

Usage: check_names.py <layout-dir> <source-dir>...

Convention for window sources (*.cpp under the given folders):
  * The layouts a file builds are the string literals ending in ".xml" in
    it, plus any names on a comment line "// layouts: a.xml b.xml" (for
    layouts whose names are composed at run time).
  * Control names appear as literals in FindControl("x"), FindControlAs<T>("x"),
    FindSubControl(<parent>, "x"), IsControl(<notification>, "x"), or in a
    ControlNames{...} / ControlNames <var> = {...} list.
  * Every such name must be the name="..." of a control in EVERY layout of
    that file (a window with several layouts gives each the same controls,
    hiding those a variant does not show).
A layout that is not well-formed XML, or that the code names but the skin
lacks, fails the check as well. Files naming no layout, or looking up no
control, are not checked (an ".xml" literal elsewhere is not a layout)."""
import os
import re
import sys
import xml.etree.ElementTree as ET

LAYOUT_LITERAL = re.compile(r'"([A-Za-z0-9_]+\.xml)"')
LAYOUT_COMMENT = re.compile(r"//\s*layouts:\s*(.*)")
LOOKUPS = [
    re.compile(r'\bFindControl(?:As\s*<[^>]*>)?\s*\(\s*"([^"]+)"\s*\)'),
    re.compile(r'\bFindSubControl\w*\s*\([^;"]*?,\s*"([^"]+)"\s*\)'),
    re.compile(r'\bIsControl\s*\([^;"]*?,\s*"([^"]+)"\s*\)'),
]
NAME_LIST = re.compile(r"\bControlNames\b[^{;]*\{([^}]*)\}", re.S)
LITERAL = re.compile(r'"([^"\\]*)"')
NOT_CONTROLS = {"Font", "Default", "Window", "Include"}


def layout_names(path, cache={}):
    if path not in cache:
        root = ET.parse(path).getroot()
        cache[path] = {el.get("name") for el in root.iter()
                       if el.tag not in NOT_CONTROLS and el.get("name")}
    return cache[path]


def strip_comments(text):
    return re.sub(r"//[^\n]*", "", text)


def check_file(path, layout_dir):
    text = open(path, encoding="utf-8").read()
    layouts = set(LAYOUT_LITERAL.findall(strip_comments(text)))
    for m in LAYOUT_COMMENT.finditer(text):
        layouts.update(m.group(1).split())
    if not layouts:
        return []
    code = strip_comments(text)
    wanted = set()
    for rx in LOOKUPS:
        wanted.update(rx.findall(code))
    for m in NAME_LIST.finditer(code):
        wanted.update(LITERAL.findall(m.group(1)))
    if not wanted:
        return []
    errors = []
    for layout in sorted(layouts):
        lp = os.path.join(layout_dir, layout)
        if not os.path.exists(lp):
            errors.append(f"{path}: layout {layout} is not in the skin")
            continue
        try:
            have = layout_names(lp)
        except ET.ParseError as e:
            errors.append(f"{lp}: not well-formed: {e}")
            continue
        for name in sorted(wanted - have):
            errors.append(f"{path}: control \"{name}\" is missing from {layout}")
    return errors


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    layout_dir, sources = argv[1], argv[2:]
    errors = []
    for folder in sources:
        for base, _, names in os.walk(folder):
            for name in sorted(names):
                if name.endswith(".cpp"):
                    errors += check_file(os.path.join(base, name), layout_dir)
    for e in errors:
        sys.stderr.write("check_names: " + e + "\n")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
