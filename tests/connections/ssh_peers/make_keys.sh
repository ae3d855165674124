#!/bin/sh
# Key files for the SSH tests, made by the tools users make them with:
#   make_keys.sh DIR
# NAME.ref holds the public key of each private key file in the one-line
# form, as ssh-keygen derives it from the original.
set -e
cd "$1"
printf 'short pass' > pass_short
printf 'a pass phrase of 24 bytes and more' > pass_long
printf 'exactly twenty-four byte' > pass_24
printf 'twenty-three bytes long' > pass_23

pem() {  # name type passphrase
    ssh-keygen -q -t "$2" -m PEM -N "$3" -C test -f "$1"
    ssh-keygen -y -P "$3" -f "$1" > "$1.ref"
}
pem rsa_pem rsa ""
pem rsa_pem_enc rsa "secret phrase"
pem dsa_pem dsa ""
pem dsa_pem_enc dsa "secret phrase"
# PKCS#8, encrypted.
ssh-keygen -q -t rsa -m PKCS8 -N "secret phrase" -C test -f rsa_pkcs8_enc
ssh-keygen -y -P "secret phrase" -f rsa_pkcs8_enc > rsa_pkcs8_enc.ref

# Traditional PEM with DES-EDE3-CBC.
puttygen rsa_pem -P --new-passphrase pass_short -O private-openssh -o rsa_des
cp rsa_pem.ref rsa_des.ref

armour() {  # name source passphrase-file
    if [ -n "$3" ]; then
        puttygen "$2" -O private-sshcom --new-passphrase "$3" -o "$1"
    else
        puttygen "$2" -O private-sshcom -o "$1"
    fi
    cp "$2.ref" "$1.ref"
}
armour rsa_com rsa_pem ""
armour rsa_com_short rsa_pem pass_short
armour rsa_com_long rsa_pem pass_long
armour rsa_com_24 rsa_pem pass_24
armour rsa_com_23 rsa_pem pass_23
armour dsa_com dsa_pem ""
armour dsa_com_short dsa_pem pass_short
armour dsa_com_long dsa_pem pass_long

# Public exponents of one, two, three and five bytes.
for e in 3 17 35 65537 4294967297; do
    openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:1024 \
        -pkeyopt rsa_keygen_pubexp:$e -out e$e.pkcs8
    openssl rsa -in e$e.pkcs8 -traditional -out e$e.pem 2>/dev/null
    chmod 600 e$e.pem
    ssh-keygen -y -f e$e.pem > e$e.pem.ref
    armour e${e}_com e$e.pem pass_short
done

# A Comment header continued over three lines.
awk '/^Comment:/ { print "Comment: \"a comment that \\"; print "goes on over \\";
     print "three lines\""; next } { print }' rsa_com_short > rsa_com_continued
cp rsa_pem.ref rsa_com_continued.ref

# Public keys where private ones belong, the new OpenSSH format, damage.
puttygen rsa_pem -O public -o rsa_pub_armoured
cp rsa_pem.pub rsa_pub_oneline
ssh-keygen -q -t rsa -b 2048 -N "" -f openssh_new
head -c 700 rsa_com_short > rsa_com_cut
head -c 900 rsa_pem_enc > rsa_pem_cut
sed 's/^DEK-Info: AES-128-CBC/DEK-Info: FOO-128-CBC/' rsa_pem_enc > rsa_pem_foo
/usr/bin/python3 - <<'PY'
import base64, re
text = open("rsa_com_short").read()
lines = text.splitlines()
body = "".join(l for l in lines if not l.startswith("----") and ": " not in l)
blob = base64.b64decode(body).replace(b"3des-cbc", b"idea-cbc")
encoded = base64.b64encode(blob).decode()
wrapped = "\n".join(encoded[i:i + 70] for i in range(0, len(encoded), 70))
open("rsa_com_idea", "w").write("---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\n" + wrapped +
                                "\n---- END SSH2 ENCRYPTED PRIVATE KEY ----\n")
# One base64 character changed in the middle of an unencrypted key.
lines = open("rsa_com").read().split("\n")
middle = len(lines) // 2
row = lines[middle]
lines[middle] = row[:10] + ("A" if row[10] != "A" else "B") + row[11:]
open("rsa_com_flipped", "w").write("\n".join(lines))
open("garbage", "w").write("this is no key at all\n" * 20)
# A good key grown past the 8095 bytes an armoured file may have.
text = open("rsa_com").read().split("\n")
extra = ["x-Padding: " + "p" * 70] * 100
open("rsa_com_large", "w").write("\n".join(text[:1] + extra + text[1:]))
PY
chmod 600 *
