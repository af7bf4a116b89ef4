"""web_page.py -- figures of the web build in headless chromium, served from 127.0.0.1:
what the page downloads (raw and as gzip -9 would send it), the time to the first picture,
the frames per second the page holds (its own frame counter over 30 s) and how fast a
headless run goes in the page.

Usage: python3 bench/web_page.py [BUILD_WEB_DIR] [SOURCE_DIR]"""

import gzip
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'web'))
from browser import Chromium, PageServer  # noqa: E402

WEB = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build-web'))
SOURCE = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, '..'))
PAGE_FILES = ['covert.html', 'covert.css', 'covert-page.js', 'covert-data.js', 'covert.js', 'covert.wasm',
              'covert.data']


def gzipped(path):
    with open(path, 'rb') as f:
        return len(gzip.compress(f.read(), 9))


def sizes():
    print('download (bytes)            raw     gzip -9')
    total = [0, 0]
    for name in PAGE_FILES:
        path = os.path.join(WEB, name)
        raw, packed = os.path.getsize(path), gzipped(path)
        total[0] += raw
        total[1] += packed
        print('  %-18s %12d %11d' % (name, raw, packed))
    print('  %-18s %12d %11d' % ('all', total[0], total[1]))
    kinds = {}
    data = os.path.join(WEB, 'data')
    for name in sorted(os.listdir(data)):
        kind = ('levels' if name.startswith('level') else os.path.splitext(name)[1][1:] + ' files')
        entry = kinds.setdefault(kind, [0, 0, 0])
        entry[0] += 1
        entry[1] += os.path.getsize(os.path.join(data, name))
        entry[2] += gzipped(os.path.join(data, name))
    print('data/ by kind                raw     gzip -9')
    for kind, (count, raw, packed) in sorted(kinds.items()):
        print('  %-18s %12d %11d  (%d files, %.1fx)' % (kind, raw, packed, count, raw / packed))


def startup(server, runs=5):
    ready, first = [], []
    for _ in range(runs):
        browser = Chromium()   # a fresh profile: nothing cached
        try:
            page = browser.new_page()
            page.open(server.url('covert.html'))
            page.wait_for("covertPage.state === 'ready'")
            page.click('#start')
            page.wait_for('covertPage.firstPictureMs !== null')
            ready.append(page.evaluate('covertPage.readyMs'))
            first.append(page.evaluate('covertPage.firstPictureMs'))
        finally:
            browser.close()
    print('start-up (ms after the page was asked for, %d cold loads): ready to start %s, first picture %s'
          ' (the click is sent as soon as the page is ready)' % (runs, spread(ready), spread(first)))


def spread(values):
    return 'median %.0f (%.0f-%.0f)' % (statistics.median(values), min(values), max(values))


def frame_rate(server, query, what, seconds=30):
    browser = Chromium()
    try:
        page = browser.new_page()
        page.open(server.url('covert.html?' + query))
        page.wait_for("covertPage.state === 'ready'")
        page.click('#start')
        page.wait_for('covertPage.frames >= 25')
        f0, t0 = page.evaluate('[covertPage.frames, performance.now()]')
        time.sleep(seconds)
        f1, t1 = page.evaluate('[covertPage.frames, performance.now()]')
        print('frames per second, %s: %.2f (%d frames in %.1f s)' % (what, (f1 - f0) * 1000 / (t1 - t0), f1 - f0,
                                                                     (t1 - t0) / 1000))
    finally:
        browser.close()


def headless_speed(server):
    browser = Chromium()
    try:
        page = browser.new_page()
        page.open(server.url('covert.html?headless&input=whole_game.txt'))
        page.wait_for("covertPage.state === 'running'")
        start = page.evaluate('performance.now()')
        page.wait_for("covertPage.state === 'ended'", timeout=600)
        took = page.evaluate('performance.now()') - start
        print('headless in the page: the whole game (8199 passes) in %.1f s = %.0f passes/s'
              % (took / 1000, 8199 * 1000 / took))
    finally:
        browser.close()


def main():
    sizes()
    server = PageServer([WEB, os.path.join(SOURCE, 'tests', 'replay', 'levels')])
    try:
        startup(server)
        frame_rate(server, '', 'front end from power-on')
        frame_rate(server, 'warp=1&input=level1.txt', 'level 1 played by its script')
        headless_speed(server)
    finally:
        server.close()


if __name__ == '__main__':
    main()
