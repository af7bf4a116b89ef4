"""Large figures for the pictures: a jointed man drawn with thick strokes.

Coordinates of a pose are in units of 1/100 of the standing height, x to the
right (the way he faces), y up from the feet.
"""
import math

POSES = {
    # shoulder/elbow/hand for back and front arm, hip/knee/foot for back and front leg
    "stand": dict(arms=(((-7, 76), (-10, 60), (-11, 45)), ((6, 76), (9, 60), (10, 45))),
                  legs=(((-4, 46), (-5, 24), (-6, 2)), ((4, 46), (5, 24), (6, 2))), lean=0),
    "aim": dict(arms=(((-7, 76), (-9, 60), (-8, 46)), ((6, 76), (22, 76), (38, 77))),
                legs=(((-4, 46), (-12, 24), (-18, 2)), ((4, 46), (10, 24), (14, 2))), lean=0,
                gun=True),
    "cheer": dict(arms=(((-7, 76), (-18, 90), (-22, 108)), ((6, 76), (17, 90), (21, 108))),
                  legs=(((-4, 46), (-9, 24), (-12, 2)), ((4, 46), (9, 24), (12, 2))), lean=0,
                  fist=True),
    "leap": dict(arms=(((-7, 76), (-22, 84), (-34, 92)), ((6, 76), (22, 78), (38, 80))),
                 legs=(((-4, 46), (-22, 36), (-40, 40)), ((4, 46), (24, 40), (22, 18))), lean=8,
                 gun=True),
}


def thick(cv, p, q, r, c):
    steps = int(max(abs(q[0] - p[0]), abs(q[1] - p[1])) * 2) + 1
    for i in range(steps + 1):
        t = i / steps
        cv.disc(p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, r, r, c)


def draw_man(cv, x, y, height, pose="stand", body=0, shirt=None, skin=None, tie=None,
             mirror=False):
    """Feet at (x, y), standing height in pixels; one colour unless details are given."""
    P = POSES[pose]
    s = height / 100.0
    sgn = -1 if mirror else 1
    lean = P["lean"]

    def at(px, py):
        return (x + sgn * (px + lean * (py - 46) / 46.0) * s, y - py * s)

    def limb(joints, r):
        pts = [at(*j) for j in joints]
        for a, b in zip(pts, pts[1:]):
            thick(cv, a, b, r, body)

    limb(P["legs"][0], 4.2 * s)
    limb(P["arms"][0], 3.2 * s)
    # jacket
    torso = [at(-10, 80), at(9, 80), at(11, 50), at(10, 42), at(-10, 42), at(-11, 50)]
    cv.poly(torso, body)
    limb(P["legs"][1], 4.2 * s)
    for leg in P["legs"]:
        fx, fy = at(*leg[2])
        cv.poly([(fx - 3 * s * sgn, fy - 2 * s), (fx + 8 * s * sgn, fy - 2 * s),
                 (fx + 8 * s * sgn, fy + 2 * s), (fx - 3 * s * sgn, fy + 2 * s)], body)
    # neck and head
    hx, hy = at(1, 90)
    cv.disc(*at(0, 82), 3.5 * s, 3 * s, body)
    cv.disc(hx, hy, 6.5 * s, 8 * s, body)
    if shirt is not None:
        cv.poly([at(3, 80), at(9, 80), at(6, 68)], shirt)
        if tie is not None:
            cv.poly([at(6, 79), at(8, 79), at(7, 66), at(6, 66)], tie)
    if skin is not None:
        cv.disc(hx + sgn * 1.5 * s, hy - 0.5 * s, 4.5 * s, 6 * s, skin)
    limb(P["arms"][1], 3.2 * s)
    hand = at(*P["arms"][1][2])
    if P.get("gun"):
        ex, ey = at(*P["arms"][1][1])
        dx, dy = hand[0] - ex, hand[1] - ey
        n = math.hypot(dx, dy) or 1
        dx, dy = dx / n, dy / n
        end = (hand[0] + dx * 14 * s, hand[1] + dy * 14 * s)
        thick(cv, hand, end, 2.6 * s, body)
        thick(cv, hand, (hand[0] + 2 * s * sgn, hand[1] + 7 * s), 2.6 * s, body)
    if P.get("fist"):
        for arm in P["arms"]:
            cv.disc(*at(*arm[2]), 4 * s, 4 * s, body)
    return at(*P["arms"][1][2])
