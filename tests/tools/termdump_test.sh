#!/bin/sh
# Feeds termdump a stream that clears, positions, sets a scroll region,
# scrolls, inserts and deletes lines and characters and draws with the
# line-drawing set, then a column switch, and compares the dumps with the
# expected text; a missing file must end with status 2.
#   termdump_test.sh RUNNER BUILD_DIR TERMDUMP.exe.so EXPECTED
runner=$1 build=$2 termdump=$3 expected=$4
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

E=$(printf '\033')
{
    printf '%s' "junk to clear${E}[2J${E}[HTitle line"
    printf '%s' "${E}[2;3H${E}(0lqqqqk${E}[3;3Hx    x${E}[4;3Hmqqqqj${E}(B"
    printf '%s' "${E}[3;4Hbox"
    printf '%s' "${E}[5;7r${E}[5;1Hfive${E}[6;1Hsix${E}[7;1Hseven"
    printf '%s\n' "" ; printf '%s' "scrolled"
    printf '%s' "${E}[5;1H${E}[Linserted${E}[6;1H${E}[M"
    printf '%s' "${E}[r${E}[1;1H${E}[2@${E}[1;8H${E}[3P${E}[1;3H${E}[2X"
    printf '%s' "${E}[8;1H${E}[1;31mred${E}[0m${E}[8;2H${E}[4h+${E}[4l${E}[6n${E}[c"
} > "$tmp/screen"
printf '%s' "gone${E}[?3hnew${E}[?3l" > "$tmp/columns"
# Shift-JIS: a pair that would start on the last column wraps whole; a
# line-drawing cell is printed as the byte it stores.
printf 'abcdefghi\223\372\226\173%s\202\240' "${E}(0q${E}(B" > "$tmp/sjis"

{
    "$runner" "$build" "$termdump" --cols 20 --rows 8 --attrs "$tmp/screen" &&
    "$runner" "$build" "$termdump" --cols 10 --rows 2 "$tmp/columns" &&
    "$runner" "$build" "$termdump" --cols 10 --rows 3 --codepage 932 --autowrap --attrs "$tmp/sjis"
} > "$tmp/out" || { echo "termdump failed"; exit 1; }
diff -u "$expected" "$tmp/out" || exit 1

"$runner" "$build" "$termdump" "$tmp/missing" 2>/dev/null
status=$?
[ $status -eq 2 ] || { echo "a missing file gave status $status, not 2"; exit 1; }
"$runner" "$build" "$termdump" --cols x "$tmp/screen" 2>/dev/null
status=$?
[ $status -eq 2 ] || { echo "a bad count gave status $status, not 2"; exit 1; }
