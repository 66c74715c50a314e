#!/usr/bin/env bash
# Unix symbolic links inside the prefix's drive C, which a Windows program under Wine cannot
# make itself: C:\zel-links\dirlink (to the folder target) and C:\zel-links\filelink (to
# target\precious.txt). Made afresh for every run.
#   make-unix-links.sh PREFIX
set -euo pipefail
base="$1/drive_c/zel-links"
rm -rf "$base"
mkdir -p "$base/target"
printf keep > "$base/target/precious.txt"
ln -s "$base/target" "$base/dirlink"
ln -s "$base/target/precious.txt" "$base/filelink"
