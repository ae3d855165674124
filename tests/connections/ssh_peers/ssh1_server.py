#!/usr/bin/python3 -W ignore
# The server side of SSH protocol 1.5 for the tests, since no packaged
# server speaks it: identification, the host and server keys, the session
# key, the DES, triple DES and Blowfish packet ciphers with their CRC-32,
# compression, password and RSA authentication, a pseudo-terminal shell
# that echoes and runs a few scripted commands, and one JSON record line
# per event.
#
#   ssh1_server.py PORT DIR [OPTIONS-JSON]
#   ssh1_server.py selftest          (known-answer vectors, one JSON line)
#
# DIR receives record.jsonl and keeps host_key.json (made when missing, or
# taken from the "host_key" option). Options, all optional:
#   line           identification line, default "SSH-1.5-Ssh1Peer"
#   server_bits    server key size, default 768; host_bits default 1024
#   ciphers, auths supported masks (bit n for number n)
#   passwords      {"user": "password"}; no_auth_users ["user"]
#   pub_keys       path of ".pub" lines "bits e n comment"
#   compression    false refuses it; pty false refuses the pty
#   fault          one of: length:N, crc, cut, close_kex, bomb, empty_body
#                  (applied to the first packet after the shell starts,
#                  or, for close_kex, instead of answering the session key)
#   ignore         send IGNORE and DEBUG before every reply
#   disconnect     reason text sent after the first command line
#   challenge      "leading_zero": the RSA challenge number below 2^248;
#                  "garbage": a number that decrypts to no PKCS#1 block
#   output_bytes   a command "flood" prints this many printable bytes
import hashlib
import json
import os
import random
import secrets
import socket
import struct
import sys
import threading
import zlib

try:
    from cryptography.hazmat.decrepit.ciphers import algorithms as legacy
except ImportError:
    from cryptography.hazmat.primitives.ciphers import algorithms as legacy
from cryptography.hazmat.primitives.ciphers import Cipher, modes

MSG_DISCONNECT = 1
SMSG_PUBLIC_KEY = 2
CMSG_SESSION_KEY = 3
CMSG_USER = 4
CMSG_AUTH_RSA = 6
SMSG_AUTH_RSA_CHALLENGE = 7
CMSG_AUTH_RSA_RESPONSE = 8
CMSG_AUTH_PASSWORD = 9
CMSG_REQUEST_PTY = 10
CMSG_WINDOW_SIZE = 11
CMSG_EXEC_SHELL = 12
CMSG_EXEC_CMD = 13
SMSG_SUCCESS = 14
SMSG_FAILURE = 15
CMSG_STDIN_DATA = 16
SMSG_STDOUT_DATA = 17
SMSG_STDERR_DATA = 18
CMSG_EOF = 19
SMSG_EXITSTATUS = 20
CMSG_EXIT_CONFIRMATION = 33
MSG_IGNORE = 32
MSG_DEBUG = 36
CMSG_REQUEST_COMPRESSION = 37

MAX_PACKET = 262144


# --- CRC-32 as protocol 1 uses it: reflected 0xEDB88320, start 0, no
# final inversion.
def _crc_table():
    table = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = (0xEDB88320 ^ (c >> 1)) if c & 1 else c >> 1
        table.append(c)
    return table


CRC_TABLE = _crc_table()


def crc32_by_table(data):
    crc = 0
    for b in data:
        crc = CRC_TABLE[(b ^ crc) & 0xFF] ^ (crc >> 8)
    return crc


def crc32(data):
    # zlib's CRC inverts the register before and after: started at all
    # bits set and inverted back, it is the same register run from 0 (the
    # self-test compares it with the table).
    return zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF


# --- Ciphers. Each object keeps its CBC chains from packet to packet.
def _des(key, encrypt):
    c = Cipher(legacy.TripleDES(key), modes.CBC(bytes(8)))
    return c.encryptor() if encrypt else c.decryptor()


class DesCipher:
    def __init__(self, key, encrypt):
        self.ctx = _des(key[:8], encrypt)

    def run(self, data):
        return self.ctx.update(data)


class TripleDesCipher:
    """Three DES-CBC chains over the whole run (inner CBC)."""

    def __init__(self, key, encrypt):
        k1, k2 = key[0:8], key[8:16]
        k3 = key[16:24] if len(key) >= 24 else k1
        if encrypt:
            self.stages = [_des(k1, True), _des(k2, False), _des(k3, True)]
        else:
            self.stages = [_des(k3, False), _des(k2, True), _des(k1, False)]

    def run(self, data):
        for stage in self.stages:
            data = stage.update(data)
        return data


def swap_words(data):
    out = bytearray(len(data))
    for i in range(0, len(data) - len(data) % 4, 4):
        out[i:i + 4] = data[i:i + 4][::-1]
    return bytes(out)


class BlowfishCipher:
    """Blowfish-CBC over the data with every 32-bit word byte-reversed."""

    def __init__(self, key, encrypt):
        c = Cipher(legacy.Blowfish(key[:32]), modes.CBC(bytes(8)))
        self.ctx = c.encryptor() if encrypt else c.decryptor()

    def run(self, data):
        return swap_words(self.ctx.update(swap_words(data)))


CIPHERS = {2: DesCipher, 3: TripleDesCipher, 6: BlowfishCipher}


# --- RSA on Python integers, PKCS#1 v1.5 type 2.
def is_probable_prime(n, rounds=24):
    if n < 4:
        return n in (2, 3)
    for p in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % p == 0:
            return n == p
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for _ in range(rounds):
        a = random.randrange(2, n - 1)
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = pow(x, 2, n)
            if x == n - 1:
                break
        else:
            return False
    return True


def random_prime(bits):
    while True:
        p = secrets.randbits(bits) | (3 << (bits - 2)) | 1
        if is_probable_prime(p):
            return p


def make_rsa(bits, e=65537):
    while True:
        p = random_prime(bits // 2)
        q = random_prime(bits - bits // 2)
        n = p * q
        phi = (p - 1) * (q - 1)
        if p != q and n.bit_length() == bits and phi % e != 0:
            return {"n": n, "e": e, "d": pow(e, -1, phi), "p": p, "q": q}


def nbytes(n):
    return (n.bit_length() + 7) // 8


def to_bytes(x, size=None):
    return x.to_bytes(size if size is not None else nbytes(x), "big")


def pkcs1_pad(message, size):
    if len(message) > size - 11:
        raise ValueError("message too long for the key")
    pad = bytearray()
    while len(pad) < size - 3 - len(message):
        b = secrets.token_bytes(1)
        if b != b"\0":
            pad += b
    return b"\0\2" + bytes(pad) + b"\0" + message


def pkcs1_unpad(block):
    if len(block) < 11 or block[0] != 0 or block[1] != 2:
        raise ValueError("not a PKCS#1 type 2 block")
    end = block.index(b"\0", 2)
    if end < 10:
        raise ValueError("padding too short")
    return block[end + 1:]


def rsa_encrypt(key, message):
    size = nbytes(key["n"])
    return pow(int.from_bytes(pkcs1_pad(message, size), "big"), key["e"], key["n"])


def rsa_decrypt(key, number):
    size = nbytes(key["n"])
    if number >= key["n"]:
        raise ValueError("number not below the modulus")
    return pkcs1_unpad(to_bytes(pow(number, key["d"], key["n"]), size))


# --- Packet fields.
def mpint(x):
    return struct.pack(">H", x.bit_length()) + to_bytes(x)


def string(data):
    return struct.pack(">I", len(data)) + data


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if n < 0 or self.at + n > len(self.data):
            raise ValueError("field runs past the packet")
        piece = self.data[self.at:self.at + n]
        self.at += n
        return piece

    def uint32(self):
        return struct.unpack(">I", self.take(4))[0]

    def byte(self):
        return self.take(1)[0]

    def string(self):
        return self.take(self.uint32())

    def mpint(self):
        bits = struct.unpack(">H", self.take(2))[0]
        return int.from_bytes(self.take((bits + 7) // 8), "big")


class Closed(Exception):
    pass


class Connection:
    def __init__(self, server, sock):
        self.server, self.sock, self.opt = server, sock, server.opt
        self.encrypt = self.decrypt = None
        self.deflate = self.inflate = None
        self.shell = False
        self.line = b""
        self.faulted = False

    def note(self, event, **fields):
        self.server.note(event, **fields)

    # Transport.
    def recv_exact(self, n):
        data = b""
        while len(data) < n:
            piece = self.sock.recv(n - len(data))
            if not piece:
                raise Closed()
            data += piece
        return data

    def send_raw(self, data):
        self.sock.sendall(data)

    def frame(self, body, bad_crc=False):
        if self.deflate:
            body = self.deflate.compress(body) + self.deflate.flush(zlib.Z_PARTIAL_FLUSH)
        length = len(body) + 4
        padding = secrets.token_bytes(8 - length % 8)
        run = padding + body
        run += struct.pack(">I", crc32(run) ^ (1 if bad_crc else 0))
        if self.encrypt:
            run = self.encrypt.run(run)
        return struct.pack(">I", length) + run

    def send(self, kind, payload=b""):
        if self.opt.get("ignore") and kind not in (MSG_IGNORE, MSG_DEBUG):
            self.send_raw(self.frame(bytes([MSG_IGNORE]) + string(b"x" * 7)))
            self.send_raw(self.frame(bytes([MSG_DEBUG]) + string(b"debug text")))
        if self.shell and not self.faulted and self.opt.get("fault"):
            self.faulted = True
            if self.send_fault(kind, payload):
                return
        self.send_raw(self.frame(bytes([kind]) + payload))

    def send_fault(self, kind, payload):
        fault = self.opt["fault"]
        self.note("fault", kind=fault)
        if fault.startswith("length:"):
            self.send_raw(struct.pack(">I", int(fault[7:]) & 0xFFFFFFFF) + bytes(16))
        elif fault == "crc":
            self.send_raw(self.frame(bytes([kind]) + payload, bad_crc=True))
        elif fault == "cut":
            wire = self.frame(bytes([kind]) + payload)
            self.send_raw(wire[:len(wire) - 3])
            self.sock.shutdown(socket.SHUT_WR)
            return True
        elif fault in ("bomb", "empty_body"):
            if not self.deflate:
                return False
            body = b"" if fault == "empty_body" else bytes([kind]) + bytes(MAX_PACKET + 4096)
            self.send_raw(self.frame(body))
        else:
            return False
        return True

    def read(self):
        head = self.recv_exact(4)
        length = struct.unpack(">I", head)[0]
        if length < 5 or length > MAX_PACKET:
            raise ValueError("bad packet length %d" % length)
        run = self.recv_exact(length + 8 - length % 8)
        if self.decrypt:
            run = self.decrypt.run(run)
        if crc32(run[:-4]) != struct.unpack(">I", run[-4:])[0]:
            raise ValueError("crc mismatch")
        body = run[8 - length % 8:-4]
        if self.inflate:
            body = self.inflate.decompress(body)
        if body[0] == MSG_DISCONNECT:
            self.note("client_disconnect", text=Reader(body[1:]).string().decode("latin-1"))
        return body[0], body[1:]

    # The exchange.
    def serve(self):
        self.send_raw(self.opt.get("line", "SSH-1.5-Ssh1Peer").encode() + b"\n")
        client = b""
        while not client.endswith(b"\n") and len(client) < 256:
            client += self.recv_exact(1)
        self.note("client_line", text=client.decode("latin-1"))
        if not self.exchange_keys():
            return
        user = self.authenticate()
        if user is None:
            return
        self.note("authenticated", user=user)
        self.session()

    def exchange_keys(self):
        host, srv = self.server.host_key, self.server.server_key
        cookie = secrets.token_bytes(8)
        flags = 0
        payload = (cookie + struct.pack(">I", srv["n"].bit_length()) + mpint(srv["e"]) +
                   mpint(srv["n"]) + struct.pack(">I", host["n"].bit_length()) +
                   mpint(host["e"]) + mpint(host["n"]) +
                   struct.pack(">III", flags, self.opt.get("ciphers", (1 << 3) | (1 << 6)),
                               self.opt.get("auths", (1 << 2) | (1 << 3))))
        self.send(SMSG_PUBLIC_KEY, payload)
        kind, data = self.read()
        if kind != CMSG_SESSION_KEY:
            self.note("unexpected", type=kind)
            return False
        r = Reader(data)
        number = r.byte()
        got_cookie = r.take(8)
        sealed_bits = struct.unpack(">H", data[9:11])[0]
        sealed = r.mpint()
        proto_flags = r.uint32()
        if got_cookie != cookie:
            self.note("bad_cookie")
            return False
        self.session_id = hashlib.md5(to_bytes(host["n"]) + to_bytes(srv["n"]) +
                                      cookie).digest()
        # The larger key sealed last, so it opens first.
        outer, inner = (srv, host) if srv["n"] > host["n"] else (host, srv)
        plain = rsa_decrypt(inner, int.from_bytes(rsa_decrypt(outer, sealed), "big"))
        if len(plain) > 32:
            self.note("bad_session_key", length=len(plain))
            return False
        key = bytearray(plain.rjust(32, b"\0"))
        for i in range(16):
            key[i] ^= self.session_id[i]
        key = bytes(key)
        self.note("session_key", cipher=number, flags=proto_flags, bits=sealed_bits)
        if number not in CIPHERS or not (self.opt.get("ciphers", 0x48) >> number) & 1:
            self.note("bad_cipher", cipher=number)
            return False
        if self.opt.get("fault") == "close_kex":
            self.note("fault", kind="close_kex")
            self.sock.close()
            return False
        self.encrypt = CIPHERS[number](key, True)
        self.decrypt = CIPHERS[number](key, False)
        self.send(SMSG_SUCCESS)
        return True

    def authenticate(self):
        kind, data = self.read()
        if kind != CMSG_USER:
            return None
        user = Reader(data).string().decode("latin-1")
        self.note("user", user=user)
        if user in self.opt.get("no_auth_users", []):
            self.send(SMSG_SUCCESS)
            return user
        self.send(SMSG_FAILURE)
        auths = self.opt.get("auths", 0x0C)
        tries = 0
        while True:
            kind, data = self.read()
            r = Reader(data)
            if kind == CMSG_AUTH_PASSWORD and auths & (1 << 3):
                raw = r.string()
                # A C string: the client may pad it behind a zero byte.
                password = raw.split(b"\0", 1)[0].decode("latin-1")
                ok = self.opt.get("passwords", {}).get(user) == password
                self.note("auth_password", ok=ok, length=len(raw))
                tries += 1
                if ok:
                    self.send(SMSG_SUCCESS)
                    return user
            elif kind == CMSG_AUTH_RSA and auths & (1 << 2):
                modulus = r.mpint()
                key = self.server.find_pub_key(modulus)
                self.note("auth_rsa", known=key is not None)
                if key is not None and self.rsa_challenge(key):
                    self.send(SMSG_SUCCESS)
                    return user
            elif kind == MSG_DISCONNECT:
                return None
            else:
                self.note("auth_other", type=kind)
            self.send(SMSG_FAILURE)

    def rsa_challenge(self, key):
        if self.opt.get("challenge") == "leading_zero":
            challenge = secrets.randbits(248)
        else:
            challenge = secrets.randbits(256)
        if self.opt.get("challenge") == "garbage":
            # A number no PKCS#1 block decrypts to.
            sealed = secrets.randbits(key["n"].bit_length() - 8) | 1
        else:
            # The number's own bytes: 31 of them once in 256.
            sealed = rsa_encrypt(key, to_bytes(challenge))
        self.send(SMSG_AUTH_RSA_CHALLENGE, mpint(sealed))
        kind, data = self.read()
        if kind != CMSG_AUTH_RSA_RESPONSE:
            self.note("auth_other", type=kind)
            return False
        response = Reader(data).take(16)
        ok = response == hashlib.md5(to_bytes(challenge, 32) + self.session_id).digest()
        self.note("auth_rsa_response", ok=ok, challenge_bytes=nbytes(challenge))
        return ok

    def session(self):
        while True:
            kind, data = self.read()
            r = Reader(data)
            if kind == CMSG_REQUEST_COMPRESSION:
                level = r.uint32()
                ok = self.opt.get("compression", True) and 1 <= level <= 9
                self.note("compression", level=level, ok=bool(ok))
                self.send(SMSG_SUCCESS if ok else SMSG_FAILURE)
                if ok:
                    self.deflate = zlib.compressobj(level)
                    self.inflate = zlib.decompressobj()
            elif kind == CMSG_REQUEST_PTY:
                term = r.string().decode("latin-1")
                rows, cols, width, height = r.uint32(), r.uint32(), r.uint32(), r.uint32()
                modes = data[r.at:]
                ok = self.opt.get("pty", True)
                self.note("pty", term=term, rows=rows, columns=cols, width=width,
                          height=height, modes=modes.hex(), ok=ok)
                self.send(SMSG_SUCCESS if ok else SMSG_FAILURE)
            elif kind == CMSG_WINDOW_SIZE:
                self.note("window_size", rows=r.uint32(), columns=r.uint32(),
                          width=r.uint32(), height=r.uint32())
            elif kind == CMSG_EXEC_SHELL:
                self.note("shell")
                self.shell = True
                self.output(b"Welcome to the protocol 1 peer\r\n$ ")
                return self.run_shell()
            elif kind == CMSG_EXEC_CMD:
                command = r.string().decode("latin-1")
                self.note("exec", command=command)
                self.shell = True
                self.command(command, from_shell=False)
                self.exit(0)
                return
            elif kind == MSG_DISCONNECT:
                return
            else:
                self.note("session_other", type=kind)
                self.send(SMSG_FAILURE)

    def output(self, data, kind=SMSG_STDOUT_DATA):
        self.send(kind, string(data))

    def exit(self, status):
        self.send(SMSG_EXITSTATUS, struct.pack(">I", status))
        self.note("exit_status", status=status)
        kind, data = self.read()
        # A client may send more input, or end it, first.
        while kind in (CMSG_EOF, CMSG_STDIN_DATA, MSG_IGNORE, MSG_DEBUG):
            self.note("eof" if kind == CMSG_EOF else "passed_over", type=kind)
            kind, data = self.read()
        self.note("exit_confirmation" if kind == CMSG_EXIT_CONFIRMATION else "unexpected",
                  type=kind)

    def command(self, line, from_shell=True):
        if line.startswith("echo "):
            self.output(line[5:].encode() + b"\r\n")
        elif line == "flood":
            total = int(self.opt.get("output_bytes", 1 << 20))
            block = (b"0123456789abcdefghijklmnopqrstuvwxyz" * 28)[:1000] + b"\r\n"
            sent = 0
            while sent < total:
                piece = block[:min(len(block), total - sent)]
                self.output(piece)
                sent += len(piece)
            self.output(b"flood done\r\n")
        elif line == "wide":
            # The terminal's switch to 132 columns.
            self.output(b"\x1b[?3h")
        elif line == "oops":
            self.output(b"oops on stderr\r\n", SMSG_STDERR_DATA)
        elif line:
            self.output(b"unknown command: " + line.encode() + b"\r\n")

    def run_shell(self):
        while True:
            kind, data = self.read()
            r = Reader(data)
            if kind == CMSG_STDIN_DATA:
                text = r.string()
                self.note("stdin", text=text.decode("latin-1"))
                for ch in text:
                    if ch in (13, 10):
                        line = self.line.decode("latin-1")
                        self.line = b""
                        self.output(b"\r\n")
                        if line == "exit":
                            self.exit(0)
                            return
                        self.command(line)
                        if self.opt.get("disconnect"):
                            self.send(MSG_DISCONNECT, string(self.opt["disconnect"].encode()))
                            return
                        self.output(b"$ ")
                    else:
                        self.line += bytes([ch])
                        self.output(bytes([ch]))
            elif kind == CMSG_WINDOW_SIZE:
                self.note("window_size", rows=r.uint32(), columns=r.uint32(),
                          width=r.uint32(), height=r.uint32())
            elif kind == CMSG_EOF:
                self.note("eof")
            elif kind == MSG_DISCONNECT:
                return
            elif kind in (MSG_IGNORE, MSG_DEBUG):
                pass
            else:
                self.note("shell_other", type=kind)


class Server:
    def __init__(self, port, folder, opt):
        self.folder, self.opt = folder, opt
        self.lock = threading.Lock()
        self.record = open(os.path.join(folder, "record.jsonl"), "a", buffering=1)
        self.host_key = self.load_host_key(opt.get("host_key") or
                                           os.path.join(folder, "host_key.json"))
        self.server_key = make_rsa(int(opt.get("server_bits", 768)))
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(8)
        with open(os.path.join(self.folder, "host_key.pub"), "w") as f:
            # As a known_hosts line of the ssh1 client.
            f.write("[127.0.0.1]:%d %d %d %d\n" % (port, self.host_key["n"].bit_length(),
                                                   self.host_key["e"], self.host_key["n"]))
        open(os.path.join(folder, "ready"), "w").close()

    def load_host_key(self, path):
        if os.path.exists(path):
            with open(path) as f:
                return {k: int(v) for k, v in json.load(f).items()}
        key = make_rsa(int(self.opt.get("host_bits", 1024)))
        with open(path, "w") as f:
            json.dump({k: str(v) for k, v in key.items()}, f)
        return key

    def note(self, event, **fields):
        fields["event"] = event
        with self.lock:
            self.record.write(json.dumps(fields) + "\n")

    def find_pub_key(self, modulus):
        path = self.opt.get("pub_keys")
        if not path or not os.path.exists(path):
            return None
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 3 and parts[0].isdigit() and int(parts[2]) == modulus:
                    return {"n": modulus, "e": int(parts[1])}
        return None

    def handle(self, sock):
        connection = Connection(self, sock)
        try:
            connection.serve()
        except Closed:
            self.note("closed")
        except Exception as error:  # a bad packet from the client
            self.note("error", text=str(error))
        finally:
            try:
                sock.close()
            except OSError:
                pass

    def run(self):
        while True:
            sock, _ = self.listener.accept()
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=self.handle, args=(sock,), daemon=True).start()


def selftest():
    """Known answers of the server's own code, one JSON line."""
    out = {}
    des = DesCipher(bytes.fromhex("0123456789abcdef"), True)
    out["des_cbc"] = des.run(b"Now is the time for all ").hex()
    key3 = bytes.fromhex("0123456789abcdef23456789abcdef01456789abcdef0123")
    out["tdea_block"] = TripleDesCipher(key3, True).run(b"The qufc").hex()
    out["tdea_equal_keys"] = TripleDesCipher(bytes.fromhex("0123456789abcdef") * 3,
                                             True).run(b"Now is the time for all ").hex()
    out["tdea_two_blocks"] = TripleDesCipher(key3, True).run(b"The qufcThe qufc").hex()
    # The second block from single DES: each stage chains on its own output.
    k1, k2, k3 = key3[:8], key3[8:16], key3[16:]
    e1 = _des(k1, True).update(b"The qufcThe qufc")
    d2 = _des(k2, False).update(e1)
    out["tdea_two_blocks_from_des"] = _des(k3, True).update(d2).hex()
    bf = Cipher(legacy.Blowfish(bytes(8)), modes.ECB()).encryptor()
    out["blowfish_ecb_zero"] = bf.update(bytes(8)).hex()
    bfc = Cipher(legacy.Blowfish(bytes.fromhex("0123456789abcdeff0e1d2c3b4a59687")),
                 modes.CBC(bytes.fromhex("fedcba9876543210"))).encryptor()
    out["blowfish_cbc"] = bfc.update(b"7654321 Now is the time for \0\0\0\0").hex()
    out["ssh1_blowfish"] = BlowfishCipher(bytes(range(32)), True).run(
        b"0123456789abcdef").hex()
    out["crc_abc"] = "%08x" % crc32_by_table(b"abc")
    sample = bytes(range(256)) * 5 + b"tail"
    out["crc_fast_equals_table"] = crc32(sample) == crc32_by_table(sample) and \
        crc32(b"abc") == crc32_by_table(b"abc")
    out["crc_empty"] = "%08x" % crc32(b"")
    key = make_rsa(1024)
    secret = b"0123456789abcdef0123456789abcdef"
    out["rsa_round_trip"] = rsa_decrypt(key, rsa_encrypt(key, secret)) == secret
    out["rsa_key"] = {k: str(v) for k, v in key.items()}
    out["rsa_key"]["iqmp"] = str(pow(key["q"], -1, key["p"]))
    out["rsa_sealed"] = str(rsa_encrypt(key, secret))
    print(json.dumps(out))


def main():
    if sys.argv[1] == "selftest":
        return selftest()
    port, folder = int(sys.argv[1]), sys.argv[2]
    opt = json.loads(sys.argv[3]) if len(sys.argv) > 3 else {}
    Server(port, folder, opt).run()


if __name__ == "__main__":
    main()
