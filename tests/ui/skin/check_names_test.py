#!/usr/bin/env python3
"""The control-name check: a name the code looks up but a layout lacks must
fail the build, in each of the ways the code can name controls and layouts."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "..", "tools", "skinpack")
CHECK = os.path.join(TOOLS, "check_names.py")

LAYOUT_AB = '<Window><Font name="Arial"/><VerticalLayout><Button name="a"/><Label name="b"/></VerticalLayout></Window>'
LAYOUT_A = '<Window><VerticalLayout><Button name="a"/></VerticalLayout></Window>'


def run(layouts, sources):
    with tempfile.TemporaryDirectory() as tmp:
        skin = os.path.join(tmp, "skin")
        code = os.path.join(tmp, "code")
        os.makedirs(skin)
        os.makedirs(code)
        for name, text in layouts.items():
            with open(os.path.join(skin, name), "w") as f:
                f.write(text)
        for name, text in sources.items():
            with open(os.path.join(code, name), "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, CHECK, skin, code], capture_output=True, text=True)
        return p.returncode, p.stderr


class CheckNames(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, layouts, source, fails, text in the message)
            ("all names present", {"x.xml": LAYOUT_AB},
             'Build("x.xml"); FindControl("a"); IsControl(msg, "b");', False, ""),
            ("FindControl of a missing name", {"x.xml": LAYOUT_A},
             'Build("x.xml"); FindControl("b");', True, '"b" is missing from x.xml'),
            ("typed lookup of a missing name", {"x.xml": LAYOUT_A},
             'Build("x.xml"); FindControlAs<ui::ButtonUI>("b");', True, '"b" is missing from x.xml'),
            ("sub-control lookup", {"x.xml": LAYOUT_A},
             'Build("x.xml"); pm.FindSubControl(row, "zz");', True, '"zz"'),
            ("notification sender test", {"x.xml": LAYOUT_A},
             'Build("x.xml"); if (IsControl(msg, "closebtn")) {}', True, '"closebtn"'),
            ("name list", {"x.xml": LAYOUT_A},
             'Build("x.xml"); const ControlNames kTexts = {"a", "nope"};', True, '"nope"'),
            ("font face is no control", {"x.xml": LAYOUT_AB},
             'Build("x.xml"); FindControl("Arial");', True, '"Arial"'),
            ("every layout of a composed name",
             {"one.xml": LAYOUT_AB, "two.xml": LAYOUT_A},
             '// layouts: one.xml two.xml\nBuild(kind + ".xml"); FindControl("b");', True,
             "missing from two.xml"),
            ("layout the skin lacks", {}, 'Build("gone.xml"); FindControl("a");', True,
             "gone.xml is not in the skin"),
            ("xml literal without lookups", {}, 'Save("report.xml");', False, ""),
            ("malformed layout", {"x.xml": "<Window><Label name='a'></Window>"},
             'Build("x.xml"); FindControl("a");', True, "not well-formed"),
            ("lookups in comments do not count", {"x.xml": LAYOUT_A},
             'Build("x.xml"); // FindControl("b")\n', False, ""),
            ("file without a layout is skipped", {}, 'FindControl("anything");', False, ""),
        ]
        for what, layouts, source, fails, message in cases:
            with self.subTest(what):
                rc, err = run(layouts, {"window.cpp": source})
                self.assertEqual(rc != 0, fails, err)
                self.assertIn(message, err)


if __name__ == "__main__":
    unittest.main()
