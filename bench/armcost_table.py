#!/usr/bin/env python3
"""Per-pass costs from the armcost snapshots of bench/armcost.sh, classified by the trace.

Each run left NAME.passes (snapshots at the start of each pass, mark 0, and at the end of
its presentation, mark 1; at the mixer's entry, mark 2, and at each write, mark 3, the
first of which after the mixer's entry is its samples going to the sound card) and
NAME.jsonl (the trace line of each pass). A pass that starts in the gameplay scene (16)
is a play pass, except the one in which the level is loaded (where LoadedLevel changes to
the level played); every other pass is the front end."""
import json
import sys
from pathlib import Path

FRAME = 8_000_000   # cycles in one 40 ms frame at 200 MHz


def snapshots(run):
    starts, ends, mixes = [], [], []
    mixing = None
    for line in (run.with_suffix(".passes")).read_text().split("\n"):
        f = line.split()
        if len(f) != 6 or f[0] not in "0123":
            continue
        if f[0] in "01":
            (starts if f[0] == "0" else ends).append((int(f[2]), int(f[5])))
        elif f[0] == "2":
            mixing = int(f[2])
        elif mixing is not None:
            mixes.append(int(f[2]) - mixing)
            mixing = None
    return starts, ends, mixes


def passes(run):
    """(kind, cycles, read misses, mixing cycles, music on) of each pass."""
    starts, ends, mixes = snapshots(run)
    trace = [json.loads(l) for l in run.with_suffix(".jsonl").read_text().splitlines()]
    assert len(starts) == len(ends) == len(trace), run
    # One mix a presentation, when the sound card is open.
    assert len(mixes) in (0, len(trace)), (run, len(mixes), len(trace))
    mixes = mixes or [0] * len(trace)
    scene, loaded = None, 128
    for (c0, m0), (c1, m1), t, mix in zip(starts, ends, trace, mixes):
        start_scene = t["CurrentScene"] if scene is None and run.stem != "whole_game" else scene
        kind = "front"
        if (start_scene if start_scene is not None else 0) == 16:
            kind = "load" if t["LoadedLevel"] != loaded and t["LoadedLevel"] != 128 else "play"
        yield kind, c1 - c0, m1 - m0, mix, t["CurrentMusic"] != 128
        scene, loaded = t["CurrentScene"], t["LoadedLevel"]


def share(cycles):
    return f"{100.0 * cycles / FRAME:6.1f}%"


def main(folder):
    folder = Path(folder)
    print("level  play passes   mean   worst  load pass  read misses/pass")
    means, worsts, loads, mixing, music = [], [], [], [], 0
    for n in range(7):
        ps = list(passes(folder / f"level{n}"))
        play = [(c, m) for k, c, m, _, _ in ps if k == "play"]
        load = [c for k, c, _, _, _ in ps if k == "load"]
        mixing += [x for k, _, _, x, _ in ps if k == "play"]
        music += sum(1 for k, _, _, _, on in ps if k == "play" and on)
        mean = sum(c for c, _ in play) / len(play)
        misses = sum(m for _, m in play) / len(play)
        means.append(mean), worsts.append(max(c for c, _ in play)), loads.append(max(load))
        print(f"{n:5}  {len(play):11}  {share(mean)} {share(worsts[-1])}    {share(loads[-1])}  {misses:12,.0f}")
    print(f"all    {'':11}  {share(max(means))} {share(max(worsts))}    {share(max(loads))}   (worst of the levels)")
    if any(mixing):
        print(f"mixing and music decoding, within the play passes above: mean {share(sum(mixing) / len(mixing)).strip()},"
              f" worst {share(max(mixing)).strip()} (music playing in {100.0 * music / len(mixing):.0f}% of them)")
    front = [c for k, c, _, _, _ in passes(folder / "whole_game") if k == "front"]
    print(f"front end (whole game, {len(front)} passes): mean {share(sum(front) / len(front)).strip()},"
          f" worst {share(max(front)).strip()}")


if __name__ == "__main__":
    main(sys.argv[1])
