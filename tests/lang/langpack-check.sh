#!/usr/bin/env bash
# The build step refuses translations with a gap: the real language files, once whole (packed
# and read back the same) and once with one message dropped from one language.
#   langpack-check.sh ZEL_LANGPACK LANGUAGES_DIR WORK_DIR
set -euo pipefail
pack=$1 src=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
"$pack" "$work/all.txt" "$src"/*.txt
"$pack" "$work/again.txt" "$work/all.txt"
cmp "$work/all.txt" "$work/again.txt"

cp "$src"/*.txt "$work/"
sed -i '/^strrsFrom = /d' "$work/09-cs.txt"
rm -f "$work/all.txt" "$work/again.txt"
if "$pack" "$work/out.txt" "$work"/*.txt 2> "$work/faults.txt"; then
  echo "a language without strrsFrom was accepted"; exit 1
fi
grep -q 'language 9 (cs) lacks Messages/strrsFrom' "$work/faults.txt"
test ! -e "$work/out.txt"
echo "gap refused: $(head -1 "$work/faults.txt")"

# A window reading a text by a name nobody translated.
cp "$src/09-cs.txt" "$work/09-cs.txt"
printf '%s\n' 'void F() {' '  Show(lang::Msg(L"strrsError"), Text(L"TInfoForm", L"BtnOK.Caption"));' \
    '  Show(Msg(L"strrsNoSuchText"));' '}' > "$work/window.cpp"
if "$pack" "$work/out.txt" "$work"/*.txt --uses "$work/window.cpp" 2> "$work/faults.txt"; then
  echo "a source reading an untranslated text was accepted"; exit 1
fi
grep -q 'window.cpp:3: reads Messages/strrsNoSuchText' "$work/faults.txt"
test "$(wc -l < "$work/faults.txt")" = 2  # that one read, and the count
echo "unknown read refused: $(head -1 "$work/faults.txt")"
