#!/usr/bin/python3
"""An XModem peer on its standard input and output (a raw tty or pipes),
with python3-xmodem: an implementation independent of lrzsz.

  xmodem_peer.py send FILE [1k]     sends FILE (checksum or CRC, as asked)
  xmodem_peer.py recv FILE [sum]    receives into FILE (CRC, or checksum)
  xmodem_peer.py wait-nak           swallows its input up to the first NAK, so
                                    that a sender started next sees only later
                                    requests

Exits 0 when the transfer succeeded, 1 otherwise.
"""

import os
import select
import sys

import xmodem


def getc(size, timeout=1):
    data = b''
    while len(data) < size:
        ready, _, _ = select.select([0], [], [], timeout)
        if not ready:
            break
        chunk = os.read(0, size - len(data))
        if not chunk:
            break
        data += chunk
    return data or None


def putc(data, timeout=1):
    os.write(1, data)
    return len(data)


def main():
    direction = sys.argv[1]
    if direction == 'wait-nak':
        while os.read(0, 1) not in (b'\x15', b''):
            pass
        return
    path = sys.argv[2]
    option = sys.argv[3] if len(sys.argv) > 3 else ''
    if direction == 'send':
        modem = xmodem.XMODEM(getc, putc, mode='xmodem1k' if option == '1k' else 'xmodem')
        with open(path, 'rb') as stream:
            ok = modem.send(stream, retry=30, timeout=60, quiet=True)
    else:
        modem = xmodem.XMODEM(getc, putc)
        with open(path, 'wb') as stream:
            ok = modem.recv(stream, crc_mode=0 if option == 'sum' else 1, retry=30,
                            timeout=60, quiet=True) is not None
    sys.exit(0 if ok else 1)


if __name__ == '__main__':
    main()
