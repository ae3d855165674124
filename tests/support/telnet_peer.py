#!/usr/bin/python3
"""Telnet peers for the session tests, started by the test itself.

  telnet_peer.py READY_FILE script BIND_ADDRESS
      A scripted peer: accepts one connection on BIND_ADDRESS and plays the
      steps the test sends as one line on the control connection.
  telnet_peer.py READY_FILE stall
      A listener on 127.0.0.1 whose accept queue is full, so that a connect
      to it waits.
  telnet_peer.py READY_FILE telnetd
      inetutils telnetd behind socat on 127.0.0.1, running telnet_login.sh
      (beside this file) in place of login; needs root. The script leaves
      "login-record.txt" and "commands.txt" in the peer's folder.
  telnet_peer.py READY_FILE login
      The same telnetd with the real login program and a test user of its
      own, made now and removed when the peer stops; needs root.

The peer writes "DATA_PORT CONTROL_PORT FOLDER USER PASSWORD" (the last
three "-" where they do not apply), or "ERROR reason", to READY_FILE, which
only root can read. The test connects to the control port; the scripted
peer answers with one line, "RECORD <hex>": the bytes the client sent. The
peer stops when the control connection closes, and after a few minutes in
any case.

Steps, separated by blanks:
  send:HEX   write the bytes          oob:HEX    write them as urgent data
  pause:MS   sleep                    expect:N   wait until N bytes came in
  quiet:MS   wait until MS pass without bytes from the client
  hold       wait until the client closes
  close      close the connection (also done after the last step)
"""

import os
import secrets
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

LIFETIME = 300
STEP_TIMEOUT = 10


def write_ready(path, text):
    fd = os.open(path + '.tmp', os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, 'w') as f:
        f.write(text + '\n')
    os.rename(path + '.tmp', path)


def listener(address, port=0, backlog=5):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((address, port))
    s.listen(backlog)
    return s


def read_line(conn):
    data = b''
    while not data.endswith(b'\n'):
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    return data.decode().strip()


def wait_for_close(conn):
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


class Recorder:
    """Collects what the client sends, on a thread of its own."""

    def __init__(self, conn):
        self.conn = conn
        self.data = b''
        self.last = time.monotonic()
        self.closed = False
        self.lock = threading.Condition()
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while True:
            try:
                chunk = self.conn.recv(4096)
            except OSError:
                chunk = b''
            with self.lock:
                if not chunk:
                    self.closed = True
                    self.lock.notify_all()
                    return
                self.data += chunk
                self.last = time.monotonic()
                self.lock.notify_all()

    def wait(self, done):
        with self.lock:
            self.lock.wait_for(lambda: done(self), timeout=STEP_TIMEOUT)

    def quiet(self, ms):
        deadline = time.monotonic() + STEP_TIMEOUT
        while time.monotonic() < deadline:
            with self.lock:
                idle = time.monotonic() - self.last
                if idle * 1000 >= ms or self.closed:
                    return
            time.sleep(0.02)


def play(conn, steps):
    recorder = Recorder(conn)
    for step in steps.split():
        verb, _, arg = step.partition(':')
        if verb == 'send':
            conn.sendall(bytes.fromhex(arg))
        elif verb == 'oob':
            conn.send(bytes.fromhex(arg), socket.MSG_OOB)
        elif verb == 'pause':
            time.sleep(int(arg) / 1000)
        elif verb == 'expect':
            recorder.wait(lambda r: len(r.data) >= int(arg) or r.closed)
        elif verb == 'quiet':
            recorder.quiet(int(arg))
        elif verb == 'hold':
            recorder.wait(lambda r: r.closed)
        elif verb == 'close':
            break
    try:
        conn.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    conn.close()
    recorder.wait(lambda r: r.closed)
    return recorder.data


def accept_control(control):
    control.settimeout(LIFETIME)
    conn, _ = control.accept()
    return conn


def run_script(ready, bind):
    data = listener(bind)
    control = listener('127.0.0.1')
    write_ready(ready, '%d %d - - -' % (data.getsockname()[1], control.getsockname()[1]))
    conn = accept_control(control)
    steps = read_line(conn)
    # A test that ends before its client connects closes the control line.
    readable, _, _ = select.select([data, conn], [], [], LIFETIME)
    if data in readable:
        client, _ = data.accept()
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        record = play(client, steps)
        conn.sendall(b'RECORD ' + record.hex().encode() + b'\n')
    wait_for_close(conn)


def run_stall(ready):
    data = listener('127.0.0.1', backlog=0)
    port = data.getsockname()[1]
    fillers = []
    for _ in range(3):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(('127.0.0.1', port))
        fillers.append(s)
    time.sleep(0.3)
    control = listener('127.0.0.1')
    write_ready(ready, '%d %d - - -' % (port, control.getsockname()[1]))
    wait_for_close(accept_control(control))


def free_port():
    s = listener('127.0.0.1')
    port = s.getsockname()[1]
    s.close()
    return port


def is_listening(port):
    with open('/proc/net/tcp') as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[3] == '0A' and int(fields[1].split(':')[1], 16) == port:
                return True
    return False


def start_telnetd(options):
    port = free_port()
    command = ' '.join(['/usr/sbin/telnetd', '-h'] + options)
    socat = subprocess.Popen(
        ['/usr/bin/socat', 'TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork' % port,
         'EXEC:%s,nofork' % command],
        start_new_session=True, stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + STEP_TIMEOUT
    while not is_listening(port) and socat.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    return socat, port


def make_user():
    name = 'vxlogin%d' % os.getpid()
    password = secrets.token_hex(8)
    remove_user(name)       # left by an earlier peer of the same id that was killed
    subprocess.run(['/usr/sbin/useradd', '-m', '-s', '/bin/sh', name], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(['/usr/sbin/chpasswd'], input=('%s:%s\n' % (name, password)).encode(),
                   check=True)
    return name, password


def remove_user(name):
    subprocess.run(['/usr/sbin/userdel', '-r', '-f', name],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def serve_telnetd(ready, folder, options, user='-', password='-'):
    socat, port = start_telnetd(options)
    try:
        if not is_listening(port):
            write_ready(ready, 'ERROR socat did not listen')
            return
        control = listener('127.0.0.1')
        write_ready(ready, '%d %d %s %s %s' % (port, control.getsockname()[1], folder, user,
                                               password))
        wait_for_close(accept_control(control))
    finally:
        os.killpg(socat.pid, signal.SIGTERM)
        socat.wait()


def run_telnetd(ready, mode):
    if os.geteuid() != 0:
        write_ready(ready, 'ERROR telnetd needs root')
        return
    folder = tempfile.mkdtemp(prefix='vexaro-telnetd-')
    try:
        if mode == 'telnetd':
            script = os.path.join(folder, 'login.sh')
            shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                     'telnet_login.sh'), script)
            os.chmod(script, 0o755)
            serve_telnetd(ready, folder, ['-E', script])
            return
        user, password = make_user()
        try:
            serve_telnetd(ready, folder, [], user, password)
        finally:
            remove_user(user)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def stop(*_):
    raise SystemExit(1)


def main():
    signal.signal(signal.SIGALRM, stop)
    signal.signal(signal.SIGTERM, stop)
    signal.alarm(LIFETIME)
    ready, mode = sys.argv[1], sys.argv[2]
    try:
        if mode == 'script':
            run_script(ready, sys.argv[3])
        elif mode == 'stall':
            run_stall(ready)
        elif mode in ('telnetd', 'login'):
            run_telnetd(ready, mode)
    except Exception as e:
        if not os.path.exists(ready):
            write_ready(ready, 'ERROR %s' % e)
        raise


if __name__ == '__main__':
    main()
