#!/bin/sh
# Protocol 1 key files for the tests, made by the packaged tools:
#   plain, locked        ssh-keygen1, without and with the pass phrase
#                        "pass phrase 1"
#   putty, putty_locked  puttygen, without and with "putty pass"
#   nopad                plain's numbers with the padding behind the
#                        last number dropped
# each with NAME.pub ("bits e n comment"), and all.pub holding every line.
#   make_ssh1_keys.sh DIR
set -e
dir=$1
cd "$dir"
# ssh-keygen1 encrypts with DES, which OpenSSL 3 keeps in its legacy provider.
cat > openssl.cnf <<'CNF'
openssl_conf = openssl_init
[openssl_init]
providers = provider_sect
[provider_sect]
default = default_sect
legacy = legacy_sect
[default_sect]
activate = 1
[legacy_sect]
activate = 1
CNF
export OPENSSL_CONF="$dir/openssl.cnf"
ssh-keygen1 -q -t rsa1 -b 1024 -N "" -C "plain key" -f plain
ssh-keygen1 -q -t rsa1 -b 1024 -N "pass phrase 1" -C "locked key" -f locked
printf '' > empty
printf 'putty pass' > putty.pass
puttygen -q -t rsa1 -b 1024 -C "putty key" -o putty --new-passphrase empty 2>/dev/null
puttygen -q -t rsa1 -b 1024 -C "putty locked" -o putty_locked --new-passphrase putty.pass \
    2>/dev/null
puttygen -L putty > putty.pub
puttygen -L putty_locked --old-passphrase putty.pass > putty_locked.pub
/usr/bin/python3 - <<'PY'
import struct
data = open("plain", "rb").read()
at = 42
for _ in range(2):
    bits = struct.unpack(">H", data[at:at + 2])[0]
    at += 2 + (bits + 7) // 8
at += 4 + struct.unpack(">I", data[at:at + 4])[0]
end = at + 4
for _ in range(4):
    bits = struct.unpack(">H", data[end:end + 2])[0]
    end += 2 + (bits + 7) // 8
assert end < len(data), "plain has padding"
open("nopad", "wb").write(data[:end])
PY
cp plain.pub nopad.pub
cat plain.pub locked.pub putty.pub putty_locked.pub > all.pub
