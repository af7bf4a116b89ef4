"""Parametric actor figures: a small jointed rig drawn into 16x16 cells.

Frames face right. Offsets 0-3 stand, 4-7 walk, 7-11 strike (11 = impact),
12 hurt, 13-14 falling, 15 lying dead. Feet stand on cell row 15.
"""
import math
from canvas import Canvas, outline
from canvas import (BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGREY, DGREY, LBLUE,
                    LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE)

SHADE = {BLACK: BLACK, BLUE: BLACK, GREEN: BLACK, CYAN: BLUE, RED: BLACK, MAGENTA: BLUE,
         BROWN: RED, LGREY: DGREY, DGREY: BLACK, LBLUE: BLUE, LGREEN: GREEN, LCYAN: CYAN,
         LRED: RED, LMAGENTA: MAGENTA, YELLOW: BROWN, WHITE: LGREY}


def _pt(x, y, length, angle):
    a = math.radians(angle)
    return x + length * math.sin(a), y + length * math.cos(a)


def _seg(cv, p, q, c, w=1):
    steps = int(max(abs(q[0] - p[0]), abs(q[1] - p[1])) * 4) + 1
    for i in range(steps + 1):
        t = i / steps
        x = p[0] + (q[0] - p[0]) * t
        y = p[1] + (q[1] - p[1]) * t
        for k in range(w):
            cv.put(math.floor(x) + k, math.floor(y), c)


def standing_rig(look, pose):
    """Draws an upright figure; returns a 16x16 layer (None = clear)."""
    H = look.get("H", 14)
    W = look.get("W", 4)
    cv = Canvas(16, 24, None)  # taller scratch, cut to 16 rows at the end
    base = 20                  # scratch row of the feet
    headLen = 4 if H >= 13 else 3
    legLen = round(H * 0.43)
    torsoLen = H - headLen - legLen
    cx = 8
    bob = pose.get("bob", 0)
    lean = pose.get("lean", 0)
    hipY = base + 1 - legLen + bob * 0
    topTorso = hipY - torsoLen + bob
    headTop = topTorso - headLen
    skin, shirt, pants = look["skin"], look["shirt"], look["pants"]
    sleeve = look.get("sleeve", shirt)
    shoes = look.get("shoes", BLACK)

    def shear(y):
        return round(lean * (hipY - y) / max(1, torsoLen))

    L1 = legLen / 2.0
    L2 = legLen - 1 - L1 + 0.5
    legs = pose.get("legs", ((0, 0), (0, 0)))
    ankles = []
    for side, (ta, sa) in enumerate(legs):
        hx = cx - 2 + side * 2 + (0 if W <= 4 else (side * (W - 4)) - (W - 4) // 2)
        hip = (hx + 0.5, hipY + 0.2)
        knee = _pt(hip[0], hip[1], L1, ta)
        ankle = _pt(knee[0], knee[1], L2, sa)
        ankles.append((hip, knee, ankle))
    low = max(a[2][1] for a in ankles)
    drop = base + 0.9 - low  # keep the lowest foot on the ground row

    arms = pose.get("arms", ((0, 10), (0, 10)))
    La = torsoLen * 0.55 + 0.3
    Lf = torsoLen * 0.55 + 0.3
    shoulders = []
    for side in (0, 1):
        sx = cx - 0.5 + shear(topTorso + 1) + (0.9 if side else -0.4) + (W - 4) * (0.5 if side else -0.5)
        sy = topTorso + 1.0
        ua, fa = arms[side]
        elbow = _pt(sx, sy, La, ua)
        hand = _pt(elbow[0], elbow[1], Lf, fa)
        shoulders.append(((sx, sy), elbow, hand, fa))

    def draw_arm(side, colour):
        (s, e, h, fa) = shoulders[side]
        if side == 1 and look.get("arm_line", True):
            # a dark edge behind the front arm keeps it apart from the body
            # (the arm's first pixel row stays free so the shoulder joins)
            _seg(cv, (s[0] - 1, s[1] + 1), (e[0] - 1, e[1]), BLACK)
            _seg(cv, (e[0] - 1, e[1]), (h[0] - 1, h[1] - 0.5), BLACK)
        _seg(cv, s, e, colour)
        _seg(cv, e, h, colour)
        cv.put(math.floor(h[0]), math.floor(h[1]), look.get("glove", skin))
        # a pose may hand an item over or put it away (None) for one frame
        if side == 1:
            item = pose["item"] if "item" in pose else look.get("item")
        else:
            item = pose["item2"] if "item2" in pose else look.get("item2")
        if item:
            draw_item(cv, item, h, fa, dict(look, **pose.get("item_look", {})))

    def draw_leg(side, colour, shoe):
        hip, knee, ankle = ankles[side]
        hip = (hip[0], hip[1])
        k = (knee[0], knee[1] + drop * 0.5)
        a = (ankle[0], ankle[1] + drop)
        _seg(cv, (hip[0], hip[1]), k, colour, 2)
        _seg(cv, k, a, colour, 2)
        ay = math.floor(a[1])
        ax = math.floor(a[0])
        cv.put(ax, ay, shoe)
        cv.put(ax + 1, ay, shoe)
        cv.put(ax + 2, ay, shoe)

    # back limbs first, in shade, so the body covers them
    draw_arm(0, SHADE.get(sleeve, sleeve) if look.get("shade_back", True) else sleeve)
    draw_leg(0, SHADE.get(pants, pants) if look.get("shade_back", True) else pants, shoes)
    # torso
    left = cx - W // 2
    for y in range(topTorso, hipY):
        o = shear(y)
        for x in range(W):
            cv.put(left + x + o, y, shirt)
    o = shear(topTorso)
    if look.get("collar") is not None:
        cv.put(left + W - 1 + o, topTorso, look["collar"])
    if look.get("tie") is not None:
        cv.put(left + W - 1 + shear(topTorso + 1), topTorso + 1, look["tie"])
        cv.put(left + W - 1 + shear(topTorso + 2), topTorso + 2, look["tie"])
    if look.get("belt") is not None:
        o = shear(hipY - 1)
        for x in range(W):
            cv.put(left + x + o, hipY - 1, look["belt"])
    if look.get("chest") is not None:
        for (dx, dy) in look.get("chest_px", [(1, 1), (2, 1)]):
            cv.put(left + dx + shear(topTorso + dy), topTorso + dy, look["chest"])
    for x in range(W):
        cv.put(left + x, hipY, pants)
    draw_leg(1, pants, shoes)
    # head
    hl = lean + pose.get("head", 0)
    hx0 = cx - 1 + hl
    for y in range(headTop, topTorso):
        for x in range(3):
            cv.put(hx0 + x, y, skin)
    hair = look.get("hair", BLACK)
    cv.put(hx0, headTop, hair)
    cv.put(hx0 + 1, headTop, hair)
    cv.put(hx0 + 2, headTop, hair)
    cv.put(hx0, headTop + 1, hair)
    if headLen >= 4:
        cv.put(hx0, headTop + 2, hair if look.get("long_hair") else skin)
    if look.get("eye") is not None:
        cv.put(hx0 + 2, headTop + 1, look["eye"])
    if look.get("beard") is not None:
        for x in range(3):
            cv.put(hx0 + x, topTorso - 1, look["beard"])
        cv.put(hx0 + 1, topTorso - 2, look["beard"])
    if look.get("patch") is not None:
        cv.put(hx0 + 2, headTop + 1, look["patch"])
        cv.put(hx0 + 1, headTop + 1, look["patch"])
    if pose.get("mouth"):
        cv.put(hx0 + 2, headTop + headLen - 1, BLACK)
    if pose.get("smile"):
        cv.put(hx0 + 2, headTop + headLen - 1, look.get("smilec", RED))
    draw_hat(cv, look, hx0, headTop - pose.get("hat_lift", 0))
    draw_arm(1, sleeve)
    out = Canvas(16, 16, None)
    for y in range(16):
        for x in range(16):
            out.px[y][x] = cv.px[y + base - 15][x]
    return out


def draw_hat(cv, look, hx0, top):
    hat = look.get("hat")
    c = look.get("hatc", BLACK)
    c2 = look.get("hatc2", c)
    if hat == "cap":
        for x in range(-0, 3):
            cv.put(hx0 + x, top - 1, c)
        for x in range(0, 4):
            cv.put(hx0 + x, top, c)
        cv.put(hx0 + 4, top, c2)
    elif hat == "helmet":
        for x in range(0, 3):
            cv.put(hx0 + x, top - 1, c)
        for x in range(-1, 4):
            cv.put(hx0 + x, top, c)
        cv.put(hx0 - 1, top + 1, c)
        cv.put(hx0 + 2, top + 1, c2)   # visor
        cv.put(hx0 + 3, top + 1, c2)
    elif hat == "hard":
        for x in range(0, 3):
            cv.put(hx0 + x, top - 1, c)
        for x in range(-1, 5):
            cv.put(hx0 + x, top, c)
        if c2 != c:
            cv.put(hx0 + 3, top - 1, c2)  # lamp
    elif hat == "beret":
        for x in range(-1, 3):
            cv.put(hx0 + x, top - 1, c)
        for x in range(0, 3):
            cv.put(hx0 + x, top, c)
    elif hat == "band":
        for x in range(0, 3):
            cv.put(hx0 + x, top, c)
        cv.put(hx0 - 1, top + 1, c)
        cv.put(hx0 - 2, top + 2, c)
    elif hat == "tricorn":
        for x in range(-1, 5):
            cv.put(hx0 + x, top, c2)
        for x in range(-1, 4):
            cv.put(hx0 + x, top - 1, c)
        cv.put(hx0 + 1, top - 2, c)
        cv.put(hx0 + 2, top - 2, c)
    elif hat == "fedora":
        # crown with a dark band, brim sticking out both sides
        for x in range(0, 3):
            cv.put(hx0 + x, top - 1, c)
        for x in range(-1, 4):
            cv.put(hx0 + x, top, c2 if 0 <= x <= 2 else c)
    elif hat == "peak":
        # a peaked cap with a badge, the peak forward
        for x in range(0, 3):
            cv.put(hx0 + x, top - 1, c)
        cv.put(hx0 + 2, top - 1, look.get("badge", YELLOW))
        for x in range(0, 3):
            cv.put(hx0 + x, top, c)
        cv.put(hx0 + 3, top, c2)
    elif hat == "bald":
        cv.put(hx0 + 1, top, look["skin"])
        cv.put(hx0 + 2, top, look["skin"])


def draw_item(cv, item, hand, angle, look):
    hx, hy = math.floor(hand[0]), math.floor(hand[1])
    if item == "pistol":
        # barrel along the forearm, grip under the hand
        d = _pt(0, 0, 1, angle)
        for k in range(1, 4):
            cv.put(math.floor(hand[0] + d[0] * k + 0.5), math.floor(hand[1] + d[1] * k + 0.5), DGREY)
        cv.put(hx, hy + 1, DGREY)
    elif item == "rifle":
        d = _pt(0, 0, 1, angle)
        for k in range(-2, 6):
            cv.put(math.floor(hand[0] + d[0] * k + 0.5), math.floor(hand[1] + d[1] * k + 0.5),
                   LGREY if k > 3 else DGREY)
        cv.put(math.floor(hand[0] + d[0] * 2 + 0.5), math.floor(hand[1] + d[1] * 2 + 0.5) + 1, DGREY)
        cv.put(math.floor(hand[0] + d[0] * 1 + 0.5), math.floor(hand[1] + d[1] * 1 + 0.5) + 1, DGREY)
    elif item == "heavygun":
        d = _pt(0, 0, 1, angle)
        for k in range(-2, 7):
            for w in (0, 1):
                cv.put(math.floor(hand[0] + d[0] * k + 0.5), math.floor(hand[1] + d[1] * k + 0.5) - w,
                       LGREY if (k > 4 or w) else DGREY)
    elif item == "pick":
        # the handle continues the forearm; the head crosses its end
        d = _pt(0, 0, 1, angle)
        end = None
        for k in range(1, 6):
            end = (hand[0] + d[0] * k, hand[1] + d[1] * k)
            cv.put(math.floor(end[0] + 0.5), math.floor(end[1] + 0.5), BROWN)
        px, py = -d[1], d[0]
        for k in (-2, -1, 1, 2):
            cv.put(math.floor(end[0] + px * k + 0.5), math.floor(end[1] + py * k + 0.5), LGREY)
    elif item == "paper":
        # a folded newspaper hanging from the hand
        for y in range(hy, hy + 3):
            cv.put(hx, y, WHITE)
            cv.put(hx + 1, y, LGREY)
        cv.put(hx, hy, look.get("glove", look["skin"]))
    elif item == "paper_roll":
        # a rolled newspaper carried under the arm, pointing back and down
        for k in range(4):
            cv.put(hx - 1 + k, hy - 3 + k, WHITE if k % 3 else LGREY)
    elif item == "paper_open":
        # an open newspaper held up in front: columns of grey print on white
        for y in range(hy - 2, hy + 2):
            for x in range(hx, hx + 3):
                cv.put(x, y, LGREY if (y - hy) % 2 == 0 and x > hx else WHITE)
        cv.put(hx, hy - 2, LGREY)
    elif item == "balloon":
        # a balloon on a string; balloon_dx / balloon_dy let it drift
        bx = hx - 3 + look.get("balloon_dx", 0)
        by = hy - 9 + look.get("balloon_dy", 0)
        # a string in the outline's colour takes no outline, so it stays one pixel thin
        _seg(cv, (hx + 0.5, hy - 0.5), (bx + 1.5, by + 4.5), look.get("string", BLACK))
        c = look.get("balloonc", LRED)
        for y, (a, b) in zip(range(by, by + 4), [(1, 2), (0, 3), (0, 3), (1, 2)]):
            for x in range(a, b + 1):
                cv.put(bx + x, y, c)
        cv.put(bx + 1, by + 1, WHITE)
        cv.put(bx + 2, by + 4, SHADE.get(c, c))
    elif item == "cutlass":
        d = _pt(0, 0, 1, angle)
        cv.put(hx, hy, YELLOW)
        for k in range(1, 6):
            cv.put(math.floor(hand[0] + d[0] * k + 0.5), math.floor(hand[1] + d[1] * k + 0.5),
                   WHITE if k < 5 else LGREY)


def rotate(layer, degrees, pivot=(8, 15.5)):
    """Nearest-neighbour rotation about the pivot into a 32x32 scratch layer
    (the cell sits at its centre); negative tips the figure backwards."""
    out = Canvas(32, 32, None)
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)
    px, py = pivot[0] + 8, pivot[1] + 8
    for y in range(32):
        for x in range(32):
            dx, dy = x + 0.5 - px, y + 0.5 - py
            sx = ca * dx + sa * dy + px - 8
            sy = -sa * dx + ca * dy + py - 8
            v = layer.get(math.floor(sx), math.floor(sy))
            if v is not None:
                out.px[y][x] = v
    return out


def settle(layer, centre=True):
    """Moves the drawn pixels of a layer of any size down onto cell row 15
    (and centres them on column 8 if asked, else keeps the feet column)."""
    pts = [(x, y) for y in range(layer.h) for x in range(layer.w) if layer.px[y][x] is not None]
    if not pts:
        return Canvas(16, 16, None)
    dy = 15 - max(p[1] for p in pts)
    if centre:
        xs = [p[0] for p in pts]
        dx = round(8 - (min(xs) + max(xs) + 1) / 2)
    else:
        dx = -(layer.w - 16) // 2
    out = Canvas(16, 16, None)
    for x, y in pts:
        out.put(x + dx, y + dy, layer.px[y][x])
    return out


def lying(look, frame_shift=0):
    """The figure laid flat on its back, head towards the left (fell backwards)."""
    pose = dict(legs=((0, 0), (0, 0)), arms=((-20, -20), (20, 30)))
    big = Canvas(40, 40, None)
    fig = standing_rig(look, pose)
    # exact quarter turn: (x, y) -> (y, 15 - x) puts the head at the left
    out = Canvas(16, 16, None)
    for y in range(16):
        for x in range(16):
            v = fig.px[y][x]
            if v is not None:
                nx, ny = y, 15 - (15 - x) + 0
                nx, ny = y, x
                out.put(nx, ny, v)
    return settle(out)


STRIKES = {
    # (back arm, front arm) per strike offset 7..11, plus lean
    "punch": [(((-30, 30), (-50, 60)), 0), (((-10, 40), (-60, 20)), -1), (((20, 60), (60, 95)), 1),
              (((30, 70), (85, 90)), 1), (((30, 80), (90, 90)), 2)],
    "slam": [(((30, 100), (40, 110)), 0), (((150, 170), (150, 180)), -1), (((170, 180), (170, 190)), -1),
             (((100, 110), (110, 120)), 1), (((70, 70), (75, 75)), 2)],
    "pick": [(((-10, 20), (10, 60)), 0), (((140, 180), (150, 200)), -1), (((160, 190), (170, 210)), -1),
             (((100, 120), (100, 110)), 1), (((60, 80), (60, 50)), 2)],
    "gun": [(((30, 80), (70, 90)), 0), (((30, 80), (85, 90)), 0), (((30, 80), (90, 90)), -1),
            (((30, 80), (90, 100)), -1), (((30, 80), (90, 90)), 0)],
    "sword": [(((-20, 20), (20, 70)), 0), (((0, 40), (140, 170)), -1), (((20, 60), (160, 200)), -1),
              (((40, 70), (100, 110)), 1), (((40, 70), (80, 60)), 2)],
}

KICK = [((0, 0), (30, 0), 0), ((0, 0), (60, 20), -1), ((-5, 0), (80, 60), -2), ((-10, 0), (90, 85), -2),
        ((-10, 0), (95, 95), -2)]


def actor_frames(look):
    """The 16 frames of one actor set as layers."""
    frames = []
    hold = look.get("hold", (0, 10))        # front arm at rest
    holdb = look.get("holdb", (0, 10))
    gun = look.get("item") in ("pistol", "rifle", "heavygun")
    if gun:
        hold = look.get("hold", (70, 90))
        holdb = look.get("holdb", (40, 80))
    # standing: a slow breath and a small arm sway
    for k in range(4):
        sway = [0, 4, 6, 4][k]
        bob = [0, 0, 1, 0][k] if look.get("breathe", True) else 0
        frames.append(standing_rig(look, dict(
            legs=((-4, -4), (4, 4)), bob=bob,
            arms=((holdb[0] - sway, holdb[1] - sway), (hold[0] + (0 if gun else sway), hold[1] + (0 if gun else sway))))))
    # walking: contact, passing, contact (other leg), passing
    stride = look.get("stride", 40)
    walk = [((-stride, -stride + 5), (stride, stride - 10)), ((-8, -30), (5, 5)),
            ((stride, stride - 10), (-stride, -stride + 5)), ((5, 5), (-8, -30))]
    for k in range(4):
        legs = walk[k]
        swing = [25, 0, -25, 0][k]
        if gun:
            arms = (holdb, hold)
        else:
            arms = ((holdb[0] + swing, holdb[1] + swing + 10), (hold[0] - swing, hold[1] - swing + 10))
        if k == 3 and not gun:
            # frame 7 doubles as the strike's first frame: front arm drawn back
            arms = ((20, 40), (-40, 40))
        frames.append(standing_rig(look, dict(legs=legs, arms=arms, bob=[0, 1, 0, 1][k] * 0,
                                              lean=look.get("walk_lean", 0))))
    # strike 8-11 (frame 7 above is its start)
    kind = look.get("strike", "punch")
    if kind == "kick":
        for k in range(1, 5):
            back, front, lean = KICK[k]
            frames.append(standing_rig(look, dict(legs=(back, front), lean=lean,
                                                  arms=((60, 100), (-40, 20)))))
    else:
        for k in range(1, 5):
            arms, lean = STRIKES[kind][k]
            frames.append(standing_rig(look, dict(arms=arms, lean=lean, legs=((-15, -15), (20, 10)),
                                                  mouth=(k == 4))))
    # hurt: thrown back, arms up
    hurt = standing_rig(look, dict(legs=((-10, -10), (15, 5)), lean=-2, head=-1,
                                   arms=((-150, -160), (-130, -170)), mouth=True))
    frames.append(hurt)
    fall = standing_rig(look, dict(legs=((10, -20), (30, 0)), lean=-1, arms=((-120, -150), (-100, -140))))
    frames.append(settle(rotate(fall, -30), centre=False))
    frames.append(settle(rotate(fall, -65)))
    frames.append(corpse(look))
    return frames


def corpse(look):
    fig = standing_rig(look, dict(legs=((-3, -3), (6, 8)), arms=((-10, -10), (160, 170))))
    out = Canvas(16, 16, None)
    # quarter turn backwards: the head ends up at the left, the feet at the right
    for y in range(16):
        for x in range(16):
            v = fig.px[y][x]
            if v is not None:
                out.put(y, 15 - x, v)
    return settle(out)


def crawl_frames(look):
    """The crawling agent: prone, head up, about 8 rows tall."""
    frames = []

    def prone(legs, arms, head_up=1, flat=False):
        cv = Canvas(16, 16, None)
        suit, skin = look["shirt"], look["skin"]
        pants = look["pants"]
        y0 = 12  # back line of the torso
        # legs trailing to the left: thighs from hip (5, 13) backwards
        for side, (kneeLift, footLift) in enumerate(legs):
            col = pants if side else SHADE.get(pants, pants)
            hip = (5.5, 13.5)
            knee = (2.5, 14.5 - kneeLift)
            foot = (0.5, 14.5 - footLift)
            _seg(cv, hip, knee, col, 1)
            _seg(cv, (hip[0], hip[1] - 1), (knee[0], knee[1] - 1), col, 1)
            _seg(cv, knee, foot, col, 1)
            cv.put(math.floor(foot[0]), math.floor(foot[1]) + 1, BLACK)
        # back arm reaching forward on the ground
        for side, reach in enumerate(arms):
            if side == 1:
                continue
            _seg(cv, (10.5, y0 + 0.5), (12.5 + reach, 14.5), SHADE.get(suit, suit))
            cv.put(13 + reach, 15, skin)
        # torso
        for x in range(5, 11):
            for y in range(y0, y0 + 3):
                cv.put(x, y, suit)
        cv.put(10, y0 + 2, look.get("collar", WHITE))
        hy = y0 - 2 - head_up + (2 if flat else 0)
        for x in range(10, 13):
            for y in range(hy, hy + 3):
                cv.put(x, y, skin)
        cv.put(10, hy, look.get("hair", BLACK))
        cv.put(11, hy, look.get("hair", BLACK))
        cv.put(12, hy, look.get("hair", BLACK))
        cv.put(10, hy + 1, look.get("hair", BLACK))
        cv.put(12, hy + 1, BLACK)
        cv.put(13, hy + 2, skin)
        reach = arms[1]
        _seg(cv, (9.5, y0 + 1.5), (11.5 + reach, 14.5), suit)
        cv.put(12 + reach, 15, skin)
        return settle(cv, centre=False)

    for k in range(4):
        frames.append(prone(((0, 0), (0, 0)), (0, 1), head_up=[1, 1, 0, 1][k]))
    moves = [(((2, 1), (0, 0)), (2, -1)), (((1, 0), (1, 0)), (1, 0)), (((0, 0), (2, 1)), (-1, 2)),
             (((1, 0), (1, 0)), (0, 1))]
    for legs, arms in moves:
        frames.append(prone(legs, arms))
    for k in range(4):  # strike frames are never used while crawling: keep moving
        legs, arms = moves[k]
        frames.append(prone(legs, arms))
    frames.append(prone(((1, 2), (2, 1)), (2, 2), head_up=2))
    frames.append(prone(((0, 0), (0, 0)), (1, 1), head_up=0))
    frames.append(prone(((0, 0), (0, 0)), (2, 2), flat=True))
    frames.append(prone(((0, 0), (0, 0)), (3, 3), flat=True))
    return frames


def flash(layer, body=WHITE, rim=YELLOW, spark=LRED):
    """The hurt frame: the figure as one bright silhouette with a rim of its own and
    sparks flying off its upper body, so a hit reads even half covered by the striker."""
    out = Canvas(16, 16, None)
    pts = [(x, y) for y in range(16) for x in range(16) if layer.px[y][x] is not None]
    for x, y in pts:
        out.px[y][x] = body
    outline(out, rim)
    # rays burst out of the chest in six directions, a pixel clear of the rim
    cx = sum(x for x, _ in pts) / len(pts)
    cy = sum(y for _, y in pts) / len(pts) - 2
    for ang in (-150, -90, -30, 30, 150, 90):
        dx, dy = math.cos(math.radians(ang)), math.sin(math.radians(ang))
        t, gap, drawn = 0.0, 0, 0
        while drawn < 2 and t < 16:
            t += 0.5
            x, y = math.floor(cx + dx * t + 0.5), math.floor(cy + dy * t + 0.5)
            if not (0 <= x < 16 and 0 <= y < 13):
                break
            if out.px[y][x] is not None and out.px[y][x] != spark:
                gap = 0
                continue
            gap += 1
            if gap >= 3 and out.px[y][x] is None:
                out.px[y][x] = spark
                drawn += 1
    return out


def finish(layer, key, line=BLACK):
    """An outline (black unless the look says otherwise), then the key colour everywhere
    not drawn."""
    outline(layer, line)
    out = Canvas(16, 16, key)
    for y in range(16):
        for x in range(16):
            if layer.px[y][x] is not None:
                out.px[y][x] = layer.px[y][x]
    out.px[0][0] = key
    return out
