#!/usr/bin/python3
"""The yardstick of the XModem benchmark: lrzsz against lrzsz over the same
telnetd, through Debian's telnet client. socat joins the client's pty to
this script, which logs in to the test's login script, starts sx on the far
side and then becomes the near side's rx:

  socat EXEC:'telnet -8 -E 127.0.0.1 PORT',pty,raw,echo=0 \\
        EXEC:'xmodem_pair.py FOLDER FILE'

The far sx sends FILE with 1K blocks; rx receives it with CRC into
FILE.pair. Exits 1 when the login does not come.
"""

import os
import sys


def read_until(text):
    seen = b''
    while not seen.endswith(text):
        chunk = os.read(0, 1)
        if not chunk:
            sys.exit(1)
        seen += chunk


def main():
    folder, name = sys.argv[1], sys.argv[2]
    read_until(b'login: ')
    os.write(1, b'vxuser\r')
    read_until(b'Password: ')
    os.write(1, b'pw\r')
    read_until(b'$ ')
    far = "cd '%s'; stty raw -echo; sx -X -k -b -q %s; stty sane\r" % (folder, name)
    os.write(1, far.encode())
    # The shell's echo of the command line ends before sx starts.
    read_until(b'stty sane')
    # rx takes relative names only; the caller's PATH may not name it.
    os.chdir(folder)
    os.execv('/usr/bin/rx', ['rx', '-X', '-b', '-c', '-q', name + '.pair'])


if __name__ == '__main__':
    main()
