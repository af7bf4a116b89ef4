"""browser_fd_test.py -- the browser helper starts chromium when nothing else holds file
descriptors 3 and 4, as in a shell or a CI job started afresh: the protocol's pipe ends
must reach the browser open, not closed at exec. (Under ctest something else usually
holds fd 3, which hid a fault here.)"""

import os
import subprocess
import sys


def main():
    if sys.argv[1:] != ['child']:
        # A child of our own with every descriptor above 2 closed.
        sys.exit(subprocess.run([sys.executable, os.path.abspath(__file__), 'child'], close_fds=True).returncode)
    for fd in (3, 4):
        try:
            os.fstat(fd)
            print('FAIL: fd %d is open in the child; the test shows nothing' % fd)
            sys.exit(1)
        except OSError:
            pass
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import browser
    chromium = browser.Chromium()
    try:
        version = chromium.send('Browser.getVersion', timeout=60)
        print('ok: with fds 3 and 4 free, chromium answers over the pipe:', version.get('product'))
    except Exception as error:   # the browser went away or did not answer
        print('FAIL: with fds 3 and 4 free, chromium did not answer: %s' % error)
        with open(chromium.log.name, 'rb') as log:
            print(log.read().decode(errors='replace')[-2000:])
        sys.exit(1)
    finally:
        chromium.close()


if __name__ == '__main__':
    main()
