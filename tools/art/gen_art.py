#!/usr/bin/env python3
"""Regenerates the art sources in content/art from the generator in tools/art/gen.

    python3 tools/art/gen_art.py [--only screens|sprites]

Writes content/art/screens/screenNN.png, content/art/sprites/ui.png,
content/art/sprites/actors.png and content/art/covert.gpl. The font
(content/art/font.txt) is hand-written and only read. Pictures that were
edited by hand afterwards are overwritten: commit or move them first.
"""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "gen"))

import canvas  # noqa: E402
import screens  # noqa: E402
import sprites  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ART = os.path.join(ROOT, "content", "art")


def write_gpl(path):
    with open(path, "w") as f:
        f.write("GIMP Palette\nName: covert\nColumns: 8\n#\n")
        for i, rgb in enumerate(canvas.PALETTE):
            f.write("%3d %3d %3d\t%d %s\n" % (rgb >> 16, (rgb >> 8) & 255, rgb & 255, i, canvas.NAMES[i]))


def main():
    only = sys.argv[2] if len(sys.argv) > 2 and sys.argv[1] == "--only" else None
    os.makedirs(os.path.join(ART, "screens"), exist_ok=True)
    os.makedirs(os.path.join(ART, "sprites"), exist_ok=True)
    write_gpl(os.path.join(ART, "covert.gpl"))
    if only in (None, "screens"):
        font = canvas.Font(os.path.join(ART, "font.txt"))
        for n, pic in enumerate(screens.pictures(font)):
            canvas.write_png(os.path.join(ART, "screens", "screen%02d.png" % n), pic)
    if only in (None, "sprites"):
        canvas.write_png(os.path.join(ART, "sprites", "ui.png"), sprites.ui_sheet())
        canvas.write_png(os.path.join(ART, "sprites", "actors.png"), sprites.actor_sheet())


if __name__ == "__main__":
    main()
