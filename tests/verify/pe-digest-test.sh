#!/usr/bin/env bash
# The image hash of a PE file, ours against osslsigncode's: each DLL is signed with SHA-1 and with
# SHA-256 by a throw-away certificate, and the digest osslsigncode computes for the signed file
# must equal ours for both the signed and the unsigned file (the signature is left out of it).
#   pe-digest-test.sh TOOL DLL...
set -euo pipefail
tool=$1; shift
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/k.pem" -out "$work/c.pem" -days 2 \
  -subj /CN=digest-test 2>/dev/null
fail=0
for dll in "$@"; do
  read -r sha1 sha256 kind < <("$tool" "$dll")
  [ "$kind" = pe ] || { echo "FAIL $dll: read as $kind"; fail=1; continue; }
  for alg in sha1 sha256; do
    rm -f "$work/s.dll"
    osslsigncode sign -certs "$work/c.pem" -key "$work/k.pem" -h $alg -in "$dll" \
      -out "$work/s.dll" >/dev/null
    # verify fails on the untrusted certificate; the digest it printed is what counts.
    theirs=$( (osslsigncode verify -in "$work/s.dll" 2>/dev/null || true) |
             sed -n 's/^Calculated message digest *: *\([0-9A-F]*\).*/\1/p' | head -1)
    read -r s1 s256 _ < <("$tool" "$work/s.dll")
    ours=$([ $alg = sha1 ] && echo "$sha1" || echo "$sha256")
    signed=$([ $alg = sha1 ] && echo "$s1" || echo "$s256")
    if [ -z "$theirs" ] || [ "$theirs" != "$ours" ] || [ "$signed" != "$ours" ]; then
      echo "FAIL $dll $alg: osslsigncode $theirs, ours unsigned $ours, ours signed $signed"
      fail=1
    else
      echo "ok   $dll $alg $ours"
    fi
  done
done
exit $fail
