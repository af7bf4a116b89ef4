#!/usr/bin/env python3
"""device_check.py -- the fixtures and checks of device.sh (the handheld device on plain
files). Commands:

  buttons SCRIPT PASSES OUT     the button device's fixture: per poll, the 18-button mask
                                of the script's pass as four little-endian bytes
  recorded SCRIPT RECORDING N   the recording holds the script's buttons for passes 0..N-1
  traces A B                    the same trace lines, the clock aside
  screen FB0 PNG                the frame buffer (RGB565) shows the screenshot's picture
  sound DSP TRACE DATA TOOL TMP CLIPS LOOPS
                                the stream holds each clip at its pass, scaled by the
                                volume, over the music, which loops; at least CLIPS
                                clips and LOOPS rounds of a track must be heard
"""
import array
import json
import os
import struct
import subprocess
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'web'))
from browser import decode_png  # noqa: E402

BUTTONS = 'UP UPLEFT LEFT DOWNLEFT DOWN DOWNRIGHT RIGHT UPRIGHT START SELECT L R A B X Y VOLUP VOLDOWN'.split()
PASS = 882          # samples of one 40 ms pass at 22050 Hz
SEARCH = 2          # passes either side where a clip is looked for
FINE = 40           # samples either side of each pass boundary looked at too


def masks(path, passes):
    """Per pass, the mask of a button script; ChannelBusy lines are not buttons."""
    out = [0] * passes
    for line in open(path):
        words = line.split('#', 1)[0].replace('+', ' ').split()
        if not words or (len(words) > 1 and words[1].upper() == 'CHANNELBUSY'):
            continue
        first, _, last = words[0].partition('-')
        mask = 0
        for w in words[1:]:
            mask |= 1 << BUTTONS.index(w.upper())
        for p in range(int(first), min(int(last or first), passes - 1) + 1):
            out[p] |= mask
    return out


def cmd_buttons(script, passes, out):
    with open(out, 'wb') as f:
        for m in masks(script, int(passes)):
            f.write(struct.pack('<I', m))


def cmd_recorded(script, recording, passes):
    want, got = masks(script, int(passes)), masks(recording, int(passes))
    for p, (w, g) in enumerate(zip(want, got)):
        if w != g:
            print('pass %d: the script holds %#x, the handheld saw %#x' % (p, w, g))
            return 1
    print('recorded: the buttons of all %s passes are the script\'s' % passes)
    return 0


# A real clock's readings, which differ from run to run.
CLOCK = ('TicksNow', 'TicksAtLastFrame')


def cmd_traces(a, b):
    def read(path):
        out = []
        for line in open(path):
            value = json.loads(line)
            for key in CLOCK:
                value.pop(key, None)
            out.append(value)
        return out
    first, second = read(a), read(b)
    if len(first) != len(second):
        print('%d trace lines against %d' % (len(first), len(second)))
        return 1
    for p, (x, y) in enumerate(zip(first, second)):
        if x != y:
            print('pass %d differs: %s' % (p, sorted(k for k in set(x) | set(y) if x.get(k) != y.get(k))))
            return 1
    print('traces: %d passes alike' % len(first))
    return 0


def cmd_screen(fb0, png):
    width, height, rgb = decode_png(open(png, 'rb').read())
    raw = open(fb0, 'rb').read()
    if (width, height) != (320, 240) or len(raw) != 320 * 240 * 2:
        print('%s: %d bytes; %s: %dx%d' % (fb0, len(raw), png, width, height))
        return 1
    pixels = struct.unpack('<76800H', raw)
    for i, v in enumerate(pixels):
        r, g, b = rgb[3 * i:3 * i + 3]
        if v != (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3):
            print('pixel %d,%d: frame buffer %#06x, screenshot %02x%02x%02x' % (i % 320, i // 320, v, r, g, b))
            return 1
    print('screen: %s shows %s' % (fb0, os.path.basename(png)))
    return 0


def samples_of(path):
    data = array.array('h', open(path, 'rb').read())
    if sys.byteorder != 'little':
        data.byteswap()
    return data


def clip_of(path):
    with wave.open(path) as w:
        assert (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (22050, 1, 2), path
        return array.array('h', w.readframes(w.getnframes()))


def scaled(x, volume):
    """x * volume / 128, truncated toward zero, as the mixer scales."""
    v = abs(x) * volume // 128
    return v if x >= 0 else -v


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cmd_sound(dsp, trace, data, tool, tmp, min_clips, min_loops):
    stream = samples_of(dsp)
    lines = [json.loads(l) for l in open(trace)]
    if len(stream) != PASS * len(lines):
        print('%d samples for %d passes: not one pass of sound a presentation' % (len(stream), len(lines)))
        return 1
    tracks, starts, clips = {}, [], []
    for p, line in enumerate(lines):
        for kind, n in line['events']:
            if kind == 'music':
                starts.append((p, n))
                if n != 128 and n not in tracks:
                    raw = os.path.join(tmp, '%d.raw' % n)
                    subprocess.run([tool, 'decode', os.path.join(data, '%d.cva' % n), raw], check=True)
                    tracks[n] = samples_of(raw)
            elif kind in ('effect', 'speech'):
                name = ('s%d.wav' if kind == 'effect' else 'e%d.wav') % n
                if os.path.exists(os.path.join(data, name)):
                    clips.append((p, clip_of(os.path.join(data, name)), kind, n))
    # The music as the mixer plays it: each start from the track's first sample, 128
    # pausing it, the pass's volume; the rest of the stream is channel 0.
    music = array.array('i', bytes(4 * len(stream)))
    loops = 0
    for i, (p, n) in enumerate(starts):
        end = starts[i + 1][0] if i + 1 < len(starts) else len(lines)
        if n == 128:
            continue
        track = tracks[n]
        for k in range(p * PASS, end * PASS):
            music[k] = scaled(track[(k - p * PASS) % len(track)], lines[k // PASS]['Volume'])
        loops = max(loops, (end - p) * PASS // len(track))
    rest = [s - m for s, m in zip(stream, music)]
    # Where channel 0 holds no clip, the stream is the music alone, sample for sample.
    busy = bytearray(len(lines) + 1)
    for i, (p, clip, _, _) in enumerate(clips):
        until = min(p + (len(clip) + PASS - 1) // PASS, clips[i + 1][0] if i + 1 < len(clips) else len(lines))
        for q in range(p, until + 1):
            busy[q] = 1
    quiet = [q for q in range(len(lines)) if not busy[q]]
    for q in quiet:
        if any(rest[q * PASS:(q + 1) * PASS]):
            print('pass %d: no clip plays, yet the stream is not the music alone' % q)
            return 1
    if loops < int(min_loops) or not quiet:
        print('the run heard the music go round %d times and %d passes without clips: too short a test'
              % (loops, len(quiet)))
        return 1
    # Each clip where its pass puts it: the best match of its opening among the nearby
    # pass boundaries, at the volume of its pass.
    found = 0
    for i, (p, clip, kind, n) in enumerate(clips):
        length = len(clip)
        if i + 1 < len(clips):
            length = min(length, (clips[i + 1][0] - p) * PASS)
        head = clip[:min(length, 256)]
        energy = dot(head, head)
        if energy == 0:
            continue
        # Not as far as a neighbouring clip's own pass: a clip played again two passes
        # later would match there as well as here (each start is checked on its own).
        # (Clips of the same pass replace one another: the last is the one heard.)
        before = [c[0] for c in clips if c[0] < p]
        after = [c[0] for c in clips if c[0] > p]
        low = max(-SEARCH, before[-1] - p + 1) if before else -SEARCH
        high = min(SEARCH, after[0] - p - 1) if after else SEARCH
        best, best_score = None, None
        for q in range(low, high + 1):
            for fine in range(-FINE, FINE + 1):
                at = (p + q) * PASS + fine
                if at < 0 or at + len(head) > len(rest):
                    continue
                window = rest[at:at + len(head)]
                power = dot(window, window)
                score = dot(window, head) / (power * energy) ** 0.5 if power else 0
                if best_score is None or score > best_score:
                    best, best_score = at, score
        if best != p * PASS or best_score < 0.99:
            print('%s %d of pass %d: best match %.3f at sample %s, not at its pass (%d)'
                  % (kind, n, p, best_score or 0, best, p * PASS))
            return 1
        body = clip[:length]
        got = rest[p * PASS:p * PASS + length]
        gain = dot(got, body) / dot(body, body)
        want = lines[p]['Volume'] / 128
        if abs(gain - want) > 0.01:
            print('%s %d of pass %d: played at %.4f of full scale, the volume says %.4f' % (kind, n, p, gain, want))
            return 1
        found += 1
    if found < int(min_clips):
        print('%d clips heard: too short a test' % found)
        return 1
    print('sound: %d clips at their passes and volumes; the music alone in %d passes, round its loop %d time(s)'
          % (found, len(quiet), loops))
    return 0


def main(argv):
    commands = {'buttons': (cmd_buttons, 3), 'recorded': (cmd_recorded, 3), 'traces': (cmd_traces, 2),
                'screen': (cmd_screen, 2),
                'sound': (cmd_sound, 7)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        print(__doc__)
        return 2
    return commands[argv[1]][0](*argv[2:]) or 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
