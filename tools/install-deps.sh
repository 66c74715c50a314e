#!/usr/bin/env bash
# Installs everything the build, the Wine test bench and the reference service need on a
# Debian 12 machine. Safe to run again: apt skips what is already there.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

pkgs=(cmake ninja-build make g++ pkg-config
      g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
      libz-mingw-w64-dev googletest libgtest-dev
      wine wine32:i386 wine64 xvfb xauth
      libcpp-httplib-dev libssl-dev zlib1g-dev zip unzip openssl curl python3 xxd
      clang libclang-rt-14-dev)
# The artwork is rendered at build time: SVG to PNG, GIF and masks, icons.
pkgs+=(librsvg2-bin imagemagick icoutils)
# Interface fonts embedded for Windows XP, and CJK fonts so Wine draws Korean, Chinese, Japanese.
pkgs+=(fonts-open-sans fonts-noto-cjk)
# Unicode's character data: the file system's upper-case table is generated from it.
pkgs+=(unicode-data)
# The signed catalogs of the sample packages: certificates and messages written with asn1crypto,
# checked by osslsigncode.
pkgs+=(python3-asn1crypto osslsigncode)

missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
# wine32 must be present before the first prefix is made, so everything goes in one step.
$SUDO apt-get install -y -qq --no-install-recommends "${pkgs[@]}"
