#!/bin/sh
# vttest's screens (cursor movements, screen features, insert/delete) as
# captured from vttest on a pty, fed through the terminal and through
# libvterm; every screen must show the same text and cursor.
#   vttest_compare.sh RUNNER BUILD_DIR TERMDUMP.exe.so VTERMDUMP FIXTURE_DIR
runner=$1 build=$2 termdump=$3 vtermdump=$4 fixtures=$5
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

# Screens where the terminal differs from a VT100 on purpose:
#   05-m1-05 "cursor-control characters inside ESC sequences": VT inside a
#            control sequence is printed, not obeyed, like every C0 control
#            the terminal prints.
skip="05-m1-05.bin"

# libvterm keeps the cursor on the last column where the terminal keeps it
# one past it, a wrap still to come: both stand on the last cell.
"$runner" "$build" "$termdump" --autowrap --each "$fixtures"/*.bin > "$tmp/ours" ||
    { echo "termdump failed"; exit 1; }
"$vtermdump" "$fixtures"/*.bin > "$tmp/reference" || { echo "vtermdump failed"; exit 1; }
sed -E -e '/^(reply|column-mode) /d' -e 's/^cursor ([0-9]+) 80$/cursor \1 79/' \
    "$tmp/ours" > "$tmp/ours.cut"

# Drops the skipped screens' dumps from a file of "== NAME" sections.
drop_skipped() {
    awk -v skip=" $skip " '/^== / { keep = index(skip, " " $2 " ") == 0 } keep' "$1"
}
drop_skipped "$tmp/ours.cut" > "$tmp/a"
drop_skipped "$tmp/reference" > "$tmp/b"
[ "$(grep -c '^== ' "$tmp/b")" -ge 30 ] || { echo "too few screens compared"; exit 1; }
diff -u "$tmp/b" "$tmp/a" || exit 1
