"""Images of the main window, drawn like the rest of the skin (no binary
sources). The row images (flags, usage bars) sit at the top of the package,
because the node rows name them without a folder; the layout's own images go
under images/."""
import os

from draw_images import Canvas, rgba

# Flag file -> stripes (top to bottom) and an optional centre dot colour.
FLAGS = {
    "hongkong.png": (["#DE2910"], "#FFFFFF"),
    "jpa.png": (["#FFFFFF"], "#BC002D"),
    "korea.png": (["#FFFFFF"], "#0047A0"),
    "usa.png": (["#B22234", "#FFFFFF", "#B22234", "#FFFFFF", "#B22234"], None),
    "uk.png": (["#012169", "#C8102E", "#012169"], None),
    "taiwan.png": (["#FE0000", "#FE0000", "#000095"], None),
    "cha.png": (["#2F6FD0"], "#FFFFFF"),
    "unicom.png": (["#E60012"], "#FFFFFF"),
    "cn.png": (["#DE2910"], "#FFDE00"),
    "au.png": (["#00008B"], "#FFFFFF"),
    "de.png": (["#000000", "#DD0000", "#FFCE00"], None),
    "ru.png": (["#FFFFFF", "#0039A6", "#D52B1E"], None),
    "fr.png": (["#0055A4", "#FFFFFF", "#EF4135"], None),
    "ph.png": (["#0038A8", "#CE1126"], "#FCD116"),
    "nl.png": (["#AE1C28", "#FFFFFF", "#21468B"], None),
    "my.png": (["#CC0001", "#FFFFFF", "#CC0001", "#FFFFFF"], "#010066"),
    "th.png": (["#A51931", "#F4F5F8", "#2D2A4A", "#F4F5F8", "#A51931"], None),
    "sg.png": (["#EF3340", "#FFFFFF"], None),
    "unknown.png": (["#C5CBD3"], "#FFFFFF"),
}


def flag(out, name, stripes, dot):
    w, h = 16, 12
    c = Canvas(w, h)
    band = h / len(stripes)
    for i, colour in enumerate(stripes):
        c.round_rect(0, i * band, w, (i + 1) * band, 0.01, rgba(colour))
    if dot:
        c.circle(w / 2, h / 2, 2.6, rgba(dot))
    c.save(os.path.join(out, name))


def bar(out, name, colour, w=50, h=7):
    c = Canvas(w, h)
    c.round_rect(0, 0, w, h, 3.5, rgba(colour))
    c.save(os.path.join(out, name))


def icon_button(out, name, back, draw):
    c = Canvas(32, 32)
    if back:
        c.round_rect(2, 2, 30, 30, 4, rgba(back))
    draw(c)
    c.save(os.path.join(out, name))


def gear(c):
    c.circle(16, 16, 8, rgba("#FFFFFF"))
    c.circle(16, 16, 4, rgba("#3A86F0"))


def lines(c):
    for y in (11, 16, 21):
        c.line(9, y, 23, y, 1.8, rgba("#FFFFFF"))


def dash(c):
    c.line(10, 17, 22, 17, 1.8, rgba("#FFFFFF"))


def draw(root):
    for name, (stripes, dot) in FLAGS.items():
        flag(root, name, stripes, dot)
    bar(root, "jdt_back.png", "#E6EAF0")
    for i, colour in enumerate(["#34C759", "#8BCB3F", "#F5C542", "#F5913E", "#E5484D"]):
        bar(root, f"jdt{i}.png", colour)
    out = os.path.join(root, "images")
    os.makedirs(out, exist_ok=True)
    for kind, back in (("normal", None), ("hot", "#5A9BF5")):
        icon_button(out, f"setting_{kind}.png", back, gear)
        icon_button(out, f"min_{kind}.png", back, dash)
    icon_button(out, "menu_normal.png", None, lines)
    icon_button(out, "menu_btn_hot.png", "#5A9BF5", lines)
    small = Canvas(40, 40)
    small.circle(20, 20, 18, rgba("#FFFFFF"))
    small.line(12, 13, 20, 29, 4, rgba("#3A86F0"))
    small.line(28, 13, 20, 29, 4, rgba("#3A86F0"))
    small.save(os.path.join(out, "logo_small.png"))
    for name, colour in (("page_hot.png", "#E8F1FE"), ("area_hot.png", "#EEF4FD")):
        Canvas(8, 8, rgba(colour)).save(os.path.join(out, name))
    under = Canvas(110, 36, rgba("#FFFFFF"))
    under.round_rect(20, 32, 90, 36, 1, rgba("#3A86F0"))
    under.save(os.path.join(out, "page_sel.png"))
    # Drawn at the tab's own size (96 x 30), so nothing stretches.
    mark = Canvas(96, 30, rgba("#E2EDFD"))
    mark.round_rect(0, 0, 3, 30, 0.01, rgba("#3A86F0"))
    mark.save(os.path.join(out, "area_sel.png"))
    for name, colour in (("choose_normal.png", "#9FB3CC"), ("choose_hot.png", "#3A86F0")):
        c = Canvas(20, 20)
        c.line(6, 8, 10, 12, 1.8, rgba(colour))
        c.line(14, 8, 10, 12, 1.8, rgba(colour))
        c.save(os.path.join(out, name))
    disabled = Canvas(80, 28)
    disabled.round_rect(0, 0, 80, 28, 4, rgba("#C5CBD3"))
    disabled.round_rect(1, 1, 79, 27, 3, rgba("#DDE1E6"))
    disabled.save(os.path.join(out, "btn_disabled.png"))
    badge = Canvas(80, 80)
    badge.round_rect(0, 0, 80, 80, 8, rgba("#EAF2FE"))
    badge.circle(40, 40, 22, rgba("#3A86F0"))
    badge.line(30, 31, 40, 51, 5, rgba("#FFFFFF"))
    badge.line(50, 31, 40, 51, 5, rgba("#FFFFFF"))
    badge.save(os.path.join(out, "zavor_badge.png"))
    video = Canvas(24, 24)
    video.circle(12, 12, 11, rgba("#FFFFFF", 200))
    video.line(10, 7, 10, 17, 2, rgba("#3A86F0"))
    video.line(10, 7, 17, 12, 2, rgba("#3A86F0"))
    video.line(10, 17, 17, 12, 2, rgba("#3A86F0"))
    video.save(os.path.join(out, "video_mark.png"))
