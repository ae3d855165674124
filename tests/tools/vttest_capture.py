#!/usr/bin/env python3
"""Captures vttest's screens on a pty for the vttest_screens test.

    vttest_capture.py OUT_DIR MENU...     e.g. tests/terminal/vttest 1 2 8

vttest runs at 80 x 24 with TERM=vt100; its question for the terminal's
attributes is answered as a VT100 with the advanced video option. Each menu
number is sent with Enter, then Enter after every screen once its output
has gone quiet, until vttest's main menu comes back. Every screen's bytes go
to OUT_DIR/NN-mMENU-K.bin (00-main.bin: the start and the main menu).
"""
import os, pty, select, sys, time, fcntl, termios, struct
out = sys.argv[1]; menus = sys.argv[2:]
os.makedirs(out, exist_ok=True)
pid, fd = pty.fork()
if pid == 0:
    os.environ['TERM'] = 'vt100'
    os.execvp('vttest', ['vttest', '24x80.80'])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 24, 80, 0, 0))
def read_quiet(quiet=0.6, limit=20):
    data = b''; end = time.time() + limit
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r: break
        try: b = os.read(fd, 65536)
        except OSError: break
        if not b: break
        data += b
        if b'\x1b[c' in b or b'\x1b[0c' in b:
            os.write(fd, b'\x1b[?1;2c')
    return data
chunks = []
chunks.append(('main', read_quiet()))
for m in menus:
    os.write(fd, (m + '\r').encode())
    k = 0
    while True:
        k += 1
        d = read_quiet()
        chunks.append(('m%s-%02d' % (m, k), d))
        if b'Enter choice number' in d or not d or k > 60: break
        os.write(fd, b'\r')
os.write(fd, b'0\r'); time.sleep(0.5)
for i, (name, d) in enumerate(chunks):
    open(os.path.join(out, '%02d-%s.bin' % (i, name)), 'wb').write(d)
    print(i, name, len(d), d[-60:])
