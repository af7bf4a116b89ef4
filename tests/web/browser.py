"""browser.py -- the web page in a real browser, for tests and measurements: Debian's
chromium, headless, driven over the DevTools protocol on a pipe (no extra libraries), and
a small web server on 127.0.0.1 that serves the page's files and nothing else."""

import base64
import fcntl
import http.server
import json
import os
import shutil
import socketserver
import struct
import subprocess
import tempfile
import threading
import time
import zlib


class PageServer:
    """Serves files from `roots` (the first that holds a name wins) on 127.0.0.1, on a
    port of its own; remembers every path asked for."""

    def __init__(self, roots):
        self.roots = [os.path.abspath(r) for r in roots]
        self.requests = []
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def translate_path(self, path):
                name = path.split('?', 1)[0].split('#', 1)[0].lstrip('/')
                server.requests.append(name)
                for root in server.roots:
                    full = os.path.normpath(os.path.join(root, name))
                    if full.startswith(root + os.sep) and os.path.isfile(full):
                        return full
                return os.path.join(server.roots[0], '.missing', name)

            def log_message(self, *args):
                pass

        Handler.extensions_map = dict(Handler.extensions_map, **{'.wasm': 'application/wasm', '.js': 'text/javascript'})
        socketserver.TCPServer.allow_reuse_address = True
        self.httpd = socketserver.ThreadingTCPServer(('127.0.0.1', 0), Handler)
        self.httpd.daemon_threads = True
        self.origin = 'http://127.0.0.1:%d' % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return self.origin + '/' + path

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Chromium:
    """One headless chromium with a fresh profile, talked to over --remote-debugging-pipe."""

    def __init__(self, width=1280, height=1024, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix='covert-chromium-')
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        args = ['chromium', '--headless', '--disable-gpu', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--user-data-dir=' + self.profile, '--remote-debugging-pipe',
                '--window-size=%d,%d' % (width, height),
                # Exact colours and one device pixel per CSS pixel, so screenshots compare.
                '--force-color-profile=srgb', '--force-device-scale-factor=1',
                '--mute-audio', '--no-default-browser-check',
                # Containers often have a small /dev/shm.
                '--disable-dev-shm-usage']
        if os.geteuid() == 0:
            args.append('--no-sandbox')   # chromium refuses to run as root otherwise
        args += list(extra_args) + ['about:blank']

        def child_fds():
            # The protocol's pipe: the browser reads fd 3 and writes fd 4. Both ends move
            # above 4 first, so that neither lands on the other's number, and then dup2
            # to a different number gives descriptors without close-on-exec (the pipe
            # may already be fd 3, and dup2(3, 3) would leave it closed at exec).
            high_r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 5)
            high_w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 5)
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)
            os.close(high_r)
            os.close(high_w)

        self.log = open(os.path.join(self.profile, 'chromium.log'), 'wb')
        self.process = subprocess.Popen(args, preexec_fn=child_fds, close_fds=False, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log, start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._lock = threading.Condition()
        self._replies = {}
        self._events = []   # (sessionId, method, params), in arrival order
        self._closed = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buffer = b''
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 20)
            except OSError:
                chunk = b''
            if not chunk:
                with self._lock:
                    self._closed = True
                    self._lock.notify_all()
                return
            buffer += chunk
            while b'\0' in buffer:
                message, buffer = buffer.split(b'\0', 1)
                data = json.loads(message)
                with self._lock:
                    if 'id' in data:
                        self._replies[data['id']] = data
                    else:
                        self._events.append((data.get('sessionId'), data['method'], data.get('params', {})))
                    self._lock.notify_all()

    def send(self, method, params=None, session=None, timeout=60):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {'id': ident, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self._to_browser, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._replies:
                if self._closed:
                    raise RuntimeError('chromium went away during ' + method)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(method)
                self._lock.wait(left)
            reply = self._replies.pop(ident)
        if 'error' in reply:
            raise RuntimeError('%s: %s' % (method, reply['error']))
        return reply.get('result', {})

    def events(self, session, method=None, start=0):
        with self._lock:
            return [e for e in self._events[start:] if e[0] == session and (method is None or e[1] == method)]

    def event_count(self):
        with self._lock:
            return len(self._events)

    def new_page(self, width=None, height=None):
        target = self.send('Target.createTarget', {'url': 'about:blank'})['targetId']
        session = self.send('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
        return Page(self, session, width, height)

    def close(self):
        try:
            self.send('Browser.close', timeout=10)
            self.process.wait(timeout=10)
        except Exception:
            pass
        if self.process.poll() is None:
            os.killpg(self.process.pid, 9)
            self.process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab: console lines, page errors and requests are kept from its start."""

    def __init__(self, browser, session, width, height):
        self.browser = browser
        self.session = session
        self.start = browser.event_count()
        for domain in ('Runtime', 'Page', 'Network'):
            self.send(domain + '.enable')
        if width and height:
            self.send('Emulation.setDeviceMetricsOverride',
                      {'width': width, 'height': height, 'deviceScaleFactor': 0, 'mobile': False})

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def before_load(self, source):
        """JavaScript run in every document before the page's own scripts."""
        self.send('Page.addScriptToEvaluateOnNewDocument', {'source': source})

    def open(self, url):
        self.start = self.browser.event_count()
        self.send('Page.navigate', {'url': url})
        self.wait_for("document.readyState === 'complete'")

    def evaluate(self, expression):
        result = self.send('Runtime.evaluate', {'expression': expression, 'returnByValue': True, 'awaitPromise': True})
        if 'exceptionDetails' in result:
            raise RuntimeError('%s: %s' % (expression, result['exceptionDetails']))
        return result['result'].get('value')

    def wait_for(self, expression, timeout=120):
        """Waits until `expression` is true in the page; fails after `timeout` seconds (a hang)."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression)
            except RuntimeError:
                value = None   # the page is between documents
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError('the page never got to: ' + expression)
            time.sleep(0.05)

    def console(self, kinds=('log',)):
        """The text of the console messages of these kinds since the page was opened."""
        lines = []
        for _, _, params in self.browser.events(self.session, 'Runtime.consoleAPICalled', self.start):
            if params['type'] in kinds:
                lines.append(' '.join(str(a.get('value', a.get('description', ''))) for a in params['args']))
        return lines

    def errors(self):
        return [p['exceptionDetails'] for _, _, p in
                self.browser.events(self.session, 'Runtime.exceptionThrown', self.start)]

    def requested_urls(self):
        return [p['request']['url'] for _, _, p in
                self.browser.events(self.session, 'Network.requestWillBeSent', self.start)]

    def click(self, selector):
        box = self.evaluate("(function(){var e=document.querySelector(%s);e.scrollIntoView({block:'center'});"
                            "var r=e.getBoundingClientRect();return [r.left+r.width/2, r.top+r.height/2];})()"
                            % json.dumps(selector))
        for kind in ('mousePressed', 'mouseReleased'):
            self.send('Input.dispatchMouseEvent',
                      {'type': kind, 'x': box[0], 'y': box[1], 'button': 'left', 'clickCount': 1})

    def key(self, kind, key, code, key_code, text=None, modifiers=0):
        """One key event ('keyDown' or 'keyUp') as a keyboard sends it."""
        params = {'type': kind, 'key': key, 'code': code, 'windowsVirtualKeyCode': key_code,
                  'nativeVirtualKeyCode': key_code, 'modifiers': modifiers}
        if text and kind == 'keyDown':
            params['text'] = text
        self.send('Input.dispatchKeyEvent', params)

    def screenshot(self, selector):
        """The element as the screen shows it: (width, height, RGB bytes)."""
        box = self.evaluate("(function(){var r=document.querySelector(%s).getBoundingClientRect();"
                            "return [r.left, r.top, r.width, r.height];})()" % json.dumps(selector))
        shot = self.send('Page.captureScreenshot', {
            'format': 'png', 'captureBeyondViewport': False,
            'clip': {'x': box[0], 'y': box[1], 'width': box[2], 'height': box[3], 'scale': 1}})
        return decode_png(base64.b64decode(shot['data']))


def decode_png(data):
    """(width, height, RGB bytes) of an 8-bit RGB or RGBA PNG."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG file')
    at, idat, width, height, kind = 8, b'', 0, 0, 0
    while at < len(data):
        length, name = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if name == b'IHDR':
            width, height, depth, kind = struct.unpack('>IIBB', body[:10])
            if depth != 8 or kind not in (2, 6) or body[12] != 0:
                raise ValueError('unsupported PNG: depth %d colour type %d' % (depth, kind))
        elif name == b'IDAT':
            idat += body
        at += 12 + length
    channels = 3 if kind == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray(stride * height)
    previous = bytearray(stride)
    at = 0
    for y in range(height):
        kind_of_filter = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + a) & 255
            elif kind_of_filter == 2:
                line[i] = (line[i] + b) & 255
            elif kind_of_filter == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out[y * stride:(y + 1) * stride] = line
        previous = line
    if channels == 4:
        out = bytearray(v for i, v in enumerate(out) if i % 4 != 3)
    return width, height, bytes(out)
