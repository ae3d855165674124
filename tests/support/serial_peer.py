#!/usr/bin/python3
"""The far end of a serial line for the serial and modem tests, started by
the test itself.

  serial_peer.py READY_FILE COM_LINK

Makes a socat pty pair in a folder of its own, links COM_LINK (the test
prefix's dosdevices/comN) to the near end and writes "CONTROL_PORT FOLDER"
or "ERROR reason" to READY_FILE. The test connects to the control port on
127.0.0.1 and sends one command a line; each gets one answer line:

  send HEX        write the bytes on the far end                 OK
  received        what the far end got so far                    RECEIVED HEX
  flood           write random bytes without pause until quiet   OK
  quiet           stop the flood                                 OK
  stty            stty -a of the near end, on one line           STTY text
  kill            end socat: the line goes away                  OK
  agetty          a test user and agetty on the far end          USER name password
  modem OPTION... the Hayes modem (hayes_modem.py) on the far    OK
                  end; its log is "modem.log" in FOLDER; with    (USER name
                  "agetty" its calls log in as a test user        password)
  run PROGRAM ARG... the program in FOLDER on pipes that this    OK
                  peer joins to the far end (lrzsz flushes a tty
                  it sits on, and loses bytes so)
  status          how the program of "run" is                    RUNNING or EXIT code

The peer, its user and its links go when the control connection closes,
and after a few minutes in any case.
"""

import os
import random
import secrets
import select
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty

LIFETIME = 300
HERE = os.path.dirname(os.path.abspath(__file__))


def write_ready(path, text):
    fd = os.open(path + '.tmp', os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, 'w') as f:
        f.write(text + '\n')
    os.rename(path + '.tmp', path)


def make_user():
    name = 'vxser%d' % os.getpid()
    password = secrets.token_hex(8)
    remove_user(name)
    subprocess.run(['/usr/sbin/useradd', '-m', '-s', '/bin/sh', name], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(['/usr/sbin/chpasswd'], input=('%s:%s\n' % (name, password)).encode(),
                   check=True)
    return name, password


def remove_user(name):
    subprocess.run(['/usr/sbin/userdel', '-r', '-f', name],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Line:
    """The socat pair and what runs on its far end."""

    def __init__(self, folder):
        self.near = os.path.join(folder, 'com')
        self.far = os.path.join(folder, 'far')
        self.folder = folder
        self.socat = subprocess.Popen(
            ['socat', 'pty,raw,echo=0,link=' + self.near, 'pty,raw,echo=0,link=' + self.far],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        for _ in range(100):
            if os.path.exists(self.near) and os.path.exists(self.far):
                break
            time.sleep(0.05)
        self.fd = os.open(self.far, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.received = bytearray()
        self.lock = threading.Lock()
        self.flooding = threading.Event()
        self.stopping = False
        self.user = None
        self.helper = None
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        while not self.stopping:
            if self.fd is None:
                return
            try:
                ready, _, _ = select.select([self.fd], [], [], 0.2)
                if ready:
                    data = os.read(self.fd, 65536)
                    with self.lock:
                        self.received += data
            except OSError:
                time.sleep(0.05)

    def flood(self):
        chunk = bytes(random.getrandbits(8) for _ in range(4096))
        while self.flooding.is_set() and self.fd is not None:
            try:
                os.write(self.fd, chunk)
            except OSError:
                time.sleep(0.01)

    def hand_over(self):
        """The far end goes to another program: this peer stops reading it."""
        self.stopping = True
        self.reader.join()
        os.close(self.fd)
        self.fd = None

    def relay(self, args):
        """The far end's bytes to the program's input, its output back."""
        self.stopping = True
        self.reader.join()
        # What waits on the line came before the program (the terminal's CR
        # after a transfer): at a shell the shell would have read it.
        termios.tcflush(self.fd, termios.TCIFLUSH)
        program = subprocess.Popen(args, cwd=self.folder, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.helper = program
        # Its output is passed on to the end, its input while it runs.
        for source, target, while_running in ((self.fd, program.stdin.fileno(), True),
                                              (program.stdout.fileno(), self.fd, False)):
            threading.Thread(target=self.pump, args=(program, source, target, while_running),
                             daemon=True).start()

    @staticmethod
    def pump(program, source, target, while_running):
        while not while_running or program.poll() is None:
            try:
                ready, _, _ = select.select([source], [], [], 0.2)
                if not ready:
                    continue
                data = os.read(source, 65536)
                if not data:
                    return
                while data:
                    data = data[os.write(target, data):]
            except OSError:
                return

    def command(self, words):
        verb = words[0]
        if verb == 'send':
            os.write(self.fd, bytes.fromhex(words[1] if len(words) > 1 else ''))
        elif verb == 'received':
            with self.lock:
                return 'RECEIVED ' + self.received.hex()
        elif verb == 'flood':
            self.flooding.set()
            threading.Thread(target=self.flood, daemon=True).start()
        elif verb == 'quiet':
            self.flooding.clear()
        elif verb == 'stty':
            out = subprocess.run(['stty', '-a', '-F', self.near], capture_output=True, text=True)
            return 'STTY ' + ' '.join(out.stdout.split())
        elif verb == 'kill':
            self.end_socat()
        elif verb == 'agetty':
            self.hand_over()
            self.user = make_user()
            pts = os.path.realpath(self.far)[len('/dev/'):]
            self.helper = subprocess.Popen(['/usr/sbin/agetty', '-8', '-L', pts, '9600', 'vt100'],
                                           start_new_session=True)
            return 'USER %s %s' % self.user
        elif verb == 'run':
            self.relay(words[1:])
        elif verb == 'status':
            code = self.helper.poll() if self.helper else None
            return 'RUNNING' if code is None else 'EXIT %d' % code
        elif verb == 'modem':
            self.hand_over()
            options = words[1:]
            if 'agetty' in options:
                self.user = make_user()
                options = [o for o in options if o != 'agetty'] + ['login=' + self.user[0]]
            log = os.path.join(self.folder, 'modem.log')
            open(log, 'w').close()
            self.helper = subprocess.Popen(
                ['/usr/bin/python3', os.path.join(HERE, 'hayes_modem.py'), self.far, log] +
                options, start_new_session=True)
            if self.user:
                return 'USER %s %s' % self.user
        else:
            return 'ERROR unknown command'
        return 'OK'

    def end_socat(self):
        if self.socat.poll() is None:
            os.killpg(self.socat.pid, signal.SIGTERM)
            self.socat.wait()

    def close(self):
        self.flooding.clear()
        if self.helper and self.helper.poll() is None:
            os.killpg(self.helper.pid, signal.SIGTERM)
            try:
                self.helper.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.helper.pid, signal.SIGKILL)
                self.helper.wait()
        self.end_socat()
        if self.user:
            remove_user(self.user[0])


def serve(control, line):
    conn, _ = control.accept()
    data = b''
    while True:
        chunk = conn.recv(4096)
        if not chunk:
            return
        data += chunk
        while b'\n' in data:
            text, data = data.split(b'\n', 1)
            words = text.decode().split()
            answer = line.command(words) if words else 'ERROR empty'
            conn.sendall((answer + '\n').encode())


def stop(*_):
    raise SystemExit(1)


def main():
    signal.signal(signal.SIGALRM, stop)
    signal.signal(signal.SIGTERM, stop)
    signal.alarm(LIFETIME)
    ready, com_link = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix='vexaro-serial-')
    line = None
    try:
        line = Line(folder)
        if os.path.lexists(com_link):
            os.unlink(com_link)
        os.symlink(line.near, com_link)
        control = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        control.bind(('127.0.0.1', 0))
        control.listen(1)
        write_ready(ready, '%d %s' % (control.getsockname()[1], folder))
        serve(control, line)
    except Exception as e:
        if not os.path.exists(ready):
            write_ready(ready, 'ERROR %s' % e)
        raise
    finally:
        if line:
            line.close()
        if os.path.islink(com_link) and os.readlink(com_link).startswith(folder):
            os.unlink(com_link)
        subprocess.run(['rm', '-rf', folder])


if __name__ == '__main__':
    main()
