#!/usr/bin/env bash
# Blocks made by CryptoAPI, each reversed to big-endian, must decrypt with OpenSSL (PKCS #1
# v1.5), as the service decrypts them.
#   rsa-openssl-check.sh WINE_RUN RSA_TOOL_EXE KEY_DIR WORK_DIR
set -euo pipefail
wine_run=$1 tool=$2 keys=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
for n in 1 117 118 300; do
  head -c "$n" /dev/urandom > "$work/plain$n"
  "$wine_run" "$tool" "$(winpath "$keys/test-key.pub.blob")" "$(winpath "$work/plain$n")" \
              "$(winpath "$work/blocks$n")"
  size=$(stat -c %s "$work/blocks$n")
  want=$(( (n + 116) / 117 * 128 ))
  [ "$size" = "$want" ] || { echo "plain $n: $size bytes of blocks, want $want"; exit 1; }
  : > "$work/out$n"
  for ((i = 0; i < size / 128; i++)); do
    dd if="$work/blocks$n" bs=128 skip=$i count=1 status=none | xxd -p -c1 | tac | xxd -p -r \
      > "$work/block"
    openssl pkeyutl -decrypt -inkey "$keys/test-key.pem" -pkeyopt rsa_padding_mode:pkcs1 \
      -in "$work/block" >> "$work/out$n"
  done
  cmp "$work/plain$n" "$work/out$n"
done
echo "all blocks decrypt with OpenSSL"
