"""Indexed-colour canvas, PNG output and drawing helpers for the art generator.

Colours are the game's palette indices 0-15; None means "not drawn" in
temporary layers.
"""
import math
import struct
import zlib

BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
         "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta",
         "yellow", "white"]

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


class Canvas:
    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y][x]
        return None

    def put(self, x, y, c):
        x, y = int(x), int(y)
        if c is not None and 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        """Filled rectangle, inclusive corners."""
        for y in range(max(0, int(y0)), min(self.h, int(y1) + 1)):
            row = self.px[y]
            for x in range(max(0, int(x0)), min(self.w, int(x1) + 1)):
                row[x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.vline(x0, y0, y1, c)
        self.vline(x1, y0, y1, c)

    def hline(self, x0, x1, y, c):
        self.rect(min(x0, x1), y, max(x0, x1), y, c)

    def vline(self, x, y0, y1, c):
        self.rect(x, min(y0, y1), x, max(y0, y1), c)

    def line(self, x0, y0, x1, y1, c, w=1):
        x0, y0, x1, y1 = int(round(x0)), int(round(y0)), int(round(x1)), int(round(y1))
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            for k in range(w):
                self.put(x0 + k, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, rx, ry=None, c=0):
        ry = rx if ry is None else ry
        for y in range(int(cy - ry - 1), int(cy + ry + 2)):
            for x in range(int(cx - rx - 1), int(cx + rx + 2)):
                if ((x - cx) / (rx + 0.01)) ** 2 + ((y - cy) / (ry + 0.01)) ** 2 <= 1.0:
                    self.put(x, y, c)

    def ring(self, cx, cy, rx, ry, c, thick=1.0):
        for y in range(int(cy - ry - 2), int(cy + ry + 3)):
            for x in range(int(cx - rx - 2), int(cx + rx + 3)):
                d = math.hypot((x - cx) / max(rx, 0.01), (y - cy) / max(ry, 0.01))
                if abs(d - 1.0) * min(rx, ry) <= thick / 2:
                    self.put(x, y, c)

    def poly(self, pts, c):
        """Filled polygon (even-odd), points as (x, y)."""
        ys = [p[1] for p in pts]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            yc = y + 0.5
            xs = []
            n = len(pts)
            for i in range(n):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % n]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(math.ceil(xs[i] - 0.5)), int(math.floor(xs[i + 1] - 0.5)) + 1):
                    self.put(x, y, c)

    def dither(self, x0, y0, x1, y1, ca, cb, amount):
        """Rectangle mixing ca and cb; amount 0..1 is the share of cb (may be a function of y)."""
        for y in range(max(0, int(y0)), min(self.h, int(y1) + 1)):
            a = amount(y) if callable(amount) else amount
            for x in range(max(0, int(x0)), min(self.w, int(x1) + 1)):
                self.px[y][x] = cb if BAYER4[y & 3][x & 3] < a * 16 else ca

    def vgradient(self, y0, y1, colours, x0=0, x1=None):
        """Vertical bands from colours[0] at y0 to colours[-1] at y1, dithered between."""
        x1 = self.w - 1 if x1 is None else x1
        n = len(colours) - 1
        for y in range(int(y0), int(y1) + 1):
            t = (y - y0) / max(1, (y1 - y0)) * n
            i = min(int(t), n - 1)
            f = t - i
            for x in range(int(x0), int(x1) + 1):
                c = colours[i + 1] if BAYER4[y & 3][x & 3] < f * 16 else colours[i]
                self.put(x, y, c)

    def stamp(self, layer, ox, oy, mirror=False):
        for y in range(layer.h):
            for x in range(layer.w):
                c = layer.px[y][layer.w - 1 - x if mirror else x]
                if c is not None:
                    self.put(ox + x, oy + y, c)

    def replace(self, old, new, x0=0, y0=0, x1=None, y1=None):
        x1 = self.w - 1 if x1 is None else x1
        y1 = self.h - 1 if y1 is None else y1
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if self.px[y][x] == old:
                    self.px[y][x] = new


def outline(layer, colour, diagonal=False):
    """Adds a one-pixel border of colour around the drawn (non-None) pixels."""
    add = []
    for y in range(layer.h):
        for x in range(layer.w):
            if layer.px[y][x] is None:
                nb = [(1, 0), (-1, 0), (0, 1), (0, -1)]
                if diagonal:
                    nb += [(1, 1), (-1, 1), (1, -1), (-1, -1)]
                for dx, dy in nb:
                    v = layer.get(x + dx, y + dy)
                    if v is not None and v != colour:
                        add.append((x, y))
                        break
    for x, y in add:
        layer.px[y][x] = colour


def write_png(path, canvas):
    """8-bit palette PNG with the 16 game colours; every pixel must be 0-15."""
    raw = bytearray()
    for row in canvas.px:
        raw.append(0)
        for c in row:
            assert c is not None and 0 <= c <= 15, (path, c)
            raw.append(c)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    plte = b"".join(struct.pack(">I", c)[1:] for c in PALETTE)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", plte)
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


class Rng:
    """Small deterministic generator so the art comes out the same every run."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF or 1

    def next(self):
        self.s ^= (self.s << 13) & 0xFFFFFFFF
        self.s ^= self.s >> 17
        self.s ^= (self.s << 5) & 0xFFFFFFFF
        return self.s

    def int(self, a, b):
        return a + self.next() % (b - a + 1)

    def chance(self, p):
        return (self.next() % 10000) < p * 10000


class Font:
    """The game's own font, read from content/art/font.txt."""

    def __init__(self, path):
        self.glyphs = {}
        ox = oy = 0
        code = None
        for line in open(path):
            line = line.rstrip("\n")
            if not line or line.startswith(";"):
                continue
            if line.startswith("origin"):
                ox, oy = map(int, line.split()[1:3])
            elif line.startswith("glyph"):
                code = int(line.split()[1])
                self.glyphs[code] = []
            else:
                self.glyphs[code].append(line)
        self.ox, self.oy = ox, oy

    def text(self, cv, x, y, s, c, scale=1, advance=9, shadow=None, sx=1, sy=1):
        """Draws s with its glyph row 0 at y; scale multiplies each pixel."""
        for pass_ in ([shadow, c] if shadow is not None else [c]):
            off = (sx * scale, sy * scale) if pass_ is shadow and shadow is not None else (0, 0)
            cx = x
            for ch in s:
                rows = self.glyphs.get(ord(ch), [])
                for r, row in enumerate(rows):
                    for k, p in enumerate(row):
                        if p == "#":
                            cv.rect(cx + k * scale + off[0], y + r * scale + off[1],
                                    cx + k * scale + scale - 1 + off[0], y + r * scale + scale - 1 + off[1], pass_)
                cx += advance * scale
            if shadow is None:
                break

    def width(self, s, scale=1, advance=9):
        return len(s) * advance * scale - (advance - 7) * scale
