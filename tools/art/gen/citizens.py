"""The epilogue's citizens (actor sets 16 and 17): quiet, orderly, always upright.

They meet the agent with 0 hit points, so the game shows offsets 12, 13 and
14 once and then holds offset 15 for the whole level: 12-14 turn to the agent
and raise a hand, 15 is the pose they keep. Offsets 0-3 breathe, 4-7 stroll,
8-11 greet (tip the hat / wave). Nobody here ever falls down.
"""
from canvas import BLACK, BLUE, BROWN, LGREY, DGREY, LRED, YELLOW, WHITE
import figures

# 16: a grey citizen in suit and hat with his newspaper
CITIZEN = dict(skin=BROWN, hair=DGREY, shirt=LGREY, sleeve=LGREY, pants=DGREY, shoes=BLACK,
               collar=WHITE, tie=DGREY, hat="fedora", hatc=DGREY, hatc2=DGREY, eye=BLACK,
               smilec=LRED, item="paper_open", rim=WHITE)

# 17: the park keeper. The park behind him is all green (hedge, grass, hills),
# so he wears a white jacket with dark-blue trousers and cap: red and blue
# carry the contrast, and green, the slowest colour on the screen, does not.
# The balloon is light red. Both citizens are rimmed in white like every figure: on
# the green park the persistence lets only red and blue change at once, and a white
# rim differs from the lawn in both.
KEEPER = dict(skin=BROWN, hair=BLACK, shirt=WHITE, sleeve=WHITE, pants=BLUE, shoes=BLACK,
              collar=BLUE, hat="peak", hatc=BLUE, hatc2=BLUE, badge=YELLOW, eye=BLACK,
              smilec=LRED, chest=BLUE, chest_px=[(3, 2)], item2="balloon",
              balloonc=LRED, rim=WHITE, string=WHITE)

STAND_LEGS = ((-3, -3), (3, 3))
STRIDE = 24  # a stroll, not a march
WALK = [((-STRIDE, -STRIDE + 5), (STRIDE, STRIDE - 8)), ((-6, -24), (4, 4)),
        ((STRIDE, STRIDE - 8), (-STRIDE, -STRIDE + 5)), ((4, 4), (-6, -24))]


def _rig(look, **pose):
    pose.setdefault("legs", STAND_LEGS)
    return figures.standing_rig(look, pose)


def citizen_frames():
    """Set 16: reads his paper, strolls, tips his hat, then greets the agent."""
    look = CITIZEN
    frames = []
    # 0-3: reading, the paper held up before the chest, a slow breath
    for k in range(4):
        frames.append(_rig(look, bob=[0, 0, 1, 0][k], arms=((-4 - [0, 2, 4, 2][k], 6), (40, 130))))
    # 4-7: strolling with the paper folded in the front hand
    for k in range(4):
        swing = [14, 0, -14, 0][k]
        frames.append(_rig(look, legs=WALK[k], item="paper",
                           arms=((swing, swing + 8), (-swing, -swing + 8))))
    # 8-11: the paper goes under the back arm, the front hand lifts the hat
    tuck = dict(item=None, item2="paper_roll")
    behind = (-22, -14)  # the back hand, paper in it, just clear of the body
    frames.append(_rig(look, arms=(behind, (90, 150)), **tuck))
    frames.append(_rig(look, arms=(behind, (135, 180)), **tuck))
    frames.append(_rig(look, arms=(behind, (135, 180)), hat_lift=1, smile=True, **tuck))
    frames.append(_rig(look, arms=(behind, (100, 140)), smile=True, **tuck))
    # 12-14: lowers the paper, looks up at the agent, raises a hand to the brim
    frames.append(_rig(look, arms=((-6, 4), (20, 60)), item="paper"))
    frames.append(_rig(look, arms=(behind, (80, 140)), smile=True, **tuck))
    frames.append(_rig(look, arms=(behind, (135, 180)), smile=True, **tuck))
    # 15: held all level: upright, paper in the back hand, smiling
    frames.append(_rig(look, arms=(behind, (0, 8)), smile=True, **tuck))
    return frames


def keeper_frames():
    """Set 17: the park keeper, balloon drifting, waves and keeps waving."""
    look = KEEPER
    frames = []
    back = (-34, -24)  # the balloon hand held a little behind

    def with_balloon(dx, dy):
        return dict(balloon_dx=dx, balloon_dy=dy)

    # 0-3: standing, the balloon bobbing on its string
    for k in range(4):
        frames.append(_rig(look, bob=[0, 0, 1, 0][k], arms=(back, (4 + [0, 3, 5, 3][k], 12)),
                           item_look=with_balloon([0, 0, 1, 0][k], [0, -1, 0, 1][k])))
    # 4-7: strolling, the balloon trailing a little behind
    for k in range(4):
        swing = [14, 0, -14, 0][k]
        frames.append(_rig(look, legs=WALK[k], arms=((back[0] + swing // 2, back[1]), (-swing, -swing + 8)),
                           item_look=with_balloon(0, [0, 1, 0, 1][k])))
    # 8-11: a friendly wave, the forearm rocking overhead
    for k, fore in enumerate((120, 155, 185, 155)):
        frames.append(_rig(look, arms=(back, (100 if k else 80, fore)), smile=k > 0,
                           item_look=with_balloon(0, 0)))
    # 12-14: turns to the agent and raises his hand
    frames.append(_rig(look, arms=(back, (20, 40)), item_look=with_balloon(0, 0)))
    frames.append(_rig(look, arms=(back, (100, 140)), smile=True, item_look=with_balloon(0, -1)))
    frames.append(_rig(look, arms=(back, (100, 150)), smile=True, item_look=with_balloon(0, 0)))
    # 15: held all level: smiling, hand raised in greeting, balloon aloft
    frames.append(_rig(look, arms=(back, (118, 160)), smile=True, item_look=with_balloon(0, 0)))
    return frames
