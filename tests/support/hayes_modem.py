#!/usr/bin/python3
"""A Hayes modem on the far end of a pty, for the modem tests (started by
serial_peer.py's "modem" command).

  hayes_modem.py PTY LOG [OPTION...]

Options:
  plan:NUMBER=RESULT,RESULT,...   what each ATD of NUMBER answers in turn
                                  (the last one repeats); "_" stands for a
                                  blank: plan:5551234=BUSY,BUSY,CONNECT_9600
  initfail                        every command but ATD and ATH answers ERROR
  ring                            RING once after each ATD, before its result
  login=USER                      after CONNECT the line is passed both ways
                                  to agetty on a pty of its own (USER is the
                                  peer's test user); without it, to /bin/sh
  guard=MS                        the escape guard time (1000)

Command mode echoes (E1, ATE0 stops it) and answers verbose results. In data
mode "+++" counts only with the guard time of silence before and after; it
answers OK and returns to command mode with the call up. ATH hangs up. When
the login ends the modem sends NO CARRIER. Every command is logged as
"<seconds> <silence ms> <command>".
"""

import os
import pty
import select
import signal
import subprocess
import sys
import time
import tty

RESULT_DELAY = 0.3


class Modem:
    def __init__(self, path, log, options):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.log = open(log, 'a', buffering=1)
        self.plans = {}
        self.initfail = False
        self.ring = False
        self.user = None
        self.guard = 1.0
        for o in options:
            if o.startswith('plan:'):
                number, results = o[5:].split('=', 1)
                self.plans[number] = [r.replace('_', ' ') for r in results.split(',')]
            elif o == 'initfail':
                self.initfail = True
            elif o == 'ring':
                self.ring = True
            elif o.startswith('login='):
                self.user = o[6:]
            elif o.startswith('guard='):
                self.guard = int(o[6:]) / 1000.0
        self.echo = True
        self.last_input = time.time()
        self.login = None       # (process, master fd) while a call is up
        self.online = False     # data mode

    def write(self, data):
        os.write(self.fd, data)

    def result(self, text):
        self.write(b'\r\n' + text.encode() + b'\r\n')

    def note(self, silence, command):
        self.log.write('%.3f %d %s\n' % (time.time(), int(silence * 1000), command))

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return b''
        data = os.read(self.fd, 4096)
        return data

    def run(self):
        line = b''
        silence = 0.0
        while True:
            fds = [self.fd] + ([self.login[1]] if self.login else [])
            ready, _, _ = select.select(fds, [], [], 0.1)
            if self.login and self.login[1] in ready:
                # Between agetty's hang-up of its tty and its open again the
                # pty reads as an error: the call ends with the login only.
                try:
                    data = os.read(self.login[1], 4096)
                except OSError:
                    data = b''
                if data and self.online:
                    self.write(data)
                elif not data and self.login[0].poll() is not None:
                    self.end_call()
                    self.result('NO CARRIER')
                elif not data:
                    time.sleep(0.05)
            if self.fd not in ready:
                continue
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return      # the line is gone: so is the call
            now = time.time()
            quiet = now - self.last_input
            self.last_input = now
            if self.online:
                if data == b'+++' and quiet >= self.guard and self.escape_follows():
                    self.note(quiet, '+++')
                    self.online = False
                    self.result('OK')
                elif self.login:
                    os.write(self.login[1], data)
                continue
            for b in data:
                c = bytes([b])
                if not line:
                    silence = quiet
                if self.echo:
                    self.write(c)
                if c == b'\r':
                    self.command(line.decode('latin-1').strip(), silence)
                    line = b''
                elif c != b'\n':
                    line += c

    def escape_follows(self):
        """True when the guard time passes without another byte."""
        ready, _, _ = select.select([self.fd], [], [], self.guard)
        return not ready

    def command(self, text, silence):
        if not text:
            return
        self.note(silence, text)
        upper = text.upper()
        if not upper.startswith('AT'):
            self.result('ERROR')
            return
        body = upper[2:]
        if body.startswith('D'):
            self.dial(text[3:].lstrip('TtPp'))
            return
        if body.startswith('H'):
            self.end_call()
            self.result('OK')
            return
        if body.startswith('O') and self.login:
            self.online = True
            self.result('CONNECT')
            return
        if self.initfail:
            self.result('ERROR')
            return
        if 'E0' in body:
            self.echo = False
        if 'E1' in body:
            self.echo = True
        if body.startswith('Z') or body.startswith('&F'):
            self.echo = True
        self.result('OK')

    def dial(self, number):
        plan = self.plans.get(number, ['NO CARRIER'])
        result = plan.pop(0) if len(plan) > 1 else plan[0]
        if self.ring:
            time.sleep(RESULT_DELAY)
            self.result('RING')
        time.sleep(RESULT_DELAY)
        self.result(result)
        if result.startswith('CONNECT'):
            self.start_login()
            self.online = True

    def start_login(self):
        master, slave = pty.openpty()
        if self.user:
            name = os.ttyname(slave)[len('/dev/'):]
            os.close(slave)
            process = subprocess.Popen(['/usr/sbin/agetty', '-8', '-L', name, '9600', 'vt100'],
                                       start_new_session=True)
        else:
            process = subprocess.Popen(['/bin/sh', '-i'], stdin=slave, stdout=slave,
                                       stderr=slave, start_new_session=True)
            os.close(slave)
        self.login = (process, master)

    def end_call(self):
        self.online = False
        if not self.login:
            return
        process, master = self.login
        self.login = None
        # An interactive shell ignores SIGTERM.
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except OSError:
                pass
        process.wait()
        os.close(master)


def stop(*_):
    raise SystemExit(0)


def main():
    signal.signal(signal.SIGTERM, stop)
    modem = Modem(sys.argv[1], sys.argv[2], sys.argv[3:])
    try:
        modem.run()
    finally:
        modem.end_call()


if __name__ == '__main__':
    main()
