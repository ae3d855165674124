#!/bin/sh
# The local user the sshd and dropbear tests log in as:
#   ssh_user.sh USER PASSWORD
# Made when missing (tests run as root), its password set every time.
set -e
id "$1" >/dev/null 2>&1 || useradd -m -s /bin/sh "$1" 2>/dev/null || id "$1" >/dev/null
echo "$1:$2" | chpasswd
