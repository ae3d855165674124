#!/bin/sh
# OpenSSH's sshd for the SSH tests, on 127.0.0.1 with its own keys, config
# and DEBUG1 log, offering the methods of the program's tables:
#   sshd_peer.sh DIR PORT
# Writes DIR/sshd_config, DIR/host_rsa, DIR/host_dsa and runs sshd in the
# foreground with its log in DIR/sshd.log. Public keys allowed for every
# user are read from DIR/authorized_keys.
set -e
dir=$1 port=$2
mkdir -p /run/sshd
cd "$dir"
[ -f host_rsa ] || ssh-keygen -q -t rsa -b 2048 -N "" -f host_rsa
[ -f host_dsa ] || ssh-keygen -q -t dsa -N "" -f host_dsa
touch authorized_keys
cat > sshd_config <<CONF
ListenAddress 127.0.0.1:$port
HostKey $dir/host_rsa
HostKey $dir/host_dsa
PidFile none
LogLevel DEBUG1
StrictModes no
UsePAM yes
PasswordAuthentication yes
KbdInteractiveAuthentication yes
PubkeyAuthentication yes
AuthorizedKeysFile $dir/authorized_keys
KexAlgorithms diffie-hellman-group14-sha1,diffie-hellman-group-exchange-sha1,diffie-hellman-group1-sha1
HostKeyAlgorithms ssh-rsa,ssh-dss
PubkeyAcceptedAlgorithms +ssh-rsa,ssh-dss
HostbasedAcceptedAlgorithms +ssh-rsa,ssh-dss
Ciphers aes256-cbc,aes192-cbc,aes128-cbc,3des-cbc
MACs hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96
Compression yes
MaxAuthTries 20
PrintMotd no
PrintLastLog no
CONF
exec /usr/sbin/sshd -D -f "$dir/sshd_config" -E "$dir/sshd.log"
