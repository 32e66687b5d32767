#!/usr/bin/env python3
"""Draws the program's three icons and writes them as .ico files.

16: window icon (blue shield), 127: tray while not connected (grey),
129: tray while connected (green). Each icon holds 16x16 and 32x32 images
in 32-bit BMP form, which every Windows version reads.

  gen_icons.py <dir>               the .ico files (Windows resources)
  gen_icons.py --theme <dir>       the same icons as PNG in an icon theme
                                   tree for Linux: <dir>/hicolor/<n>x<n>/apps/
                                   volan-16.png, volan-127.png, volan-129.png
                                   (the names the tray asks for), and the
                                   32 px ones at the top of <dir> as well.
"""
import struct
import sys
import zlib
from pathlib import Path

COLOURS = {
    "volan.ico": (0x2b, 0x6c, 0xd6),
    "tray_off.ico": (0x8a, 0x8a, 0x8a),
    "tray_on.ico": (0x2e, 0xa0, 0x4a),
}


def pixels(size, rgb):
    """Rows bottom-up, BGRA: a round badge with a white 'V'."""
    out = []
    c = (size - 1) / 2.0
    r = size / 2.0 - 0.5
    for y in range(size - 1, -1, -1):
        row = []
        for x in range(size):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d > r:
                row.append((0, 0, 0, 0))
                continue
            # the 'V': two strokes meeting at the bottom centre
            u = (x - c) / r
            v = (y - c) / r + 0.6
            stroke = 0.0 <= v <= 1.2 and abs(abs(u) - v * 0.45) < 0.16
            if stroke:
                row.append((255, 255, 255, 255))
            else:
                row.append((rgb[2], rgb[1], rgb[0], 255))
        out.append(row)
    return out


def bmp_entry(size, rgb):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    body = b"".join(bytes(p) for row in pixels(size, rgb) for p in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # alpha carries transparency; AND mask all zero
    return header + body + mask


def ico(rgb):
    sizes = [16, 32]
    images = [bmp_entry(s, rgb) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    return out + b"".join(images)


# The resource id each icon has (the tray and window icons are asked for by it).
RESOURCE_IDS = {"volan.ico": 16, "tray_off.ico": 127, "tray_on.ico": 129}
THEME_SIZES = [16, 22, 24, 32, 48]


def png(size, rgb):
    """PNG (RGBA, 8 bits) of the same drawing, rows top-down."""
    rows = list(reversed(pixels(size, rgb)))
    raw = b"".join(b"\0" + b"".join(bytes((p[2], p[1], p[0], p[3])) for p in row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def write_if_changed(target, data):
    target.parent.mkdir(parents=True, exist_ok=True)
    if not target.exists() or target.read_bytes() != data:
        target.write_bytes(data)


def theme(dest):
    for name, rgb in COLOURS.items():
        icon = "volan-%d.png" % RESOURCE_IDS[name]
        for size in THEME_SIZES:
            write_if_changed(dest / "hicolor" / ("%dx%d" % (size, size)) / "apps" / icon, png(size, rgb))
        write_if_changed(dest / icon, png(32, rgb))


def main():
    if sys.argv[1] == "--theme":
        theme(Path(sys.argv[2]))
        return
    dest = Path(sys.argv[1])
    dest.mkdir(parents=True, exist_ok=True)
    for name, rgb in COLOURS.items():
        data = ico(rgb)
        target = dest / name
        if not target.exists() or target.read_bytes() != data:
            target.write_bytes(data)


if __name__ == "__main__":
    main()
