#!/usr/bin/env python3
"""Packing: layouts at the top, images under images/, reproducible bytes, and
a layout naming an image that was not drawn fails."""
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

TOOLS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "..", "tools", "skinpack")


def pack(tmp, layout_text):
    layouts = os.path.join(tmp, "layouts")
    drawn = os.path.join(tmp, "drawn")
    os.makedirs(layouts, exist_ok=True)
    with open(os.path.join(layouts, "ok.xml"), "w") as f:
        f.write(layout_text)
    subprocess.run([sys.executable, os.path.join(TOOLS, "draw_images.py"), drawn], check=True)
    out = os.path.join(tmp, "skin.dll")
    p = subprocess.run([sys.executable, os.path.join(TOOLS, "pack_skin.py"), out, layouts, drawn],
                       capture_output=True, text=True)
    return p.returncode, p.stderr, out


class PackSkin(unittest.TestCase):
    def test_layouts_and_images_reproducibly(self):
        layout = '<Window><Button name="ok" normalimage="images/btn_normal.png" hotimage="file=\'images/btn_hot.png\' corner=\'2,2,2,2\'"/></Window>'
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            rc, err, first = pack(a, layout)
            self.assertEqual(rc, 0, err)
            rc, err, second = pack(b, layout)
            self.assertEqual(rc, 0, err)
            with open(first, "rb") as f1, open(second, "rb") as f2:
                self.assertEqual(f1.read(), f2.read())
            with zipfile.ZipFile(first) as z:
                names = z.namelist()
                self.assertIn("ok.xml", names)
                self.assertIn("images/btn_normal.png", names)
                self.assertEqual(z.getinfo("ok.xml").compress_type, zipfile.ZIP_DEFLATED)
                self.assertEqual(z.read("ok.xml").decode(), layout)
                self.assertIsNone(z.testzip())

    def test_missing_image_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            rc, err, out = pack(tmp, '<Window><Control bkimage="file=\'images/none.png\'"/></Window>')
            self.assertNotEqual(rc, 0)
            self.assertIn("ok.xml: images/none.png", err)
            self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
