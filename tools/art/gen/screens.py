"""The 25 pictures of the picture bank, 160x120 each, composed in code."""
import math
from canvas import Canvas, Rng, Font, outline
from canvas import (BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGREY, DGREY, LBLUE,
                    LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE)
import figures
import sprites
from bigman import draw_man

W, H = 160, 120
FONT = None


def new(fill=BLACK):
    return Canvas(W, H, fill)


def scaled(layer, k):
    out = Canvas(16 * k, 16 * k, None)
    for y in range(16):
        for x in range(16):
            v = layer.px[y][x]
            if v is not None:
                out.rect(x * k, y * k, x * k + k - 1, y * k + k - 1, v)
    return out


def figure(look, pose=None, frame=None, k=3, line=BLACK, silhouette=None):
    if frame is not None:
        layer = figures.actor_frames(look)[frame]
    else:
        layer = figures.standing_rig(look, pose or {})
    layer = Canvas.__new__(Canvas) if False else layer
    if silhouette is not None:
        for y in range(16):
            for x in range(16):
                if layer.px[y][x] is not None:
                    layer.px[y][x] = silhouette
    else:
        outline(layer, line)
    return scaled(layer, k)


def stars(cv, rng, n, y1, colours=(WHITE, LGREY, DGREY)):
    for _ in range(n):
        x, y = rng.int(0, W - 1), rng.int(0, y1)
        if cv.get(x, y) in (BLACK, BLUE):
            cv.put(x, y, colours[rng.int(0, len(colours) - 1)])


def skyline(cv, rng, base, lo, hi, body, lit=(YELLOW,), p=0.3, wmin=8, wmax=20, roofs=True):
    x = rng.int(-6, 0)
    while x < W:
        w = rng.int(wmin, wmax)
        h = rng.int(lo, hi)
        top = base - h
        cv.rect(x, top, x + w - 1, base, body)
        if roofs and rng.chance(0.3):
            cv.rect(x + w // 2, top - rng.int(2, 6), x + w // 2, top, body)
        if roofs and rng.chance(0.25):
            cv.rect(x + 2, top - 2, x + w - 3, top - 1, body)
        for wy in range(top + 2, base - 1, 3):
            for wx in range(x + 1, x + w - 1, 2):
                if rng.chance(p):
                    cv.put(wx, wy, lit[rng.int(0, len(lit) - 1)])
        x += w + rng.int(0, 2)


def centre_text(cv, y, s, c, scale=1, advance=9, shadow=None):
    w = FONT.width(s, scale, advance)
    FONT.text(cv, (W - w) // 2, y, s, c, scale=scale, advance=advance, shadow=shadow)


def moon(cv, x, y, r, c=WHITE, shade=LGREY):
    cv.disc(x, y, r, r, c)
    cv.disc(x - r * 0.3, y - r * 0.2, r * 0.25, r * 0.25, shade)
    cv.disc(x + r * 0.35, y + r * 0.3, r * 0.18, r * 0.18, shade)


def night_city(cv, rng, horizon=100):
    cv.vgradient(0, horizon, [BLACK, BLACK, BLUE, BLUE, MAGENTA])
    stars(cv, rng, 70, horizon - 30)
    moon(cv, 128, 20, 9)
    skyline(cv, rng, horizon, 25, 50, DGREY, lit=(DGREY,), p=0.0, wmin=10, wmax=18)
    # the far towers fade into the night haze
    for y in range(horizon + 1):
        for x in range(W):
            if cv.px[y][x] == DGREY:
                cv.px[y][x] = DGREY if (x + y) % 2 == 0 else BLUE
    skyline(cv, rng, horizon + 4, 14, 45, BLUE, lit=(LBLUE, CYAN), p=0.25)
    skyline(cv, rng, horizon + 10, 8, 34, BLACK, lit=(YELLOW, YELLOW, BROWN, WHITE), p=0.35)
    cv.rect(0, horizon + 10, W - 1, H - 1, BLACK)


class Zoom:
    """Draws onto a canvas through a scale about a centre and a shift, clipped to a box:
    the talking heads are drawn in their own coordinates and placed where the caption
    leaves them free."""

    def __init__(self, cv, centre, to, k, clip):
        self.cv, self.centre, self.to, self.k, self.clip = cv, centre, to, k, clip

    def xy(self, x, y):
        return (self.to[0] + (x - self.centre[0]) * self.k, self.to[1] + (y - self.centre[1]) * self.k)

    def put(self, x, y, c):
        X, Y = self.xy(x, y)
        self._put(math.floor(X + 0.5), math.floor(Y + 0.5), c)

    def _put(self, x, y, c):
        x0, y0, x1, y1 = self.clip
        if x0 <= x <= x1 and y0 <= y <= y1:
            self.cv.put(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        X0, Y0 = self.xy(x0, y0)
        X1, Y1 = self.xy(x1, y1)
        for y in range(math.floor(Y0 + 0.5), math.floor(Y1 + 0.5) + 1):
            for x in range(math.floor(X0 + 0.5), math.floor(X1 + 0.5) + 1):
                self._put(x, y, c)

    def hline(self, x0, x1, y, c):
        self.rect(min(x0, x1), y, max(x0, x1), y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.rect(x0, y0, x0, y1, c)
        self.rect(x1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c):
        X0, Y0 = self.xy(x0, y0)
        X1, Y1 = self.xy(x1, y1)
        steps = int(max(abs(X1 - X0), abs(Y1 - Y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self._put(math.floor(X0 + (X1 - X0) * t + 0.5), math.floor(Y0 + (Y1 - Y0) * t + 0.5), c)

    def disc(self, cx, cy, rx, ry, c):
        layer = Canvas(W, H, None)
        X, Y = self.xy(cx, cy)
        layer.disc(X, Y, rx * self.k, ry * self.k, c)
        self._paste(layer)

    def poly(self, pts, c):
        layer = Canvas(W, H, None)
        layer.poly([self.xy(x, y) for x, y in pts], c)
        self._paste(layer)

    def _paste(self, layer):
        for y in range(H):
            for x in range(W):
                if layer.px[y][x] is not None:
                    self._put(x, y, layer.px[y][x])


# --- 0: studio card ---------------------------------------------------------
def pic_studio():
    cv = new(BLACK)
    rng = Rng(7)
    for r in range(60, 4, -4):
        pass
    cx, cy = 80, 46
    for k in range(24):
        a = k * math.pi / 12
        cv.line(cx, cy, cx + 90 * math.cos(a), cy + 90 * math.sin(a), BLUE if k % 2 else BLACK)
    cv.disc(cx, cy, 27, 27, BLACK)
    cv.ring(cx, cy, 25, 25, LBLUE, 2.5)
    cv.ring(cx, cy, 20, 20, BLUE, 1.5)
    # keyhole
    cv.disc(cx, cy - 6, 7, 7, YELLOW)
    cv.poly([(cx - 4, cy - 3), (cx + 4, cy - 3), (cx + 7, cy + 14), (cx - 7, cy + 14)], YELLOW)
    cv.disc(cx, cy - 6, 4, 4, BLACK)
    cv.poly([(cx - 2, cy - 4), (cx + 2, cy - 4), (cx + 3, cy + 10), (cx - 3, cy + 10)], BLACK)
    centre_text(cv, 80, "KEYHOLE WORKS", WHITE, shadow=BLUE)
    centre_text(cv, 98, "presents", LGREY)
    return cv


# --- 1: logo card -------------------------------------------------------------
def pic_logo():
    cv = new(BLACK)
    cv.vgradient(0, 119, [BLACK, RED, BLACK])
    cx, cy = 80, 52
    for r, c in ((44, RED), (38, LRED), (30, YELLOW), (22, WHITE)):
        pass
    cv.disc(cx, cy, 40, 40, RED)
    cv.dither(0, 0, 159, 119, BLACK, BLACK, 0)  # no-op keeps the call shape
    cv.disc(cx, cy, 40, 40, RED)
    cv.disc(cx, cy, 34, 34, LRED)
    cv.disc(cx, cy, 26, 26, YELLOW)
    # the agent's silhouette in the spotlight, gun raised
    cv.rect(0, 90, 159, 119, BLACK)
    draw_man(cv, cx - 8, 91, 62, "aim", BLACK)
    FONT.text(cv, 27, 96, "COVERT", WHITE, scale=2, advance=9, shadow=RED)
    for x in range(0, 160, 2):
        cv.put(x, 93, RED)
    return cv


# --- 2: main-menu backdrop ------------------------------------------------------
def pic_menu():
    cv = new(BLACK)
    cv.rect(0, 8, 159, 16, BLUE)
    cv.dither(0, 6, 159, 9, BLACK, BLUE, 0.5)
    cv.rect(0, 17, 159, 37, LBLUE)
    cv.hline(0, 159, 17, WHITE)
    cv.rect(0, 38, 159, 39, WHITE)
    cv.rect(0, 40, 159, 58, BLUE)
    rng = Rng(11)
    skyline(cv, rng, 58, 3, 12, BLACK, lit=(BLUE,), p=0.15, wmin=6, wmax=14, roofs=True)
    # a quiet floor under the icons
    cv.rect(0, 59, 159, 119, BLACK)
    hz = 59
    for k, y in enumerate([62, 66, 72, 80, 91, 106]):
        cv.hline(0, 159, y, BLUE)
    for k in range(-10, 11):
        cv.line(80 + k * 5, hz + 1, 80 + k * 34, 130, BLUE)
    cv.hline(0, 159, 59, LCYAN)
    cv.hline(0, 159, 60, CYAN)
    # a radar in the corner keeps a little life in it
    cv.ring(148, 8, 5, 5, CYAN, 1)
    cv.line(148, 8, 152, 5, LCYAN)
    cv.put(146, 10, LGREEN)
    return cv


# --- 3: options backdrop --------------------------------------------------------
def pic_options():
    cv = new(DGREY)
    cv.dither(0, 0, 159, 119, DGREY, LGREY, 0.25)
    cv.rect(4, 4, 155, 115, DGREY)
    cv.frame(4, 4, 155, 115, LGREY)
    for x, y in ((7, 7), (152, 7), (7, 112), (152, 112)):
        cv.put(x, y, WHITE)
    # dials and sliders along the top
    for i, x in enumerate(range(18, 150, 26)):
        cv.disc(x, 22, 7, 7, BLACK)
        cv.disc(x, 22, 6, 6, LGREY)
        a = -2.3 + i * 0.9
        cv.line(x, 22, x + 5 * math.cos(a), 22 + 5 * math.sin(a), RED)
        cv.put(x + 8, 14, [LGREEN, YELLOW, LRED, LGREEN, LGREEN, YELLOW][i])
    for i, x in enumerate(range(14, 150, 11)):
        cv.rect(x, 35, x + 1, 48, BLACK)
        yy = 37 + (i * 5) % 10
        cv.rect(x - 2, yy, x + 3, yy + 1, [LCYAN, YELLOW, LGREY][i % 3])
    # the dark screen where the notice is written
    cv.rect(10, 53, 157, 99, LGREY)
    cv.rect(12, 55, 155, 97, BLACK)
    for y in (58, 76, 94):
        cv.hline(13, 154, y, BLUE)
    # speaker grille and buttons at the bottom
    for y in range(104, 111, 2):
        cv.hline(16, 60, y, BLACK)
    for i, x in enumerate((80, 96, 112, 128)):
        cv.rect(x, 103, x + 10, 110, [RED, GREEN, YELLOW, BLUE][i])
        cv.hline(x, x + 10, 103, [LRED, LGREEN, WHITE, LBLUE][i])
    return cv


# --- 4: briefing page -----------------------------------------------------------
def pic_briefing():
    cv = new(BROWN)
    cv.dither(0, 0, 159, 119, BROWN, YELLOW, 0.12)
    cv.rect(0, 0, 9, 119, RED)
    for y in range(6, 120, 12):
        cv.rect(3, y, 6, y + 3, BLACK)
        cv.rect(4, y + 1, 5, y + 2, DGREY)
    # the dark sheet that holds the page text
    cv.rect(11, 5, 158, 90, BLACK)
    cv.rect(12, 6, 157, 89, BLUE)
    cv.rect(13, 7, 156, 88, BLACK)
    for y in range(25, 88, 16):
        cv.hline(14, 155, y, BLUE)
    cv.rect(140, 2, 146, 10, LGREY)
    cv.rect(141, 2, 145, 3, WHITE)
    # folder edge below with a stamp and the hint strip
    cv.rect(11, 93, 159, 119, YELLOW)
    cv.dither(11, 93, 159, 119, YELLOW, BROWN, 0.15)
    cv.rect(12, 97, 60, 114, RED)
    cv.rect(13, 98, 59, 113, YELLOW)
    cv.frame(14, 99, 58, 112, RED)
    FONT.text(cv, 14, 100, "SECRET", RED, advance=7)
    cv.rect(60, 100, 159, 116, BLACK)
    cv.hline(60, 159, 100, DGREY)
    return cv


# --- 5: mission photo: a ship at the pier --------------------------------------
# Shown from the 30th frame of its message's speech, when the caption's first line is
# near row 56 and rising: the photo lies on a dark desk above the caption's rows, and
# the caption runs over the desk.
def pic_photo():
    cv = new(BLACK)
    rng = Rng(5)
    # the desk: dark wood
    for y in range(0, 120):
        for x in range(0, 160):
            if (x * 7 + (y // 3) * 13) % 29 == 0:
                cv.put(x, y, DGREY if y % 3 else BLACK)
    x0, y0, x1, y1 = 14, 3, 145, 49   # the print, white border included
    cv.rect(x0 + 2, y1 + 1, x1 + 2, y1 + 2, DGREY)   # its shadow on the desk
    cv.rect(x1 + 1, y0 + 2, x1 + 2, y1 + 2, DGREY)
    cv.rect(x0, y0, x1, y1, WHITE)
    ix0, iy0, ix1, iy1 = x0 + 2, y0 + 2, x1 - 2, y1 - 2
    cv.vgradient(iy0, 30, [BLACK, BLUE, BLUE, MAGENTA], ix0, ix1)
    for _ in range(18):
        x, y = rng.int(ix0, ix1), rng.int(iy0, 20)
        cv.put(x, y, WHITE if rng.chance(0.5) else LGREY)
    # the far city on the horizon, lit windows
    x = ix0
    while x < ix1:
        w, h = rng.int(4, 8), rng.int(2, 7)
        cv.rect(x, 30 - h, min(ix1, x + w - 1), 30, BLACK)
        for wy in range(31 - h, 30, 2):
            for wx in range(x + 1, min(ix1, x + w - 1), 2):
                if rng.chance(0.3):
                    cv.put(wx, wy, YELLOW if rng.chance(0.7) else LRED)
        x += w + rng.int(0, 2)
    # water
    cv.rect(ix0, 31, ix1, iy1, BLUE)
    for y in range(32, iy1 + 1, 2):
        for x in range(ix0 + rng.int(0, 5), ix1, rng.int(6, 12)):
            cv.hline(x, min(ix1, x + rng.int(1, 3)), y, BLACK if y % 4 else CYAN)
    # crane
    cv.line(22, 42, 27, 9, YELLOW)
    cv.line(25, 42, 29, 9, YELLOW)
    cv.line(26, 9, 84, 9, YELLOW)
    cv.line(26, 10, 84, 9, BROWN)
    cv.vline(64, 9, 17, LGREY)
    cv.rect(61, 17, 67, 20, RED)
    # the ship
    cv.poly([(40, 30), (138, 30), (132, 43), (46, 43)], BLACK)
    cv.rect(46, 40, 132, 41, RED)
    cv.rect(48, 31, 130, 31, DGREY)
    for k, x in enumerate(range(52, 110, 10)):
        cv.rect(x, 24, x + 8, 29, [RED, BLUE, GREEN, BROWN, CYAN, RED][k % 6])
        cv.vline(x + 4, 24, 29, BLACK)
    cv.rect(112, 14, 128, 29, LGREY)
    cv.rect(114, 10, 124, 13, WHITE)
    for x in range(114, 127, 4):
        cv.rect(x, 17, x + 1, 17, YELLOW)
        cv.rect(x, 22, x + 1, 22, YELLOW)
    cv.rect(118, 5, 120, 9, RED)
    # the pier in front, two guards on it
    cv.rect(ix0, 43, ix1, 44, BROWN)
    for x in range(ix0, ix1, 6):
        cv.put(x, 43, RED)
    for x in range(ix0 + 4, ix1, 18):
        cv.rect(x, 45, x + 1, iy1, BROWN)
    guard = dict(sprites.LOOKS[6], rim=BLACK)
    for gx, frame, mirror in ((56, 0, False), (78, 2, True)):
        layer = figures.actor_frames(guard)[frame]
        outline(layer, BLACK)
        cv.stamp(layer, gx, 28, mirror=mirror)
    cv.frame(x0, y0, x1, y1, LGREY)
    FONT.text(cv, 8, 105, "PIER 9", WHITE, shadow=BLACK)
    return cv


# --- 6: muzzle flash ---------------------------------------------------------------
def pic_flash():
    cv = new(BLACK)
    cx, cy = 108, 56
    for k in range(18):
        a = k * math.pi / 9 + 0.1
        r = 70 if k % 2 else 44
        cv.poly([(cx, cy), (cx + r * math.cos(a - 0.09), cy + r * math.sin(a - 0.09)),
                 (cx + r * math.cos(a + 0.09), cy + r * math.sin(a + 0.09))], RED if k % 2 else BROWN)
    cv.disc(cx, cy, 34, 22, LRED)
    for k in range(10):
        a = k * math.pi / 5
        cv.poly([(cx + 10 * math.cos(a + 1.5), cy + 10 * math.sin(a + 1.5)),
                 (cx + 36 * math.cos(a), cy + 26 * math.sin(a)),
                 (cx + 10 * math.cos(a - 1.5), cy + 10 * math.sin(a - 1.5))], YELLOW)
    cv.disc(cx, cy, 16, 11, YELLOW)
    cv.disc(cx, cy, 10, 7, WHITE)
    # the pistol and hand coming from the left
    cv.poly([(0, 48), (30, 46), (36, 52), (30, 62), (0, 66)], DGREY)
    cv.poly([(18, 50), (32, 46), (40, 56), (28, 70), (14, 68)], BROWN)
    cv.rect(36, 46, 82, 55, DGREY)
    cv.rect(36, 46, 82, 47, LGREY)
    cv.rect(82, 49, 88, 53, DGREY)
    cv.poly([(38, 55), (52, 55), (50, 78), (38, 78)], DGREY)
    cv.rect(40, 57, 48, 76, BLACK)
    cv.line(52, 56, 58, 62, LGREY)
    cv.rect(30, 52, 40, 57, BROWN)
    for x in range(44, 80, 6):
        cv.vline(x, 48, 53, BLACK)
    # sparks
    rng = Rng(99)
    for _ in range(40):
        a = rng.int(0, 628) / 100
        r = rng.int(40, 70)
        cv.put(cx + r * math.cos(a), cy + r * math.sin(a) * 0.8, YELLOW)
    return cv


# --- 7: communicator screen ------------------------------------------------------
# The caption of the message just read drifts over this picture (rows 40-100 or so)
# while "end of message" shows: the symbols sit at the top of the screen, and the rest
# of it is dark for the caption.
def pic_communicator():
    cv = new(BLACK)
    cv.rect(0, 0, 159, 119, DGREY)
    cv.dither(0, 0, 159, 119, DGREY, BLACK, 0.3)
    cv.rect(20, 2, 139, 118, LGREY)
    cv.rect(22, 4, 137, 116, DGREY)
    cv.vline(21, 2, 118, WHITE)
    cv.rect(124, 0, 127, 3, LGREY)
    # the screen with signal and message symbols
    cv.rect(28, 8, 131, 90, BLACK)
    cv.rect(30, 10, 129, 88, GREEN)
    cv.dither(30, 10, 129, 88, GREEN, BLACK, lambda y: (0.55 if y % 2 else 0.7) if y < 40 else 0.85)
    cv.rect(62, 12, 98, 34, LGREEN)
    cv.rect(64, 14, 96, 32, BLACK)
    cv.line(64, 14, 80, 26, LGREEN)
    cv.line(96, 14, 80, 26, LGREEN)
    cv.line(64, 32, 75, 23, LGREEN)
    cv.line(96, 32, 85, 23, LGREEN)
    for i in range(4):
        cv.rect(112 + i * 4, 24 - i * 3, 114 + i * 4, 26, LGREEN)
    cv.rect(36, 16, 48, 22, LGREEN)
    cv.rect(49, 18, 50, 20, LGREEN)
    cv.rect(37, 17, 44, 21, BLACK)
    # a voice wave under the envelope
    for x in range(40, 121):
        h = int(2 * abs(math.sin(x * 0.45)) * math.sin((x - 40) / 80 * math.pi)) + 1
        cv.vline(x, 37 - h, 37 + h, LGREEN if x % 2 == 0 else GREEN)
    # red light and the dark strip for the prompt
    cv.disc(34, 95, 2, 2, LRED)
    cv.rect(2, 97, 157, 116, BLACK)
    cv.frame(2, 97, 157, 116, DGREY)
    return cv


# --- 8: level complete ---------------------------------------------------------------
def pic_triumph():
    cv = new(BROWN)
    cx, cy = 80, 58
    for k in range(24):
        a = k * math.pi / 12
        if k % 2 == 0:
            cv.poly([(cx, cy), (cx + 200 * math.cos(a), cy + 200 * math.sin(a)),
                     (cx + 200 * math.cos(a + math.pi / 12), cy + 200 * math.sin(a + math.pi / 12))], YELLOW)
    cv.disc(cx, cy, 30, 30, WHITE)
    cv.disc(cx, cy, 26, 26, YELLOW)
    # rooftop
    cv.rect(0, 96, 159, 119, DGREY)
    cv.hline(0, 159, 96, LGREY)
    for x in range(0, 160, 10):
        cv.vline(x, 97, 119, BLACK)
    draw_man(cv, cx, 97, 58, "cheer", BLACK, shirt=WHITE, tie=RED, skin=BROWN)
    centre_text(cv, 4, "MISSION", RED, scale=1, shadow=BLACK)
    centre_text(cv, 102, "COMPLETE", WHITE, shadow=BLACK)
    return cv


# --- 9: title lettering (colour 0 shows the picture below) -----------------------
# The title slides down over picture 11 (colour 0 see-through), then stands alone for
# 16 s. It brings its own backdrop, a city under a deep-blue night, and uses no colour 0
# at all: it comes down over picture 11 as one piece, like a blind, and the picture at
# rest is the same in the slide's last frames and alone.
def title_backdrop():
    cv = new(BLUE)
    cv.vgradient(56, 104, [BLUE, BLUE, MAGENTA])   # the city's glow on the haze
    rng = Rng(9)
    for _ in range(45):
        x, y = rng.int(0, W - 1), rng.int(0, 70)
        cv.put(x, y, [WHITE, LGREY, LBLUE][rng.int(0, 2)])
    # searchlights sweeping up behind the title
    for bx, tx in ((22, 4), (136, 156)):
        for k in range(44):
            t = k / 44
            if k % 2 == 0:
                cv.put(bx + (tx - bx) * t, 100 - 86 * t, LBLUE)
    skyline(cv, rng, 100, 20, 44, DGREY, lit=(LBLUE, CYAN), p=0.2, wmin=10, wmax=18)
    for y in range(H):
        for x in range(W):
            if cv.px[y][x] == DGREY and (x + y) % 2:
                cv.px[y][x] = BLUE
    skyline(cv, rng, 108, 8, 30, DGREY, lit=(YELLOW, YELLOW, BROWN, WHITE), p=0.35)
    cv.rect(0, 108, W - 1, H - 1, DGREY)
    for x in range(0, W, 6):
        cv.hline(x, x + 2, 113, YELLOW)
    return cv


def pic_title():
    cv = title_backdrop()
    text = "COVERT"
    scale = 3
    x0 = (W - FONT.width(text, scale, 8)) // 2
    y0 = 10
    layer = Canvas(W, H, None)
    FONT.text(layer, x0, y0, text, WHITE, scale=scale, advance=8)
    # bands of colour down the letters, then a dark-blue rim and a red drop
    bands = [WHITE, WHITE, LCYAN, LCYAN, LCYAN, CYAN, CYAN, LBLUE, LBLUE, BLUE]
    for y in range(H):
        for x in range(W):
            if layer.px[y][x] is not None:
                t = (y - y0) / (9 * scale)
                layer.px[y][x] = bands[min(len(bands) - 1, max(0, int(t * len(bands))))]
    shadow = Canvas(W, H, None)
    for y in range(H):
        for x in range(W):
            if layer.px[y][x] is not None:
                for d in (1, 2, 3):
                    shadow.put(x + d, y + d, RED)
    cv.stamp(shadow, 0, 0)
    cv.stamp(layer, 0, 0)
    for y in range(H):
        for x in range(W):
            if layer.px[y][x] is None and shadow.px[y][x] is None:
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    v = layer.get(x + dx, y + dy)
                    if v is not None:
                        cv.px[y][x] = BLUE
                        break
    cv.hline(x0, x0 + FONT.width(text, scale, 8), y0 + 30 + 3, YELLOW)
    cv.hline(x0 + 2, x0 + FONT.width(text, scale, 8) + 2, y0 + 31 + 3, BROWN)
    sub = "licensed to censor"
    FONT.text(cv, (W - FONT.width(sub, 1, 8)) // 2 + 1, y0 + 38 + 1, sub, DGREY, advance=8)
    FONT.text(cv, (W - FONT.width(sub, 1, 8)) // 2, y0 + 38, sub, YELLOW, advance=8)
    return cv


# --- 10: opening / closing card ----------------------------------------------------
def pic_opening():
    cv = new(BLACK)
    cv.vgradient(0, 90, [BLACK, BLACK, BLUE, BLUE])
    rng = Rng(21)
    stars(cv, rng, 40, 70)
    moon(cv, 96, 44, 26, WHITE, LGREY)
    # rooftop with an aerial; the agent stands at the edge against the moon
    cv.poly([(0, 86), (112, 86), (112, 119), (0, 119)], BLACK)
    cv.rect(112, 92, 159, 119, BLACK)
    cv.vline(24, 40, 86, DGREY)
    for y, w in ((46, 8), (54, 12), (62, 16)):
        cv.hline(24 - w // 2, 24 + w // 2, y, DGREY)
    cv.rect(40, 76, 52, 86, DGREY)
    cv.rect(40, 74, 52, 75, LGREY)
    draw_man(cv, 96, 87, 44, "stand", BLACK)
    cv.rect(0, 100, 159, 119, BLACK)
    centre_text(cv, 104, "a Keyhole game", DGREY)
    return cv


# --- 11: city at night ---------------------------------------------------------------
def pic_city():
    cv = new(BLACK)
    night_city(cv, Rng(3), horizon=96)
    # searchlights
    for bx, tx in ((30, 10), (120, 150)):
        for k in range(40):
            t = k / 40
            x = bx + (tx - bx) * t
            y = 96 - 70 * t
            if k % 2 == 0:
                cv.put(x, y, LBLUE)
    cv.rect(0, 108, 159, 119, BLACK)
    for x in range(0, 160, 6):
        cv.hline(x, x + 2, 113, YELLOW)
    return cv


# --- 12: credits backdrop ---------------------------------------------------------------
def pic_credits():
    cv = new(BLACK)
    cv.vgradient(80, 119, [BLACK, BLACK, BLUE])
    rng = Rng(12)
    stars(cv, rng, 30, 100, colours=(DGREY, DGREY, BLUE))
    skyline(cv, rng, 119, 4, 14, BLACK, lit=(BLUE,), p=0.1, wmin=8, wmax=16, roofs=False)
    return cv


# --- 13: dramatic action still -----------------------------------------------------------
def pic_action():
    cv = new(RED)
    cv.vgradient(0, 119, [RED, LRED, YELLOW, LRED, RED])
    cx, cy = 70, 60
    rng = Rng(13)
    for k in range(60):
        y = rng.int(0, 119)
        x = rng.int(-20, 150)
        cv.hline(x, x + rng.int(10, 40), y, [YELLOW, WHITE, RED][k % 3])
    draw_man(cv, cx, 92, 70, "leap", BLACK)
    cv.rect(0, 104, 159, 119, BLACK)
    cv.poly([(0, 104), (60, 98), (160, 108), (160, 119), (0, 119)], BLACK)
    return cv


# --- 14, 15: the chief on the video link --------------------------------------------------
# The caption of a message starts at row 58 and rises a row every 12 frames while the
# speech plays, so its first line passes rows 46-70: the face sits above it, mouth and
# chin by row 49, and the caption runs over the dark suit.
def pic_chief(open_mouth):
    cv = new(BLACK)
    cv.rect(0, 0, 159, 119, DGREY)
    cv.rect(6, 4, 153, 115, BLACK)
    cv.rect(8, 6, 151, 113, BLUE)
    for y in range(6, 114, 2):
        cv.hline(8, 151, y, BLACK)
    cx = 80
    # shoulders and suit, from just under the chin to the bottom of the screen
    # a black jacket (the caption's white reads best on it) edged in grey
    cv.poly([(12, 113), (20, 74), (46, 57), (114, 57), (140, 74), (148, 113)], DGREY)
    cv.poly([(15, 113), (22, 75), (47, 59), (113, 59), (138, 75), (145, 113)], BLACK)
    # the open jacket shows a shirt and tie in a V under the chin
    cv.poly([(64, 54), (96, 54), (80, 88)], LBLUE)
    cv.line(64, 54, 80, 89, BLACK)
    cv.line(96, 54, 80, 89, BLACK)
    cv.poly([(77, 56), (83, 56), (83, 78), (80, 84), (77, 78)], RED)
    z = Zoom(cv, (cx, 52), (cx, 25), 0.9, (8, 6, 151, 113))
    z.rect(72, 80, 88, 84, CYAN)   # neck
    # face
    z.disc(cx, 52, 24, 30, CYAN)
    z.disc(cx + 9, 46, 9, 13, LCYAN)
    z.disc(cx + 5, 56, 12, 16, CYAN)
    z.disc(cx - 25, 54, 4, 7, CYAN)
    z.disc(cx + 25, 54, 4, 7, CYAN)
    # hair: grey, receding
    z.poly([(56, 40), (60, 24), (80, 18), (100, 24), (104, 40), (98, 30), (80, 27), (62, 30)], LGREY)
    z.rect(55, 34, 58, 52, LGREY)
    z.rect(102, 34, 105, 52, LGREY)
    # brows, glasses, nose
    z.rect(62, 40, 74, 41, BLUE)
    z.rect(86, 40, 98, 41, BLUE)
    z.frame(61, 44, 75, 52, BLACK)
    z.frame(85, 44, 99, 52, BLACK)
    z.hline(75, 85, 46, BLACK)
    z.rect(66, 47, 69, 49, BLUE)
    z.rect(90, 47, 93, 49, BLUE)
    z.put(72, 45, WHITE)
    z.put(96, 45, WHITE)
    z.poly([(79, 52), (83, 60), (77, 62)], CYAN)
    # moustache and mouth
    z.rect(70, 64, 90, 66, LGREY)
    if open_mouth:
        z.disc(80, 72, 9, 5, BLACK)
        z.rect(74, 68, 86, 68, WHITE)
        z.disc(80, 73, 4, 1.5, RED)
    else:
        z.hline(72, 88, 70, BLUE)
        z.hline(74, 86, 71, BLACK)
    cv.rect(112, 10, 147, 18, BLACK)
    FONT.text(cv, 113, 9, "LIVE", LRED)
    cv.disc(108, 14, 2, 2, LRED)
    return cv


# --- 16: the second speaker ------------------------------------------------------------------
# Placed like the chief: face and mouth above row 50, the caption over her dark jacket.
def pic_analyst():
    cv = new(BLACK)
    cv.rect(0, 0, 159, 119, DGREY)
    cv.rect(6, 4, 153, 115, BLACK)
    cv.rect(8, 6, 151, 113, GREEN)
    for y in range(7, 114, 2):
        cv.hline(8, 151, y, BLACK)
    cx = 84
    # background: racks of tapes
    for x in range(12, 148, 12):
        cv.rect(x, 10, x + 8, 60, BLACK)
        for y in range(12, 58, 6):
            cv.rect(x + 2, y, x + 6, y + 3, GREEN)
    # a black jacket edged in green, a green collar in a V under the chin
    cv.poly([(14, 113), (22, 76), (50, 58), (118, 58), (146, 76), (154, 113)], GREEN)
    cv.poly([(17, 113), (24, 77), (51, 60), (117, 60), (144, 77), (151, 113)], BLACK)
    cv.poly([(70, 56), (98, 56), (84, 78)], GREEN)
    z = Zoom(cv, (cx, 54), (cx, 29), 0.9, (8, 6, 151, 113))
    z.rect(78, 80, 90, 84, LGREEN)   # neck
    # hair (a dark bob) behind the face
    z.disc(cx, 50, 28, 32, BLACK)
    z.rect(56, 50, 112, 76, BLACK)
    z.disc(cx, 54, 21, 27, GREEN)
    z.disc(cx + 7, 50, 8, 12, LGREEN)
    z.disc(cx + 3, 58, 11, 14, GREEN)
    z.poly([(62, 42), (70, 24), (96, 22), (108, 42), (100, 32), (74, 30)], BLACK)
    z.poly([(63, 30), (100, 26), (105, 36), (70, 38)], BLACK)
    # eyes, nose, mouth
    z.rect(68, 48, 76, 51, WHITE)
    z.rect(92, 48, 100, 51, WHITE)
    z.rect(71, 48, 74, 51, BLACK)
    z.rect(95, 48, 98, 51, BLACK)
    z.hline(66, 77, 45, BLACK)
    z.hline(91, 102, 45, BLACK)
    z.line(84, 54, 82, 62, BLACK)
    z.hline(82, 86, 63, BLACK)
    z.rect(76, 69, 92, 71, RED)
    z.hline(78, 90, 69, LRED)
    # headset with microphone
    for k in range(0, 181):
        a = math.radians(180 + k)
        z.put(cx + 26 * math.cos(a), 52 + 32 * math.sin(a), LGREY)
        z.put(cx + 26 * math.cos(a), 51 + 32 * math.sin(a), LGREY)
    z.rect(52, 46, 58, 60, DGREY)
    z.line(56, 60, 70, 72, LGREY)
    z.rect(70, 71, 73, 73, DGREY)
    cv.rect(126, 9, 147, 19, BLACK)
    FONT.text(cv, 128, 10, "HQ", LGREEN)
    return cv


# --- 17: the copy factory gate -----------------------------------------------------------------
def pic_factory():
    cv = new(DGREY)
    cv.vgradient(0, 70, [DGREY, LGREY, LGREY, BROWN])
    rng = Rng(17)
    for x, w, h in ((20, 8, 50), (44, 7, 60), (120, 9, 56)):
        cv.rect(x, 70 - h, x + w, 70, RED)
        cv.rect(x - 1, 70 - h, x + w + 1, 70 - h + 2, DGREY)
        for k in range(6):
            cv.disc(x + w / 2 + k * 5, 70 - h - 6 - k * 6, 4 + k, 3 + k * 0.7, LGREY if k % 2 else DGREY)
    cv.rect(0, 50, 159, 90, RED)
    for y in range(50, 90, 3):
        for x in range((y // 3 % 2) * 3, 160, 6):
            cv.put(x, y, BROWN)
        cv.hline(0, 159, y + 2, BROWN) if y % 9 == 2 else None
    cv.poly([(0, 50), (40, 36), (80, 50)], DGREY)
    cv.poly([(80, 50), (120, 36), (160, 50)], DGREY)
    for x in range(8, 152, 16):
        cv.rect(x, 56, x + 8, 64, YELLOW if rng.chance(0.6) else BLACK)
        cv.vline(x + 4, 56, 64, DGREY)
    # the gate
    cv.rect(44, 66, 116, 119, BLACK)
    cv.rect(40, 62, 47, 119, LGREY)
    cv.rect(113, 62, 120, 119, LGREY)
    for x in range(50, 112, 5):
        cv.vline(x, 70, 119, DGREY)
        cv.put(x, 69, LGREY)
    cv.hline(48, 112, 80, DGREY)
    cv.hline(48, 112, 100, DGREY)
    cv.rect(50, 28, 110, 44, YELLOW)
    cv.rect(52, 30, 108, 42, BLACK)
    centre_text(cv, 31, "COPY", YELLOW)
    cv.rect(0, 112, 159, 119, DGREY)
    cv.stamp(figure(sprites.LOOKS[8], frame=1, k=2), 118, 87)
    cv.disc(44, 62, 2, 2, LRED)
    cv.disc(116, 62, 2, 2, LRED)
    return cv


# --- 18: the mine entrance -----------------------------------------------------------------------
def pic_mine():
    cv = new(BLACK)
    cv.vgradient(0, 50, [BLACK, BLUE, DGREY])
    rng = Rng(18)
    stars(cv, rng, 20, 30)
    cv.poly([(0, 36), (30, 20), (60, 28), (100, 12), (140, 26), (160, 22), (160, 119), (0, 119)], BROWN)
    for _ in range(120):
        x, y = rng.int(0, 159), rng.int(24, 119)
        if cv.get(x, y) == BROWN:
            cv.rect(x, y, x + rng.int(1, 4), y + rng.int(0, 1), [RED, DGREY, BLACK][rng.int(0, 2)])
    # the tunnel mouth with its timber frame
    cv.poly([(48, 119), (52, 50), (108, 50), (112, 119)], BLACK)
    cv.rect(46, 46, 114, 52, BROWN)
    cv.hline(46, 114, 46, YELLOW)
    cv.rect(46, 52, 52, 119, BROWN)
    cv.rect(108, 52, 114, 119, BROWN)
    cv.vline(49, 52, 119, RED)
    cv.vline(111, 52, 119, RED)
    cv.rect(60, 30, 100, 42, BROWN)
    cv.rect(62, 32, 98, 40, BLACK)
    centre_text(cv, 31, "MINE", YELLOW, advance=8)
    # rails into the dark
    for k in range(8):
        y = 119 - k * k * 1.0
        cv.hline(70 - (8 - k) * 2, 90 + (8 - k) * 2, int(y), BROWN)
    cv.line(60, 119, 76, 64, LGREY)
    cv.line(100, 119, 84, 64, LGREY)
    # a lantern and a cart
    cv.vline(120, 40, 60, BLACK)
    cv.hline(116, 124, 40, BLACK)
    cv.disc(117, 46, 3, 4, YELLOW)
    cv.put(117, 46, WHITE)
    cv.poly([(16, 96), (42, 96), (38, 110), (20, 110)], DGREY)
    cv.rect(18, 92, 40, 96, LGREY)
    for x in range(20, 38, 5):
        cv.rect(x, 90, x + 3, 93, DGREY)
    cv.disc(23, 111, 3, 3, BLACK)
    cv.disc(36, 111, 3, 3, BLACK)
    return cv


# --- 19: the ruined outpost -------------------------------------------------------------------------
def pic_outpost():
    cv = new(LGREY)
    cv.vgradient(0, 80, [DGREY, DGREY, LGREY, LGREY, BROWN])
    rng = Rng(19)
    cv.disc(140, 64, 10, 10, LRED)
    cv.disc(140, 64, 7, 7, YELLOW)
    cv.rect(0, 80, 159, 119, DGREY)
    cv.dither(0, 80, 159, 119, DGREY, BROWN, 0.2)
    # broken concrete walls
    cv.poly([(10, 90), (10, 50), (22, 44), (30, 54), (40, 40), (56, 52), (70, 46), (76, 90)], LGREY)
    cv.poly([(14, 90), (14, 56), (22, 50), (30, 60), (40, 46), (54, 58), (70, 52), (72, 90)], DGREY)
    cv.rect(26, 64, 38, 76, BLACK)
    cv.rect(48, 62, 58, 70, BLACK)
    for _ in range(30):
        x, y = rng.int(14, 70), rng.int(56, 88)
        if cv.get(x, y) == DGREY:
            cv.put(x, y, BLACK)
    cv.poly([(96, 90), (98, 60), (108, 58), (112, 66), (122, 62), (124, 90)], DGREY)
    cv.rect(104, 70, 112, 76, BLACK)
    # fence posts with barbed wire
    for x in range(0, 160, 20):
        lean = rng.int(-2, 2)
        cv.line(x + 4, 108, x + 4 + lean, 84, BLACK)
    for y in (88, 95, 102):
        for x in range(0, 160):
            yy = y + int(2 * math.sin(x / 6.0))
            cv.put(x, yy, BLACK)
            if x % 5 == 0:
                cv.put(x, yy - 1, BLACK)
                cv.put(x, yy + 1, BLACK)
    # warning sign
    cv.rect(132, 92, 150, 104, YELLOW)
    cv.frame(132, 92, 150, 104, BLACK)
    cv.poly([(141, 94), (146, 102), (136, 102)], RED)
    cv.vline(141, 104, 114, BLACK)
    cv.rect(0, 112, 159, 119, BLACK)
    return cv


# --- 20: the pirates' tower at night ------------------------------------------------------------------
def pic_tower():
    cv = new(BLACK)
    cv.vgradient(0, 119, [BLACK, BLUE, MAGENTA])
    rng = Rng(20)
    stars(cv, rng, 50, 80)
    moon(cv, 28, 22, 10)
    skyline(cv, rng, 119, 20, 50, BLACK, lit=(BLUE, LBLUE), p=0.2)
    # the tower
    cv.poly([(60, 119), (64, 26), (96, 26), (100, 119)], DGREY)
    cv.poly([(64, 26), (80, 12), (96, 26)], LGREY)
    for y in range(30, 119, 4):
        for x in range(66, 96, 4):
            lit = rng.chance(0.35)
            cv.rect(x, y, x + 2, y + 2, CYAN if lit else BLUE)
            if lit and rng.chance(0.3):
                cv.rect(x, y, x + 2, y + 2, LCYAN)
    cv.vline(80, 0, 12, LGREY)
    # the pirate flag
    cv.rect(81, 1, 95, 9, BLACK)
    cv.disc(88, 4, 2, 2, WHITE)
    cv.rect(87, 6, 89, 6, WHITE)
    cv.line(84, 8, 92, 3, WHITE)
    cv.line(84, 3, 92, 8, WHITE)
    cv.disc(88, 4, 2, 2, WHITE)
    cv.put(87, 4, BLACK)
    cv.put(89, 4, BLACK)
    # a lightning bolt and antenna lights
    cv.line(130, 0, 124, 18, WHITE)
    cv.line(124, 18, 132, 24, WHITE)
    cv.line(132, 24, 120, 50, LCYAN)
    cv.put(80, 12, LRED)
    return cv


# --- 21: the bright park -------------------------------------------------------------------------------
def pic_park():
    cv = new(LBLUE)
    cv.vgradient(0, 70, [LBLUE, LBLUE, LCYAN, WHITE])
    cv.disc(130, 20, 11, 11, YELLOW)
    cv.disc(130, 20, 8, 8, WHITE)
    for x, y in ((30, 18), (60, 26)):
        cv.disc(x, y, 10, 4, WHITE)
        cv.disc(x + 8, y - 2, 7, 4, WHITE)
    cv.rect(0, 66, 159, 119, LGREEN)
    cv.dither(0, 66, 159, 119, LGREEN, GREEN, lambda y: (y - 66) / 80)
    # hedges along the back, trimmed square
    for x in range(0, 160, 22):
        cv.rect(x, 58, x + 18, 68, GREEN)
        cv.hline(x, x + 18, 58, LGREEN)
    # the path
    cv.poly([(70, 68), (90, 68), (150, 119), (10, 119)], LGREY)
    cv.poly([(76, 68), (84, 68), (110, 119), (50, 119)], WHITE)
    # trees
    for x, y, r in ((18, 56, 14), (142, 52, 16)):
        cv.rect(x - 2, y, x + 2, y + 30, BROWN)
        cv.disc(x, y - 6, r, r, GREEN)
        cv.disc(x - 4, y - 10, r * 0.6, r * 0.6, LGREEN)
    # a bench
    cv.rect(108, 84, 134, 86, BROWN)
    cv.rect(108, 78, 134, 80, BROWN)
    cv.vline(110, 86, 94, BLACK)
    cv.vline(132, 86, 94, BLACK)
    # a tidy citizen
    citizen = dict(skin=BROWN, hair=BLACK, shirt=LGREY, pants=DGREY, shoes=BLACK, hat="cap",
                   hatc=DGREY)
    cv.stamp(figure(citizen, frame=0, k=2), 36, 74)
    return cv


# --- 22: the ending: the world made "better" -------------------------------------------------------------
def pic_ending():
    cv = new(LGREY)
    cv.vgradient(0, 60, [DGREY, LGREY])
    # the smiling face in the sky
    cv.disc(80, 28, 20, 20, YELLOW)
    cv.disc(72, 22, 2, 4, BLACK)
    cv.disc(88, 22, 2, 4, BLACK)
    for x in range(68, 93):
        y = 32 + int(6 * math.sin((x - 68) / 24 * math.pi))
        cv.put(x, y, BLACK)
        cv.put(x, y + 1, BLACK)
    # rows of identical grey blocks
    for row, (base, h, c) in enumerate(((70, 18, DGREY), (84, 16, LGREY), (98, 14, DGREY))):
        for x in range(-4 + row * 6, 160, 20):
            cv.rect(x, base - h, x + 15, base, c)
            for wy in range(base - h + 3, base - 2, 4):
                for wx in range(x + 2, x + 14, 4):
                    cv.rect(wx, wy, wx + 1, wy + 1, BLACK if c == LGREY else LGREY)
    cv.rect(0, 99, 159, 119, DGREY)
    cv.hline(0, 159, 99, LGREY)
    citizen = dict(skin=LGREY, hair=DGREY, shirt=DGREY, pants=DGREY, shoes=BLACK, hat="cap",
                   hatc=BLACK, eye=BLACK)
    for x in range(12, 160, 20):
        draw_man(cv, x, 110, 30, "stand", BLACK, shirt=WHITE, skin=LGREY)
    return cv


# --- 23, 24: defeat -------------------------------------------------------------------------------------
def pic_defeat(with_title):
    cv = new(BLACK)
    cv.vgradient(0, 80, [BLACK, BLUE, BLACK])
    rng = Rng(23)
    # street lamp and its cone of light
    cv.rect(118, 20, 120, 100, DGREY)
    cv.rect(104, 18, 122, 21, DGREY)
    cv.rect(104, 22, 110, 24, YELLOW if with_title else BROWN)
    for y in range(25, 100):
        half = (y - 25) * 0.55
        for x in range(int(107 - half), int(107 + half)):
            if (x + y) % 3 == 0 and with_title:
                cv.put(x, y, BROWN)
    cv.rect(0, 100, 159, 119, DGREY)
    cv.hline(0, 159, 100, LGREY)
    for x in range(4, 160, 18):
        cv.hline(x, x + 8, 110, LGREY)
    # the agent lies on the wet street
    body = scaled(figures.corpse(dict(sprites.AGENT)), 3)
    outline(body, BLACK)
    cv.stamp(body, 56, 100 - 48 + 1)
    cv.rect(60, 100, 104, 101, BLUE)
    # rain
    for _ in range(160):
        x, y = rng.int(0, 159), rng.int(0, 115)
        cv.line(x, y, x - 1, y + 3, BLUE if y < 100 else LBLUE)
    if with_title:
        centre_text(cv, 20, "MISSION", LRED, shadow=BLACK)
        centre_text(cv, 36, "FAILED", LRED, scale=2, advance=9, shadow=RED)
    else:
        centre_text(cv, 30, "agent down", LGREY, shadow=BLACK)
    return cv


def pictures(font):
    global FONT
    FONT = font
    return [pic_studio(), pic_logo(), pic_menu(), pic_options(), pic_briefing(), pic_photo(),
            pic_flash(), pic_communicator(), pic_triumph(), pic_title(), pic_opening(), pic_city(),
            pic_credits(), pic_action(), pic_chief(False), pic_chief(True), pic_analyst(),
            pic_factory(), pic_mine(), pic_outpost(), pic_tower(), pic_park(), pic_ending(),
            pic_defeat(False), pic_defeat(True)]
