#!/usr/bin/env python3
"""Draws the skin's images as PNG files: buttons, the close button, the menu
highlight and the about logo into <out-dir>/images, and with --background the
main window's soft-edged background (a PNG named "bg.dll", kept outside the
package). Usage: draw_images.py <out-dir> [--background <file>]

Everything is drawn here with a little anti-aliased shape code, so the skin
has no binary sources; zlib and struct are all the PNG writer needs."""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    """pixels: list of (r, g, b, a) tuples, row by row."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixels[y * width + x])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def rgba(hexcolor, alpha=255):
    v = int(hexcolor.lstrip("#"), 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255, alpha)


def coverage(inside, x, y, samples=4):
    """Fraction of the pixel (x, y) for which inside(px, py) holds."""
    hit = 0
    for i in range(samples):
        for j in range(samples):
            if inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples):
                hit += 1
    return hit / (samples * samples)


def over(dst, src, cov):
    """src drawn over dst with extra coverage cov (straight alpha)."""
    sa = src[3] / 255 * cov
    da = dst[3] / 255
    oa = sa + da * (1 - sa)
    if oa <= 0:
        return (0, 0, 0, 0)
    ch = [round((src[k] * sa + dst[k] * da * (1 - sa)) / oa) for k in range(3)]
    return (ch[0], ch[1], ch[2], round(oa * 255))


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [fill] * (w * h)

    def shape(self, inside, color, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                c = coverage(inside, x, y)
                if c > 0:
                    self.px[y * self.w + x] = over(self.px[y * self.w + x], color, c)

    def round_rect(self, l, t, r, b, radius, color):
        def inside(px, py):
            if not (l <= px <= r and t <= py <= b):
                return False
            cx = min(max(px, l + radius), r - radius)
            cy = min(max(py, t + radius), b - radius)
            return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2
        self.shape(inside, color)

    def line(self, x0, y0, x1, y1, width, color):
        def inside(px, py):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
            return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2
        self.shape(inside, color)

    def circle(self, cx, cy, radius, color):
        self.shape(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2, color)

    def save(self, path):
        write_png(path, self.w, self.h, self.px)


def button(out, name, fill, border):
    c = Canvas(80, 28)
    c.round_rect(0, 0, 80, 28, 4, rgba(border))
    c.round_rect(1, 1, 79, 27, 3, rgba(fill))
    c.save(os.path.join(out, name))


def close_button(out, name, back, cross):
    c = Canvas(32, 32)
    if back:
        c.round_rect(0, 0, 32, 32, 0.01, rgba(back))
    c.line(11, 11, 21, 21, 1.6, rgba(cross))
    c.line(21, 11, 11, 21, 1.6, rgba(cross))
    c.save(os.path.join(out, name))


def logo(out, name):
    c = Canvas(64, 64)
    c.circle(32, 32, 30, rgba("#2F6FD0"))
    c.circle(32, 32, 26, rgba("#3A86F0"))
    c.line(20, 21, 32, 45, 6, rgba("#FFFFFF"))
    c.line(44, 21, 32, 45, 6, rgba("#FFFFFF"))
    c.save(os.path.join(out, name))


def min_button(out, name, back, bar):
    c = Canvas(32, 32)
    if back:
        c.round_rect(0, 0, 32, 32, 0.01, rgba(back))
    c.line(11, 16.5, 21, 16.5, 1.6, rgba(bar))
    c.save(os.path.join(out, name))


def check_box(out, name, checked):
    c = Canvas(16, 16)
    if checked:
        c.round_rect(0, 0, 16, 16, 3, rgba("#3A86F0"))
        c.line(4, 8, 7, 11, 1.8, rgba("#FFFFFF"))
        c.line(7, 11, 12, 5, 1.8, rgba("#FFFFFF"))
    else:
        c.round_rect(0, 0, 16, 16, 3, rgba("#9FA8B3"))
        c.round_rect(1, 1, 15, 15, 2, rgba("#FFFFFF"))
    c.save(os.path.join(out, name))


def dot(out, name, color):
    c = Canvas(12, 12)
    c.circle(6, 6, 5, rgba(color))
    c.save(os.path.join(out, name))


def background(path, w=800, h=572, edge=8, radius=10):
    """White rounded panel with a soft shadow fading out over `edge` pixels."""
    px = []
    for y in range(h):
        for x in range(w):
            cx = min(max(x + 0.5, edge + radius), w - edge - radius)
            cy = min(max(y + 0.5, edge + radius), h - edge - radius)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) - radius  # < 0 inside the panel
            if d <= -0.5:
                px.append((255, 255, 255, 255))
            elif d < 0.5:
                a = 0.5 - d  # anti-aliased rim: white panel over the black shadow
                alpha = 255 * a + 70 * (1 - a)
                grey = round(255 * 255 * a / alpha)
                px.append((grey, grey, grey, round(alpha)))
            else:
                t = max(0.0, 1 - d / edge)
                px.append((0, 0, 0, round(70 * t * t)))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_png(path, w, h, px)


def main():
    if len(sys.argv) == 4 and sys.argv[2] == "--background":
        background(sys.argv[3])
    out = os.path.join(sys.argv[1], "images")
    os.makedirs(out, exist_ok=True)
    button(out, "btn_normal.png", "#3A86F0", "#2F6FD0")
    button(out, "btn_hot.png", "#5A9BF5", "#2F6FD0")
    button(out, "btn_pushed.png", "#2A6BC8", "#1F5AAE")
    button(out, "btn2_normal.png", "#F3F5F8", "#C5CBD3")
    button(out, "btn2_hot.png", "#FFFFFF", "#9FB3CC")
    button(out, "btn2_pushed.png", "#E2E6EB", "#9FA8B3")
    close_button(out, "close_normal.png", None, "#FFFFFF")
    close_button(out, "close_hot.png", "#E5484D", "#FFFFFF")
    close_button(out, "close_pushed.png", "#C23A3F", "#FFFFFF")
    menu = Canvas(8, 8, rgba("#E8F1FE"))
    menu.save(os.path.join(out, "menu_hot.png"))
    logo(out, "logo.png")
    import draw_main_images  # the main window's images; it uses this module
    draw_main_images.draw(sys.argv[1])
    min_button(out, "min_normal.png", None, "#FFFFFF")
    min_button(out, "min_hot.png", "#5A9BF5", "#FFFFFF")
    min_button(out, "min_pushed.png", "#2A6BC8", "#FFFFFF")
    check_box(out, "check_off.png", False)
    check_box(out, "check_on.png", True)
    # Caption buttons for a white caption band.
    close_button(out, "close_dark_normal.png", None, "#8A94A3")
    close_button(out, "close_dark_hot.png", "#E5484D", "#FFFFFF")
    close_button(out, "close_dark_pushed.png", "#C23A3F", "#FFFFFF")
    min_button(out, "min_dark_normal.png", None, "#8A94A3")
    min_button(out, "min_dark_hot.png", "#E8EDF3", "#5A6472")
    min_button(out, "min_dark_pushed.png", "#D5DCE6", "#5A6472")
    dot(out, "dot_off.png", "#D5DCE6")
    dot(out, "dot_on.png", "#3A86F0")


if __name__ == "__main__":
    main()
