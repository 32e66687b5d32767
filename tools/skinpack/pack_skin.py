#!/usr/bin/env python3
"""Packs the skin into skin.dll (a zip): the layouts of resources/skin at the
top, the drawn images below "images/". Usage:
    pack_skin.py <out-file> <layout-dir> <image-root>

The archive is reproducible (sorted names, fixed time stamps). Layouts are
deflated, PNGs stored (they are compressed already). Every image a layout
names must be in the package, or packing fails."""
import os
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

STAMP = (2020, 1, 1, 0, 0, 0)
IMAGE_REF = re.compile(r"(?:^|file=')([\w./-]+\.(?:png|jpg|bmp))", re.I)


def image_refs(layout_path):
    refs = set()
    for el in ET.parse(layout_path).iter():
        for key, value in el.attrib.items():
            if key.endswith("image"):
                refs.update(m.group(1) for m in IMAGE_REF.finditer(value))
    return refs


def main():
    out, layout_dir, image_root = sys.argv[1:4]
    files = {}
    for name in sorted(os.listdir(layout_dir)):
        if name.endswith(".xml"):
            files[name] = os.path.join(layout_dir, name)
    for folder, _, names in os.walk(image_root):
        for name in names:
            path = os.path.join(folder, name)
            files[os.path.relpath(path, image_root).replace(os.sep, "/")] = path
    missing = []
    for name, path in files.items():
        if name.endswith(".xml"):
            missing += [f"{name}: {ref}" for ref in sorted(image_refs(path)) if ref not in files]
    if missing:
        sys.stderr.write("skin: images named by layouts but not drawn:\n  " + "\n  ".join(missing) + "\n")
        return 1
    tmp = out + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_STORED if name.endswith(".png") else zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(files[name], "rb") as f:
                z.writestr(info, f.read())
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
