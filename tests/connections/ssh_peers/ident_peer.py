#!/usr/bin/python3
# The server side of the identification exchange, for what no packaged
# server sends: banner lines before the identification line, line ends
# split across segments, over-long lines, old protocol versions.
#   ident_peer.py PORT RECORD SCRIPT
# SCRIPT is JSON: {"segments": [hex, ...], "upstream": port or null,
# "split_line": n}. The peer accepts one client and sends each segment as
# a TCP segment of its own (with a pause between them). With an upstream
# server (a real sshd), it then reads that server's identification line,
# sends it in two segments cut after split_line bytes, and relays both
# ways from then on, so the session itself is the real server's. Without
# one it waits for the client to close (at most 5 s). RECORD receives the
# client's first bytes (up to its first LF, or all it sent), in hex;
# RECORD.ready appears once the peer listens.
import json
import select
import socket
import sys
import time

port, record_path, script = int(sys.argv[1]), sys.argv[2], json.loads(sys.argv[3])

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", port))
listener.listen(1)
open(record_path + ".ready", "w").close()
client, _ = listener.accept()
client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

upstream = None
if script.get("upstream"):
    upstream = socket.create_connection(("127.0.0.1", script["upstream"]))

for segment in script["segments"]:
    client.sendall(bytes.fromhex(segment))
    time.sleep(0.05)

sent_by_client = b""


def note(data):
    global sent_by_client
    if b"\n" not in sent_by_client:
        sent_by_client += data
        line = sent_by_client.split(b"\n", 1)[0]
        end = b"\n" if b"\n" in sent_by_client else b""
        with open(record_path, "w") as f:
            f.write((line + end).hex())


if upstream:
    line = b""
    while not line.endswith(b"\n"):
        line += upstream.recv(1)
    cut = script.get("split_line", len(line))
    client.sendall(line[:cut])
    time.sleep(0.05)
    client.sendall(line[cut:])
    peers = {client: upstream, upstream: client}
    open_ends = 2
    while open_ends:
        ready, _, _ = select.select(list(peers), [], [], 30)
        if not ready:
            break
        for s in ready:
            data = s.recv(65536)
            if not data:
                open_ends = 0
                break
            if s is client:
                note(data)
            peers[s].sendall(data)
else:
    deadline = time.time() + 5
    while time.time() < deadline:
        ready, _, _ = select.select([client], [], [], 0.2)
        if ready:
            data = client.recv(65536)
            if not data:
                break
            note(data)
    with open(record_path, "a"):
        pass
