#!/bin/sh
# Runs under telnetd in place of login: asks as login does, records what
# came back with the terminal type and size, then offers a shell that
# appends every command line to commands.txt.
dir=$(dirname "$0")
printf 'login: '
IFS= read -r user
stty -echo
printf 'Password: '
IFS= read -r password
stty echo
printf '\r\n'
printf '%s|%s|%s|%s\n' "$user" "$password" "$TERM" "$(stty size)" > "$dir/login-record.tmp"
mv "$dir/login-record.tmp" "$dir/login-record.txt"
: > "$dir/commands.txt"
PS1='$ ' HISTFILE="$dir/commands.txt" HISTCONTROL= PROMPT_COMMAND='history -a' \
    exec /bin/bash --norc --noprofile -i
