"""page_test.py -- the web build in Debian's chromium (headless), against the page served
on 127.0.0.1 by a server this test starts and stops, compared with the native program:
the same traces byte for byte, the same option errors, the same pictures; and the page's
own parts: click to start, keyboard and gamepad as on the desktop, key bindings kept in the
browser's storage, whole-number scaling, fullscreen, no network beyond its own files.

Usage: python3 page_test.py WEB_BUILD_DIR NATIVE_COVERT SOURCE_DIR"""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Chromium, PageServer, decode_png  # noqa: E402

WEB = NATIVE = SOURCE = None
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures')
LEVEL_SCRIPTS = None
server = browser = None


def setUpModule():
    global server, browser
    server = PageServer([WEB, FIXTURES, LEVEL_SCRIPTS])
    browser = Chromium(1280, 1024)


def tearDownModule():
    browser.close()
    server.close()


def native(args):
    """The native program on the page's own data: (status, stdout, stderr)."""
    run = subprocess.run([NATIVE, '--data', WEB] + args, capture_output=True, timeout=600,
                         stdin=subprocess.DEVNULL, cwd=tempfile.gettempdir())
    return run.returncode, run.stdout, run.stderr


def trace_lines(page, start=0):
    return [json.loads(line) for line in page.console()[start:] if line.startswith('{')]


class PageCase(unittest.TestCase):
    def setUp(self):
        self.page = browser.new_page()

    def tearDown(self):
        self.page.send('Page.close')

    def open(self, query):
        self.page.open(server.url('covert.html?' + query))
        self.page.wait_for("window.covertPage && covertPage.state !== 'loading'")

    def start(self):
        """Clicks the start button, as a player must before the game starts."""
        self.page.wait_for("covertPage.state === 'ready'")
        self.page.click('#start')
        self.page.wait_for("covertPage.state !== 'ready'")

    def wait_end(self):
        self.page.wait_for("covertPage.state === 'ended'", timeout=300)
        return self.page.evaluate('covertPage.exitStatus')

    def assertNoPageErrors(self):
        self.assertEqual(self.page.errors(), [])
        self.assertEqual(self.page.console(('error', 'warning', 'assert')), [])


class Traces(PageCase):
    def test_headless_traces_equal_native_byte_for_byte(self):
        cases = [
            ('the front end, 300 passes', 'headless&frames=300&trace',
             ['--headless', '--frames', '300', '--trace', '-']),
            ('level 1 played by its script, with the world tables',
             'headless&warp=1&input=level1.txt&frames=1200&trace&trace-world',
             ['--headless', '--warp', '1', '--input', os.path.join(LEVEL_SCRIPTS, 'level1.txt'),
              '--frames', '1200', '--trace', '-', '--trace-world']),
            ('the whole game from power-on to the program\'s end',
             'headless&input=whole_game.txt&trace',
             ['--headless', '--input', os.path.join(LEVEL_SCRIPTS, 'whole_game.txt'), '--trace', '-']),
        ]
        for name, query, args in cases:
            with self.subTest(name):
                status, out, err = native(args)
                self.assertEqual((status, err), (0, b''))
                self.open(query)
                self.assertEqual(self.wait_end(), 0)
                got = ''.join(line + '\n' for line in self.page.console()).encode()
                self.assertEqual(got.count(b'\n'), out.count(b'\n'))
                self.assertTrue(got == out, 'the page\'s trace differs from the native one')
                self.assertNoPageErrors()
        # The whole game ends by itself, after the credits.
        self.assertIn(b'"RunningFlag":0', out)

    def test_level_played_in_the_page_as_native(self):
        # Not headless: the web device with its sound, at 25 frames a second. Under a
        # button script channel 0 is timed by clip length, so only the clock differs.
        args = ['--warp', '6', '--input', os.path.join(LEVEL_SCRIPTS, 'level6.txt'), '--frames', '363',
                '--trace', '-']
        status, out, _ = native(['--headless'] + args)
        self.assertEqual(status, 0)
        self.open('warp=6&input=level6.txt&frames=363&trace')
        self.start()
        self.assertEqual(self.wait_end(), 0)

        def without_clock(line):
            line = json.loads(line)
            del line['TicksNow'], line['TicksAtLastFrame']
            return line
        got = [without_clock(line) for line in self.page.console()]
        want = [without_clock(line) for line in out.decode().splitlines()]
        self.assertEqual(len(got), len(want))
        self.assertTrue(got == want, 'the level went otherwise in the page')
        self.assertIn(23, [line['CurrentScene'] for line in want])   # the level is won
        self.assertNoPageErrors()

    def test_option_errors_and_answers_as_native(self):
        cases = ['frames=ten', 'warp=7', 'bogus', 'trace-world', 'screenshot=5', 'frames', 'help', 'version']
        for query in cases:
            with self.subTest(query):
                args = ['--headless']
                for part in query.split('&'):
                    key, _, value = part.partition('=')
                    args += ['--' + key] + ([value] if value else [])
                status, out, err = native(args)
                self.open('headless&' + query)
                self.assertEqual(self.wait_end(), status)
                self.assertEqual(self.page.console(('log',)), out.decode().splitlines())
                self.assertEqual(self.page.console(('error',)), err.decode().splitlines())

    def test_missing_script_is_an_error(self):
        self.open('headless&input=no-such-script.txt&frames=10')
        self.assertEqual(self.wait_end(), 2)
        errors = '\n'.join(self.page.console(('error',)))
        self.assertIn('no-such-script.txt', errors)
        self.assertIn("option '--input': cannot read", errors)

    def test_outputs_naming_folders_end_the_run_without_page_errors(self):
        # The program refuses them (status 2); the page then offers nothing and throws nothing.
        for query in ['headless&frames=10&trace=/data', 'headless&frames=10&screenshot=1:/',
                      'headless&frames=10&record=/data']:
            with self.subTest(query):
                self.open(query)
                self.assertEqual(self.wait_end(), 2)
                self.assertEqual(self.page.errors(), [])
                self.assertEqual(self.page.evaluate("document.querySelectorAll('#file-list a').length"), 0)

    def test_a_script_given_twice_is_the_last_one_as_native(self):
        args = ['--headless', '--warp', '1', '--input', os.path.join(FIXTURES, 'menu.txt'),
                '--input', os.path.join(LEVEL_SCRIPTS, 'level1.txt'), '--frames', '300', '--trace', '-']
        status, out, err = native(args)
        self.assertEqual((status, err), (0, b''))
        self.open('headless&warp=1&input=menu.txt&input=level1.txt&frames=300&trace')
        self.assertEqual(self.wait_end(), 0)
        got = ''.join(line + '\n' for line in self.page.console()).encode()
        self.assertTrue(got == out, 'the page played another script than the last one given')
        self.assertNoPageErrors()

    def test_headless_run_lets_the_page_breathe(self):
        # A timer of the page's own fires while a long headless run is still going.
        self.page.before_load("window.__beats = 0; setInterval(function () {"
                              " if (window.covertPage && covertPage.state === 'running') ++__beats; }, 20);")
        self.open('headless&frames=3000')
        self.assertEqual(self.wait_end(), 0)
        self.assertGreater(self.page.evaluate('__beats'), 0)

    def test_screenshot_option_writes_a_file_of_the_run(self):
        with tempfile.TemporaryDirectory() as tmp:
            status, _, _ = native(['--headless', '--frames', '50', '--screenshot', '49:' + tmp + '/n.png'])
            self.assertEqual(status, 0)
            with open(tmp + '/n.png', 'rb') as f:
                want = decode_png(f.read())
        self.open('headless&frames=50&screenshot=49:shot.png')
        self.assertEqual(self.wait_end(), 0)
        self.assertEqual(self.page.evaluate("document.querySelector('#file-list a').download"), 'shot.png')
        data = bytes(self.page.evaluate("Array.from(Module.FS.readFile('shot.png'))"))
        self.assertEqual(decode_png(data), want)


class Screen(PageCase):
    def test_picture_equals_native_screenshot(self):
        # A normal load: click to start, then the title (pass 399, no buttons) and the main
        # menu (START in pass 10).
        cases = [('the title', 'frames=400', 400, []),
                 ('the main menu', 'frames=40&input=menu.txt', 40, ['--input', os.path.join(FIXTURES, 'menu.txt')])]
        for name, query, frames, extra in cases:
            with self.subTest(name):
                with tempfile.TemporaryDirectory() as tmp:
                    status, _, _ = native(['--headless', '--frames', str(frames),
                                           '--screenshot', '%d:%s/n.png' % (frames - 1, tmp)] + extra)
                    self.assertEqual(status, 0)
                    with open(tmp + '/n.png', 'rb') as f:
                        want = decode_png(f.read())
                self.open(query)
                self.start()
                self.assertEqual(self.wait_end(), 0)
                width, height, rgb = self.page.screenshot('#screen')
                scale = self.page.evaluate('covertPage.scale')
                self.assertEqual((width, height), (320 * scale, 240 * scale))
                picture = self.one_pixel_each(width, height, rgb, scale)
                self.assertNotEqual(set(picture), {0}, 'the picture is black')
                self.assertTrue(picture == want[2], 'the page shows another picture than the native program')
                self.assertNoPageErrors()

    def one_pixel_each(self, width, height, rgb, scale):
        """The 320x240 picture from a scaled screenshot; every game pixel must be a sharp
        square of one colour."""
        out = bytearray()
        for y in range(240):
            row = rgb[y * scale * width * 3:(y * scale + 1) * width * 3]
            for x in range(320):
                out += row[x * scale * 3:x * scale * 3 + 3]
        for y in range(height):
            line = rgb[y * width * 3:(y + 1) * width * 3]
            source = out[(y // scale) * 960:(y // scale + 1) * 960]
            expanded = b''.join(bytes(source[x * 3:x * 3 + 3]) * scale for x in range(320))
            if line != expanded:
                self.fail('screen line %d is not the game line %d scaled %d times' % (y, y // scale, scale))
        return bytes(out)

    def test_whole_number_scale_for_the_window(self):
        cases = [  # viewport width, height, device pixel ratio, CSS width of the picture
            (800, 600, 1, 640), (1280, 1024, 1, 960), (1920, 1080, 1, 1280),
            (300, 200, 1, 320), (800, 600, 2, 640), (1000, 700, 1.5, 853 + 1 / 3)]
        self.open('frames=1')
        for width, height, ratio, css_width in cases:
            with self.subTest(size=(width, height, ratio)):
                self.page.send('Emulation.setDeviceMetricsOverride',
                               {'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': False})
                self.page.wait_for('window.innerWidth === %d' % width)
                self.page.evaluate("window.dispatchEvent(new Event('resize'))")
                got = self.page.evaluate("document.getElementById('screen').getBoundingClientRect().width")
                self.assertAlmostEqual(got, css_width, delta=1 / 32)   # layout's own rounding
                device = self.page.evaluate("document.getElementById('screen').getBoundingClientRect().height"
                                            " * devicePixelRatio / 240")
                self.assertAlmostEqual(device, round(device), places=3)

    def test_fullscreen_button(self):
        self.open('frames=1')
        windowed = self.page.evaluate("document.getElementById('screen').getBoundingClientRect().width")
        self.page.click('#fullscreen')
        self.page.wait_for("document.fullscreenElement === document.getElementById('stage')")
        # The largest whole number that fits the whole screen.
        self.page.wait_for("document.getElementById('screen').getBoundingClientRect().width === 320 * Math.floor("
                           "Math.min(innerWidth / 320, innerHeight / 240))")
        self.page.evaluate('document.exitFullscreen()')
        self.page.wait_for("document.fullscreenElement === null && document.getElementById('screen')"
                           ".getBoundingClientRect().width === %r" % windowed)


class Sound(PageCase):
    def test_channel_and_music_as_sdl_mixer_plays_them(self):
        # Every sound source the page starts, with its length, looping and whether it was
        # stopped. The tutorial's first message: speech 6 (1.35 s) is cut off by speech 20
        # twelve passes later, which speech 7 cuts off in turn; music 9 gives way to music
        # 5 and comes back.
        self.page.before_load("""
            window.__contexts = [];
            var Context = window.AudioContext;
            window.AudioContext = function () {
                var context = new Context();
                __contexts.push(context);
                return context;
            };
            window.__sources = [];
            var start = AudioBufferSourceNode.prototype.start, stop = AudioBufferSourceNode.prototype.stop;
            AudioBufferSourceNode.prototype.start = function () {
                this.__entry = { seconds: this.buffer.duration, loop: this.loop, stopped: false };
                __sources.push(this.__entry);
                return start.apply(this, arguments);
            };
            AudioBufferSourceNode.prototype.stop = function () {
                if (this.__entry) this.__entry.stopped = true;
                return stop.apply(this, arguments);
            };
        """)
        self.open('warp=0&input=level0.txt&frames=60')
        self.start()
        self.assertEqual(self.wait_end(), 0)
        # The click let the page's sound run.
        self.assertEqual(self.page.evaluate('__contexts.map(function (c) { return c.state; })'), ['running'])
        sources = self.page.evaluate('__sources')
        music = [s for s in sources if s['seconds'] > 20]
        self.assertGreaterEqual(len(music), 3)
        self.assertTrue(all(s['loop'] for s in music), 'music that does not loop')
        self.assertTrue(all(s['stopped'] for s in music[:-1]), 'two tracks at once')
        speech6 = [s for s in sources if 1.3 < s['seconds'] < 1.4]
        self.assertEqual(len(speech6), 1)
        self.assertTrue(speech6[0]['stopped'], 'a new sound on channel 0 did not stop the old one')
        self.assertFalse(any(s['loop'] for s in sources if s['seconds'] < 20))
        self.assertNoPageErrors()


    def test_audio_graph_follows_the_trace(self):
        # The Web Audio graph as the page builds it: every buffer source, the pass it
        # started and stopped in (trace lines printed so far), its length and looping, and
        # every value its gain node took and when. Level 0's start with the volume keys
        # down to 0 and up to 127 (the desktop's sound output test plays the same script).
        self.page.before_load("""
            window.__passes = 0;
            var log = console.log;
            console.log = function (line) {
                if (typeof line === 'string' && line.charAt(0) === '{') ++__passes;
                return log.apply(console, arguments);
            };
            var connect = AudioNode.prototype.connect;
            AudioNode.prototype.connect = function (target) {
                (this.__to = this.__to || []).push(target);
                return connect.apply(this, arguments);
            };
            var value = Object.getOwnPropertyDescriptor(AudioParam.prototype, 'value');
            Object.defineProperty(AudioParam.prototype, 'value', {
                get: value.get, configurable: true,
                set: function (v) {
                    value.set.call(this, v);
                    if (this.__gains) this.__gains.push([__passes, this.value]);
                }
            });
            window.__sources = [];
            var start = AudioBufferSourceNode.prototype.start, stop = AudioBufferSourceNode.prototype.stop;
            AudioBufferSourceNode.prototype.start = function () {
                // source -> panner -> gain -> destination
                var gain = null, node = this;
                while (node.__to && !gain) {
                    node = node.__to[0];
                    if (node instanceof GainNode) gain = node.gain;
                }
                this.__entry = { pass: __passes, seconds: this.buffer.duration, loop: this.loop,
                                 loopStart: this.loopStart, loopEnd: this.loopEnd, stopped: null,
                                 gains: gain ? [[__passes, gain.value]] : [] };
                if (gain) gain.__gains = this.__entry.gains;
                __sources.push(this.__entry);
                return start.apply(this, arguments);
            };
            AudioBufferSourceNode.prototype.stop = function () {
                if (this.__entry && this.__entry.stopped === null) this.__entry.stopped = __passes;
                return stop.apply(this, arguments);
            };
        """)
        self.open('warp=0&input=sound_volume.txt&frames=270&trace')
        self.start()
        self.assertEqual(self.wait_end(), 0)
        self.assertNoPageErrors()
        trace = trace_lines(self.page)
        self.assertEqual(len(trace), 270)
        sources = self.page.evaluate('__sources')
        data = os.path.join(os.path.dirname(NATIVE), 'data')

        def seconds(name):
            path = os.path.join(data, name)
            if not os.path.exists(path):
                return None
            if name.endswith('.wav'):
                with wave.open(path) as w:
                    return w.getnframes() / w.getframerate()
            return int(subprocess.check_output(['soxi', '-s', path])) / 22050

        def volume_before(p):
            # The volume keys are read in the pass's poll, after its sounds start.
            return trace[p - 1]['Volume'] if p > 0 else 100

        events = [(line['FrameCounter'], kind, n) for line in trace for kind, n in line['events']]
        channel = [(p, seconds(('s%d' if kind == 'effect' else 'e%d') % n + '.wav'), '%s %d of pass %d' % (kind, n, p))
                   for p, kind, n in events if kind in ('effect', 'speech')]
        channel = [c for c in channel if c[1] is not None]
        music = [(p, n) for p, kind, n in events if kind == 'music']
        # Tracks last 20 s or more, effects and speech clips under 15 s.
        played = [s for s in sources if s['seconds'] < 15]
        looping = [s for s in sources if s['seconds'] >= 15]

        # Every effect and speech clip: a buffer of its length, started in its pass at the
        # volume of the moment, stopped when the next sound on channel 0 starts.
        self.assertEqual(len(played), len(channel))
        for i, ((p, length, name), s) in enumerate(zip(channel, played)):
            self.assertEqual((s['pass'], s['loop']), (p, False), name)
            self.assertAlmostEqual(s['seconds'], length, delta=0.002, msg=name)
            self.assertAlmostEqual(s['gains'][0][1], volume_before(p) / 128, delta=1e-6, msg=name)
            if i + 1 < len(channel):
                cut = channel[i + 1][0]
                if s['stopped'] is not None:
                    self.assertEqual(s['stopped'], cut, name + ' stopped before the next sound started')
                else:
                    self.assertLess(p + length * 25, cut + 1, name + ' plays on under the next sound')

        # Every track: a whole-buffer loop of its length from its pass (the browser decodes
        # a track it has not played before first, which may take a few passes: three on two
        # busy cores), stopped by the next.
        tracks = [(p, n) for p, n in music if n != 128]
        self.assertEqual(len(looping), len(tracks))
        for (p, n), s in zip(tracks, looping):
            self.assertIn(s['pass'] - p, range(7), 'music %d of pass %d starts in pass %d' % (n, p, s['pass']))
            self.assertEqual((s['loop'], s['loopStart'], s['loopEnd']), (True, 0, 0), 'music %d loops' % n)
            self.assertAlmostEqual(s['seconds'], seconds('%d.ogg' % n), delta=0.002, msg='music %d' % n)
            self.assertAlmostEqual(s['gains'][0][1], volume_before(p) / 128, delta=1e-6, msg='music %d' % n)
            after = [q for q, _ in music if q > p]
            if after:
                self.assertEqual(s['stopped'], after[0], 'music %d is not replaced by the next' % n)

        # Each volume step reaches the gain of every sound still playing, in the pass of
        # the key: the music's and the clip's alike, 0 included.
        steps = [(p, n) for p, kind, n in events if kind == 'volume']
        self.assertIn(0, [v for _, v in steps])
        self.assertIn(127, [v for _, v in steps])
        for p, v in steps:
            live = [s for s in sources if s['pass'] <= p and (s['stopped'] is None or s['stopped'] > p)
                    and (s['loop'] or p < s['pass'] + s['seconds'] * 25 - 1)]
            self.assertTrue(any(s['loop'] for s in live), 'no music playing at pass %d' % p)
            for s in live:
                self.assertIn([p, v / 128], [[q, round(g * 128) / 128] for q, g in s['gains']],
                              'volume %d of pass %d not applied to a sound started in pass %d' % (v, p, s['pass']))


class Network(PageCase):
    def test_the_page_reaches_only_its_own_files(self):
        other = PageServer([FIXTURES])   # another origin, which the page must not reach
        try:
            self.open('frames=40&input=menu.txt')
            self.start()
            self.assertEqual(self.wait_end(), 0)
            reached = self.page.evaluate(
                "fetch(%s).then(function () { return 'reached'; }, function () { return 'refused'; })"
                % json.dumps(other.url('menu.txt')))
            self.assertEqual(reached, 'refused')
            self.assertEqual(other.requests, [])
            own = {'covert.html', 'covert.css', 'covert-page.js', 'covert-data.js', 'covert.data',
                   'covert.js', 'covert.wasm', 'menu.txt'}
            for url in self.page.requested_urls():
                if url.startswith(('data:', 'blob:')):
                    continue
                self.assertTrue(url.startswith(server.origin + '/'), url)
                self.assertIn(url[len(server.origin) + 1:].split('?')[0], own)
        finally:
            other.close()


# Key events as a US keyboard sends them: key, code, Windows key code, text.
KEYS = {
    'z': ('z', 'KeyZ', 90, 'z'), 'x': ('x', 'KeyX', 88, 'x'), 'c': ('c', 'KeyC', 67, 'c'),
    'q': ('q', 'KeyQ', 81, 'q'), 'p': ('p', 'KeyP', 80, 'p'), 'space': (' ', 'Space', 32, ' '),
    'ctrl': ('Control', 'ControlLeft', 17, None), 'enter': ('Enter', 'Enter', 13, '\r'),
    'kpenter': ('Enter', 'NumpadEnter', 13, '\r'), 'tab': ('Tab', 'Tab', 9, None),
    'rshift': ('Shift', 'ShiftRight', 16, None), 'right': ('ArrowRight', 'ArrowRight', 39, None),
    'up': ('ArrowUp', 'ArrowUp', 38, None), 'kp7': ('7', 'Numpad7', 103, '7'),
    'kp8': ('ArrowUp', 'Numpad8', 38, None), 'equal': ('=', 'Equal', 187, '='),
    'plus': ('+', 'Equal', 187, '+'), 'minus': ('-', 'Minus', 189, '-'),
    'underscore': ('_', 'Minus', 189, '_'),
}
SHIFT = 8   # the protocol's modifier bit


def held(slot):
    return lambda line, before: line['ButtonCounters'][slot] > 0


def direction(code):
    return lambda line, before: line['DirectionCode'] == code


def louder(line, before):
    return line['Volume'] > before['Volume']


def quieter(line, before):
    return line['Volume'] < before['Volume']


def anything(line, before):
    return True


class Player(PageCase):
    """Plays the running page with keys and reads the game's answer in its trace."""

    def press(self, names, modifiers=0):
        for name in names:
            key, code, number, text = KEYS[name]
            self.page.key('keyDown', key, code, number, text, modifiers)

    def release(self, names, modifiers=0):
        for name in reversed(names):
            key, code, number, _ = KEYS[name]
            self.page.key('keyUp', key, code, number, None, modifiers)

    def wait_line(self, start, condition, what):
        """The first trace line from console line `start` on that meets `condition`
        (which also gets the line before `start`)."""
        before = None
        if 0 < start <= len(self.page.console()):
            before = trace_lines(self.page, start - 1)[0]
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            for line in trace_lines(self.page, start):
                if condition(line, before):
                    return line
            time.sleep(0.05)
        self.fail('the game never saw ' + what)

    def idle(self):
        """Waits until a trace line shows no button held (a held volume key keeps the
        volume bar's countdown at 20)."""
        self.wait_line(len(self.page.console()),
                       lambda l, b: l['AnyButton'] == 0 and l['DirectionCode'] == 255 and l['VolumeBarCountdown'] < 19,
                       'all buttons up')

    def run_game(self):
        self.open('trace')
        self.start()
        self.page.wait_for('covertPage.frames > 2')

class Input(Player):
    def test_keyboard_as_on_the_desktop(self):
        cases = [  # keys held together, Shift, what the game sees
            (['z'], 0, held(0), 'A'), (['space'], 0, held(0), 'A'), (['x'], 0, held(1), 'X'),
            (['ctrl'], 0, held(1), 'X'), (['c'], 0, held(2), 'B'), (['tab'], 0, held(9), 'SELECT'),
            (['rshift'], 0, held(9), 'SELECT'), (['right'], 0, direction(2), 'right'),
            (['up', 'right'], 0, direction(1), 'up-right from two arrows'),
            (['kp7'], 0, direction(7), 'up-left from keypad 7'), (['kp8'], 0, direction(0), 'up from keypad 8'),
            (['equal'], 0, louder, 'volume up from ='),
            (['plus'], SHIFT, louder, 'volume up from + (Shift and =)'),
            (['minus'], 0, quieter, 'volume down from -'),
            (['underscore'], SHIFT, quieter, 'volume down from Shift and - (the key, as SDL names it)'),
            (['enter'], 0, held(8), 'START'), (['kpenter'], 0, held(8), 'START from keypad Enter'),
        ]
        self.run_game()
        for names, modifiers, condition, what in cases:
            with self.subTest(what):
                self.idle()
                start = len(self.page.console())
                self.press(names, modifiers)
                self.wait_line(start, condition, what)
                self.release(names, modifiers)

    def test_short_taps_count_and_lost_focus_releases(self):
        self.run_game()
        # Down and up in one go, between two polls: still one pass with A pressed.
        self.idle()
        start = len(self.page.console())
        self.page.evaluate("['keydown', 'keyup'].forEach(function (type) {"
                           " window.dispatchEvent(new KeyboardEvent(type, { key: 'z', code: 'KeyZ' })); })")
        line = self.wait_line(start, held(0), 'a tap of Z')
        self.assertEqual(line['ButtonCounters'][0], 1)
        # A key let go while the page has no focus sends no key-up: leaving lets it go.
        self.idle()
        start = len(self.page.console())
        self.press(['x'])
        self.wait_line(start, held(1), 'X held')
        start = len(self.page.console())
        self.page.evaluate("window.dispatchEvent(new Event('blur'))")
        # Leaving also pauses: back on the page, a key (Q, bound to nothing) plays on.
        self.page.wait_for('covertPage.paused')
        self.press(['q'])
        self.release(['q'])
        self.wait_line(start, lambda l, b: l['ButtonCounters'][1] == 0, 'X let go on leaving the page')
        self.release(['x'])

    def test_pause_holds_every_pass_until_a_key(self):
        self.run_game()
        self.idle()
        band = (8, 8, 24)   # the pause screen's band across the picture, RGB565 widened

        def passes():
            return len(trace_lines(self.page))

        def band_shown():
            width, height, rgb = self.page.screenshot('#screen')
            i = 3 * ((height * 100 // 240) * width + 4)   # row 100 of 240, at the left edge
            return tuple(rgb[i:i + 3]) == band

        for how, do_pause in [('P', lambda: (self.press(['p']), self.release(['p']))),
                              ('leaving the page', lambda: self.page.evaluate("window.dispatchEvent(new Event('blur'))"))]:
            with self.subTest(how):
                do_pause()
                self.page.wait_for('covertPage.paused')
                time.sleep(0.3)
                held = passes()
                time.sleep(1)
                self.assertEqual(passes(), held, 'passes ran while paused by ' + how)
                self.assertTrue(band_shown(), 'the picture does not show the pause screen')
                # Z, the A button, resumes and is not a press for the game.
                start = len(self.page.console())
                self.press(['z'])
                self.release(['z'])
                self.wait_line(start + 5, anything, 'five passes after the resume')
                self.assertFalse(any(l['ButtonCounters'][0] for l in trace_lines(self.page, start)))
                self.assertFalse(band_shown(), 'the pause screen stayed')

    def test_alt_enter_is_fullscreen_not_start(self):
        self.run_game()
        self.idle()
        start = len(self.page.console())
        self.press(['enter'], modifiers=1)   # Alt
        self.page.wait_for("document.fullscreenElement === document.getElementById('stage')")
        self.release(['enter'], modifiers=1)
        self.wait_line(start + 10, anything, 'ten more passes')
        self.assertFalse(any(l['ButtonCounters'][8] for l in trace_lines(self.page, start)))

    def test_key_bindings_kept_in_the_browser(self):
        self.open('trace')
        self.page.wait_for("covertPage.state === 'ready'")
        self.page.evaluate('localStorage.clear()')
        # Bind A to Q in the controls table.
        self.page.click('#bindings tr[data-button="12"] button')
        self.press(['q'])
        self.release(['q'])
        self.assertEqual(self.page.evaluate(
            "document.querySelector('#bindings tr[data-button=\"12\"] td.keys').textContent"), 'Q')
        stored = self.page.evaluate("localStorage.getItem('covert.settings')")
        self.assertIn('\nkey_a = q\n', stored)
        self.assertEqual(stored.count('key_a ='), 1)
        # A new visit plays with it: Q is A, Z is nothing any more.
        self.run_game()
        self.idle()
        start = len(self.page.console())
        self.press(['z'])
        self.wait_line(start + 5, anything, 'five passes with Z held')
        self.release(['z'])
        self.press(['q'])
        self.wait_line(start, held(0), 'A from Q')
        self.release(['q'])
        before_q = [l for l in trace_lines(self.page, start)]
        first_a = next(i for i, l in enumerate(before_q) if l['ButtonCounters'][0])
        self.assertGreaterEqual(first_a, 5)
        # The settings file of the program is the stored text: no warnings about it.
        self.assertEqual(self.page.console(('error', 'warning')), [])
        # Default keys: the stored text goes, Z is A again.
        self.page.click('#default-keys')
        self.assertIsNone(self.page.evaluate("localStorage.getItem('covert.settings')"))
        self.idle()
        start = len(self.page.console())
        self.press(['z'])
        self.wait_line(start, held(0), 'A from Z after the defaults')
        self.release(['z'])

    def test_gamepad_as_on_the_desktop(self):
        # A pad the browser knows the layout of ("standard"), with a state this test sets.
        self.page.before_load("""
            window.__pad = { buttons: [], axes: [0, 0, 0, 0] };
            for (var i = 0; i < 17; ++i) __pad.buttons.push({ pressed: false, value: 0 });
            navigator.getGamepads = function () {
                return [{ id: 'test pad', index: 0, connected: true, mapping: 'standard',
                          buttons: __pad.buttons, axes: __pad.axes, timestamp: 0 }, null, null, null];
            };
            window.__press = function (n, down) { __pad.buttons[n] = { pressed: down, value: down ? 1 : 0 }; };
        """)
        cases = [  # standard button or axis, what the game sees
            ('button', 0, held(0), 'A from the bottom face button'),
            ('button', 2, held(1), 'X from the left face button'),
            ('button', 1, held(2), 'B from the right face button'),
            ('button', 3, held(3), 'Y from the top face button'),
            ('button', 4, held(4), 'L from the left shoulder'),
            ('button', 9, held(8), 'START from start'),
            ('button', 8, held(9), 'SELECT from back'),
            ('button', 15, direction(2), 'right from the d-pad'),
            ('button', 12, direction(0), 'up from the d-pad'),
            ('axis', 0, direction(6), 'left from the stick'),
            ('axis', 1, direction(0), 'up from the stick'),
        ]
        self.run_game()
        for kind, number, condition, what in cases:
            with self.subTest(what):
                self.idle()
                start = len(self.page.console())
                if kind == 'button':
                    self.page.evaluate('__press(%d, true)' % number)
                else:
                    self.page.evaluate('__pad.axes[%d] = -1' % number)
                self.wait_line(start, condition, what)
                if kind == 'button':
                    self.page.evaluate('__press(%d, false)' % number)
                else:
                    self.page.evaluate('__pad.axes[%d] = 0' % number)


class Recording(Player):
    def test_a_session_in_the_page_replays_natively(self):
        # Played in the page with the keyboard and sound, recorded there: the recording
        # replays headless on the desktop to the same pictures, pass by pass.
        self.open('frames=150&trace&record=session.txt')
        self.start()
        for key, condition, what in [('enter', lambda l, b: l['CurrentScene'] == 8, 'the menu'),
                                     ('right', lambda l, b: l['MenuSelection'] == 1, 'the next menu item')]:
            start = len(self.page.console())
            self.press([key])
            self.wait_line(start, condition, what)
            self.release([key])
            # A pause on the way, which the recording does not see.
            for pause_key in ('p', 'q'):
                self.page.wait_for('covertPage.paused === %s' % ('false' if pause_key == 'p' else 'true'))
                self.press([pause_key])
                self.release([pause_key])
                time.sleep(0.5)
        self.assertEqual(self.wait_end(), 0)
        played = [(l['FrameCounter'], l['ButtonCounters'], l['canvas']) for l in trace_lines(self.page)]
        self.assertEqual(len(played), 150)
        recording = bytes(self.page.evaluate("Array.from(Module.FS.readFile('session.txt'))"))
        self.assertIn(b'START', recording)
        self.assertIn(b'RIGHT', recording)
        self.assertEqual(self.page.evaluate("document.querySelector('#file-list a').download"), 'session.txt')
        with tempfile.TemporaryDirectory() as tmp:
            with open(tmp + '/session.txt', 'wb') as f:
                f.write(recording)
            status, out, _ = native(['--headless', '--frames', '150', '--trace', '-', '--input', tmp + '/session.txt'])
        self.assertEqual(status, 0)
        replayed = [(l['FrameCounter'], l['ButtonCounters'], l['canvas'])
                    for l in map(json.loads, out.decode().splitlines())]
        self.assertTrue(played == replayed, 'the replay differs from the session in the page')


if __name__ == '__main__':
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    WEB, NATIVE, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
    for path in (os.path.join(WEB, 'covert.html'), NATIVE):
        if not os.path.isfile(path):
            sys.exit('page_test.py: %s is missing: build it first' % path)
    LEVEL_SCRIPTS = os.path.join(SOURCE, 'tests', 'replay', 'levels')
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
