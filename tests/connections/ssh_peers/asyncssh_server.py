#!/usr/bin/python3
# An SSH2 server on asyncssh for what OpenSSH's sshd no longer offers
# (Blowfish, CAST, arcfour, the Rijndael alias, the RIPEMD MACs, plain
# zlib, password change, several keyboard-interactive prompts, host-based
# login). It offers every method of the program's tables, so the client's
# preferences decide what is negotiated.
#   asyncssh_server.py PORT DIR
# DIR holds host_rsa and host_dsa (made here when missing) and
# authorized_keys (one-line public keys, also accepted as client host
# keys). Every event goes to DIR/record.jsonl as one JSON line; the test
# reads the negotiated methods and the authentication steps there.
# Users: "pw" (password "pw-secret"), "chg" (password "old-secret" that
# must be changed to "new-secret"), "kbd" (two keyboard-interactive prompts,
# answers "one" and "two"), "pk" (public key), "hb" (host based).
import asyncio
import hashlib
import hmac
import json
import os
import subprocess
import sys
import warnings

warnings.simplefilter("ignore")
import asyncssh
from asyncssh.encryption import BasicEncryption, register_encryption_alg
from asyncssh.mac import register_mac_alg

PORT = int(sys.argv[1])
DIR = sys.argv[2]
RECORD = os.path.join(DIR, "record.jsonl")


class RipemdMac:
    def __init__(self, key, hash_size):
        self._key = key
        self._hash_size = hash_size

    def sign(self, seq, packet):
        data = seq.to_bytes(4, "big") + packet
        return hmac.new(self._key, data, lambda: hashlib.new("ripemd160")).digest()

    def verify(self, seq, packet, sig):
        return hmac.compare_digest(self.sign(seq, packet), sig)


register_encryption_alg(b"rijndael-cbc@lysator.liu.se", BasicEncryption, "aes256-cbc", False)
for name in (b"hmac-ripemd160", b"hmac-ripemd160@openssh.com"):
    register_mac_alg(name, 20, 20, False, RipemdMac, (), False)

# The connection forgets its key exchange once it is done: keep its name.
_get_kex = asyncssh.connection.get_kex


def _recording_get_kex(conn, alg):
    conn.negotiated_kex = alg.decode()
    return _get_kex(conn, alg)


asyncssh.connection.get_kex = _recording_get_kex

KEX = ["diffie-hellman-group14-sha1", "diffie-hellman-group-exchange-sha1",
       "diffie-hellman-group1-sha1"]
CIPHERS = ["aes256-cbc", "rijndael-cbc@lysator.liu.se", "aes192-cbc", "aes128-cbc",
           "blowfish-cbc", "3des-cbc", "arcfour", "cast128-cbc"]
MACS = ["hmac-sha1", "hmac-sha1-96", "hmac-md5", "hmac-md5-96", "hmac-ripemd160",
        "hmac-ripemd160@openssh.com"]


def record(**event):
    with open(RECORD, "a") as f:
        f.write(json.dumps(event) + "\n")


def host_key(name, kind):
    path = os.path.join(DIR, name)
    if not os.path.exists(path):
        subprocess.run(["ssh-keygen", "-q", "-t", kind, "-m", "PEM", "-N", "", "-f", path],
                       check=True)
    return asyncssh.read_private_key(path)


def authorized():
    path = os.path.join(DIR, "authorized_keys")
    keys = []
    if os.path.exists(path):
        for line in open(path):
            if line.strip():
                keys.append(asyncssh.import_public_key(line).export_public_key())
    return keys


class Server(asyncssh.SSHServer):
    def connection_made(self, conn):
        self._conn = conn
        self._user = None

    def begin_auth(self, username):
        self._user = username
        return True

    def password_auth_supported(self):
        return self._user in ("pw", "chg")

    def validate_password(self, username, password):
        if username == "chg":
            if password == "old-secret":
                record(event="password", user=username, ok=False, expired=True)
                raise asyncssh.PasswordChangeRequired("Password expired")
            record(event="password", user=username, ok=password == "new-secret")
            return password == "new-secret"
        ok = password == "pw-secret"
        record(event="password", user=username, ok=ok)
        return ok

    def change_password(self, username, old_password, new_password):
        ok = old_password == "old-secret" and new_password == "new-secret"
        record(event="password-change", user=username, ok=ok)
        return ok

    def kbdint_auth_supported(self):
        return self._user == "kbd"

    def get_kbdint_challenge(self, username, lang, submethods):
        record(event="kbdint-challenge", user=username)
        return ("Vexaro test", "", "", [("Code one: ", False), ("Code two: ", True)])

    def validate_kbdint_response(self, username, responses):
        ok = list(responses) == ["one", "two"]
        record(event="kbdint", user=username, ok=ok, answers=len(responses))
        return ok

    def public_key_auth_supported(self):
        return self._user == "pk"

    def validate_public_key(self, username, key):
        ok = key.export_public_key() in authorized()
        record(event="publickey", user=username, ok=ok, type=key.get_algorithm())
        return ok

    def host_based_auth_supported(self):
        return self._user == "hb"

    def validate_host_public_key(self, client_host, client_addr, client_port, key):
        ok = key.export_public_key() in authorized()
        record(event="hostbased-key", client_host=client_host, ok=ok, type=key.get_algorithm())
        return ok

    def validate_host_based_user(self, username, client_host, client_username):
        ok = username == "hb" and client_username == "hb"
        record(event="hostbased", user=username, client_host=client_host,
               client_user=client_username, ok=ok)
        return ok

    def auth_completed(self):
        conn = self._conn
        record(event="auth-completed", user=self._user,
               kex=conn.negotiated_kex,
               host_key=conn.get_server_host_key().algorithm.decode(),
               cipher_cs=conn.get_extra_info("recv_cipher"),
               cipher_sc=conn.get_extra_info("send_cipher"),
               mac_cs=conn.get_extra_info("recv_mac"),
               mac_sc=conn.get_extra_info("send_mac"),
               comp_cs=conn.get_extra_info("recv_compression"),
               comp_sc=conn.get_extra_info("send_compression"),
               client_version=conn.get_extra_info("client_version"))


async def shell(process):
    # A line shell: "echo TEXT" prints TEXT, "err TEXT" prints it on
    # stderr, "errflood N" N bytes on stderr, "exit" ends; window changes
    # are recorded and printed.
    record(event="shell", term=process.get_terminal_type(),
           size=list(process.get_terminal_size()[:2]))
    process.stdout.write("ready\r\n")
    while True:
        try:
            line = (await process.stdin.readline()).strip()
        except asyncssh.TerminalSizeChanged as change:
            record(event="window-change", size=[change.width, change.height])
            process.stdout.write("resized %d %d\r\n" % (change.height, change.width))
            continue
        if line == "exit" or process.stdin.at_eof():
            break
        if line.startswith("echo "):
            process.stdout.write(line[5:] + "\r\n")
        elif line.startswith("err "):
            process.stderr.write(line[4:] + "\r\n")
        elif line.startswith("errflood "):
            # More than the client's channel window, on stderr only.
            process.stderr.write("e" * int(line[9:]))
            process.stdout.write("flood done\r\n")
    process.exit(0)


async def main():
    keys = [host_key("host_rsa", "rsa"), host_key("host_dsa", "dsa")]
    await asyncssh.create_server(
        Server, "127.0.0.1", PORT, server_host_keys=keys, process_factory=shell,
        kex_algs=KEX, encryption_algs=CIPHERS, mac_algs=MACS,
        compression_algs=["zlib", "none"],
        signature_algs=["ssh-rsa", "ssh-dss", "rsa-sha2-256", "rsa-sha2-512"],
        trust_client_host=True, line_editor=False, allow_pty=True)
    record(event="listening", port=PORT)
    await asyncio.Future()


asyncio.run(main())
