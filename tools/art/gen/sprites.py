"""The sprite sheets: menu icons, markers, pickups, bullet, HUD and actors."""
from canvas import Canvas, outline
from canvas import (BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGREY, DGREY, LBLUE,
                    LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE)
import figures
import citizens

KEY = LMAGENTA  # no sprite uses light magenta: it is the transparent key

AGENT = dict(skin=BROWN, hair=BLACK, shirt=DGREY, sleeve=DGREY, pants=DGREY, collar=WHITE,
             tie=RED, shoes=BLACK, rim=WHITE)

LOOKS = {
    0: dict(AGENT, strike="punch"),
    2: dict(AGENT, item="pistol"),
    3: dict(AGENT, item="rifle"),
    # training camp
    4: dict(rim=YELLOW, skin=BROWN, hair=BLACK, shirt=LRED, sleeve=BROWN, pants=LRED, shoes=BLACK, chest=RED,
            chest_px=[(1, 2), (2, 2)], strike="punch", hat="bald"),
    5: dict(rim=YELLOW, skin=BROWN, hair=BLACK, shirt=BLACK, sleeve=LRED, pants=LRED, shoes=BLACK,
            hat="band", hatc=RED, item="rifle", belt=YELLOW),
    # docks
    6: dict(rim=YELLOW, skin=BROWN, hair=BLACK, shirt=LBLUE, pants=BLUE, shoes=BLACK, hat="cap", hatc=BLUE,
            hatc2=BLUE, item="pistol", belt=BLACK, chest=YELLOW, chest_px=[(3, 1)]),
    7: dict(rim=YELLOW, skin=BROWN, H=15, W=6, shirt=DGREY, sleeve=LGREY, pants=DGREY, shoes=BLACK,
            hat="helmet", hatc=LGREY, hatc2=LCYAN, item="heavygun", chest=LGREY,
            chest_px=[(1, 1), (2, 1), (3, 1), (4, 1), (1, 3), (4, 3)], belt=YELLOW, stride=18,
            breathe=False),
    # copy factory
    8: dict(rim=YELLOW, skin=BROWN, hair=BROWN, shirt=LGREY, pants=LGREY, shoes=BLACK, hat="cap", hatc=DGREY,
            chest=DGREY, chest_px=[(0, 1), (3, 1)], strike="punch"),
    9: dict(rim=YELLOW, skin=BROWN, H=15, W=6, shirt=LRED, sleeve=RED, pants=RED, shoes=BLACK, hat="hard",
            hatc=YELLOW, beard=BLACK, strike="slam", belt=BLACK, chest=RED,
            chest_px=[(1, 1), (4, 1)], stride=20),
    # mines
    10: dict(rim=YELLOW, skin=BROWN, shirt=BROWN, pants=BLUE, shoes=BLACK, hat="hard", hatc=YELLOW,
             hatc2=WHITE, item="pick", strike="pick", hold=(20, 40), belt=BLACK),
    11: dict(rim=WHITE, skin=BROWN, H=12, W=4, shirt=YELLOW, pants=YELLOW, shoes=BROWN, hat="hard",
             hatc=YELLOW, hatc2=WHITE, strike="punch", beard=LGREY, walk_lean=1, stride=35),
    # outpost
    12: dict(rim=YELLOW, skin=BROWN, shirt=GREEN, sleeve=GREEN, pants=GREEN, shoes=BLACK, hat="beret",
             hatc=LGREEN, chest=LGREEN, chest_px=[(1, 2), (2, 3)], strike="kick", belt=BLACK,
             walk_lean=1, stride=34),
    13: dict(AGENT, shirt=BLUE, sleeve=BLUE, pants=BLUE, rim=LGREY),
    # tower
    14: dict(rim=LGREY, skin=BROWN, hair=BLACK, shirt=LBLUE, pants=BLUE, shoes=BLACK, hat="cap", hatc=BLUE,
             belt=BLACK),
    15: dict(rim=YELLOW, skin=BROWN, H=15, W=5, shirt=MAGENTA, sleeve=MAGENTA, pants=BLACK, shoes=BROWN,
             hat="tricorn", hatc=BLACK, hatc2=YELLOW, beard=BLACK, patch=BLACK, item="cutlass",
             strike="sword", hold=(20, 50), chest=YELLOW, chest_px=[(2, 1), (2, 3)], belt=BROWN),
}


def dead_set(look):
    """For actors met already dead: slumped and lying frames only."""
    corpse = figures.corpse(look)
    slump = figures.standing_rig(look, dict(legs=((80, 90), (70, 90)), lean=-2, head=-1,
                                            arms=((-10, 10), (10, 40))))
    slump = figures.settle(slump)
    frames = []
    for k in range(12):
        frames.append(corpse)
    fall = figures.standing_rig(look, dict(legs=((60, 90), (50, 90)), lean=-2, arms=((-60, -90), (-40, -90))))
    frames += [slump, figures.settle(figures.rotate(fall, -40)), figures.settle(figures.rotate(fall, -70)), corpse]
    return frames


def actor_sheet():
    sheet = Canvas(128, 576, KEY)
    for s in range(18):
        if s == 1:
            layers = figures.crawl_frames(AGENT)
        elif s == 16:
            layers = citizens.citizen_frames()
        elif s == 17:
            layers = citizens.keeper_frames()
        elif s in (13, 14):
            layers = dead_set(LOOKS[s])
        else:
            layers = figures.actor_frames(LOOKS[s])
        look = {1: AGENT, 16: citizens.CITIZEN, 17: citizens.KEEPER}.get(s) or LOOKS[s]
        hurts = s not in (13, 14, 16, 17)   # those meet the agent dead or never fight
        for k, layer in enumerate(layers):
            cell = s * 16 + k
            if k == 12 and hurts:
                layer = figures.flash(layer, **look.get("flash", {}))
                line = look.get("flash_rim", figures.YELLOW)
            else:
                line = look.get("rim", BLACK)
            sheet.stamp(figures.finish(layer, KEY, line), (cell % 8) * 16, (cell // 8) * 16)
    return sheet


def _icon(draw):
    layer = Canvas(16, 16, None)
    draw(layer)
    return figures.finish(layer, KEY)


def icon_new_game(c):
    # a green "go" triangle on a round badge
    c.disc(7.5, 7.5, 6.5, 6.5, GREEN)
    c.disc(7.5, 7.0, 5.5, 5.5, LGREEN)
    c.poly([(5, 3.5), (5, 11.5), (11.5, 7.5)], WHITE)
    c.poly([(6, 5.5), (6, 9.5), (9.2, 7.5)], YELLOW)


def icon_load_game(c):
    # a memory card with its label and an arrow out of it
    c.poly([(2, 1), (10, 1), (13, 4), (13, 14), (2, 14)], BLUE)
    c.rect(4, 2, 9, 5, LGREY)
    for x in (4, 6, 8):
        c.rect(x, 2, x, 4, YELLOW)
    c.rect(3, 8, 12, 13, WHITE)
    c.rect(5, 9, 10, 9, LBLUE)
    c.rect(5, 11, 10, 11, LBLUE)
    c.poly([(7, 15), (7, 15), (7, 15)], WHITE)


def icon_briefing(c):
    # a dossier folder with a red "secret" band
    c.rect(1, 3, 6, 4, BROWN)
    c.rect(1, 4, 14, 14, BROWN)
    c.rect(2, 5, 13, 13, YELLOW)
    c.rect(2, 8, 13, 10, RED)
    c.rect(4, 9, 11, 9, LRED)
    c.rect(3, 6, 6, 6, BROWN)
    c.rect(3, 12, 9, 12, BROWN)


def icon_tutorial(c):
    # a training target
    c.disc(7.5, 7.5, 7, 7, WHITE)
    c.disc(7.5, 7.5, 5.6, 5.6, RED)
    c.disc(7.5, 7.5, 4.0, 4.0, WHITE)
    c.disc(7.5, 7.5, 2.3, 2.3, RED)
    c.rect(7, 7, 8, 8, YELLOW)
    c.line(12, 2, 9, 6, BROWN)
    c.put(13, 1, LGREY)
    c.put(12, 1, LGREY)
    c.put(13, 2, LGREY)


def icon_options(c):
    # a gear wheel
    import math
    for k in range(8):
        a = k * math.pi / 4
        x, y = 7.5 + 5.8 * math.cos(a), 7.5 + 5.8 * math.sin(a)
        c.disc(x, y, 1.6, 1.6, LGREY)
    c.disc(7.5, 7.5, 5.0, 5.0, LGREY)
    c.disc(7.5, 7.5, 3.5, 3.5, WHITE)
    c.disc(7.5, 7.5, 3.0, 3.0, LGREY)
    c.disc(7.5, 7.5, 1.6, 1.6, DGREY)


def icon_quit(c):
    # an open door with an arrow leaving through it
    c.rect(2, 1, 11, 14, DGREY)
    c.rect(3, 2, 10, 14, BLACK)
    c.poly([(3, 2), (8, 4), (8, 15), (3, 14)], BROWN)
    c.put(7, 9, YELLOW)
    c.rect(8, 7, 13, 8, LRED)
    c.poly([(12, 4.5), (15.5, 7.5), (12, 11)], LRED)


def sparkle(c):
    c.vline(7, 1, 14, YELLOW)
    c.hline(1, 14, 7, YELLOW)
    c.vline(7, 4, 11, WHITE)
    c.hline(4, 11, 7, WHITE)
    for d in (2, 3):
        c.put(7 - d, 7 - d, YELLOW) if d == 2 else None
        c.put(7 + d, 7 - d, YELLOW) if d == 2 else None
        c.put(7 - d, 7 + d, YELLOW) if d == 2 else None
        c.put(7 + d, 7 + d, YELLOW) if d == 2 else None


def stand(c):
    # a small lit plinth: the selected icon floats above it
    c.rect(3, 11, 12, 12, LCYAN)
    c.rect(2, 13, 13, 14, CYAN)
    c.rect(4, 10, 11, 10, WHITE)
    for y, (a, b) in zip(range(3, 10), [(7, 8), (6, 9), (6, 9), (5, 10), (5, 10), (4, 11), (4, 11)]):
        for x in range(a, b + 1):
            if (x + y) % 2 == 0:
                c.put(x, y, LCYAN)


# Pickups: the game draws a pickup's top row 8 rows above its marker, and the marker
# is the row above the floor, so their drawing ends on cell row 7 and the outline on
# row 8: they stand on the floor.
def pickup_a(c):
    # a box of single-shot rounds, four cartridges standing in it
    for x in (4, 6, 8, 10):
        c.rect(x, 1, x + 1, 3, YELLOW)
        c.rect(x, 1, x + 1, 1, LRED)
    c.rect(3, 4, 12, 7, BROWN)
    c.rect(3, 4, 12, 4, YELLOW)
    c.rect(5, 5, 10, 6, YELLOW)
    c.rect(6, 6, 9, 6, BROWN)


def pickup_b(c):
    # a curved magazine of rapid-fire rounds lying on its side, rounds showing at the top
    c.poly([(2, 2), (12, 1), (13, 7), (3, 7)], DGREY)
    c.poly([(3, 3), (11, 2), (12, 6), (4, 6)], LGREY)
    for x in (4, 7, 10):
        c.rect(x, 3, x, 5, LCYAN)
    c.rect(12, 1, 13, 6, YELLOW)
    c.rect(2, 7, 13, 7, DGREY)


def bullet(c):
    c.rect(6, 7, 9, 8, YELLOW)
    c.rect(7, 7, 8, 8, WHITE)


def hud_heart(c):
    c.poly([(1, 4), (3, 2.5), (5, 4), (7, 2.5), (9, 4), (9, 6), (5, 11), (1, 6)], RED)
    c.poly([(2, 4.5), (3, 3.5), (5, 5), (7, 3.5), (8, 4.5), (8, 6), (5, 9.5), (2, 6)], LRED)
    c.put(3, 4, WHITE)


def hud_round_a(c):
    c.rect(0, 3, 2, 10, YELLOW)
    c.rect(1, 2, 1, 2, YELLOW)
    c.rect(0, 9, 2, 10, BROWN)


def hud_round_b(c):
    c.rect(0, 1, 1, 6, LCYAN)
    c.rect(0, 1, 1, 1, WHITE)


def ui_sheet():
    sheet = Canvas(128, 128, KEY)
    cells = {0: icon_new_game, 1: icon_load_game, 2: icon_briefing, 3: icon_tutorial,
             4: icon_options, 5: icon_quit, 6: sparkle, 7: stand, 8: pickup_a, 9: pickup_b,
             16: bullet, 24: hud_heart}
    for n, fn in cells.items():
        sheet.stamp(_icon(fn), (n % 8) * 16, (n // 8) * 16)
    # the small HUD rounds are drawn without an outline: they sit 4 and 3 pixels apart
    for n, fn in ((25, hud_round_a), (26, hud_round_b)):
        layer = Canvas(16, 16, None)
        fn(layer)
        cell = Canvas(16, 16, KEY)
        cell.stamp(layer, 0, 0)
        cell.px[0][0] = KEY
        sheet.stamp(cell, (n % 8) * 16, (n // 8) * 16)
    return sheet
