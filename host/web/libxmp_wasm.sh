#!/usr/bin/env bash
# Builds the module-player library (libxmp) as a WebAssembly static library from Debian's source
# package, into DIR/libxmp (include/xmp.h, lib/libxmp.a). The source comes through a private APT
# configuration holding one deb-src entry, so the machine's own package lists stay as they are.
# A finished build is kept: a second run does nothing.
set -euo pipefail
dir=$(realpath -m "${1:?usage: libxmp_wasm.sh DIR}")
prefix=$dir/libxmp
[ -f "$prefix/lib/libxmp.a" ] && [ -f "$prefix/include/xmp.h" ] && exit 0

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export NODE_OPTIONS=${NODE_OPTIONS:---no-experimental-fetch}
apt=$dir/apt
mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/etc/sources.list.d" "$apt/etc/preferences.d"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
cat >"$apt/etc/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main
LIST
cat >"$apt/apt.conf" <<CONF
Dir::Etc::sourcelist "$apt/etc/sources.list";
Dir::Etc::sourceparts "$apt/etc/sources.list.d";
Dir::Etc::preferencesparts "$apt/etc/preferences.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
Dir::Cache::archives "$apt/archives";
Debug::NoLocking "true";
CONF
export APT_CONFIG=$apt/apt.conf
apt-get -q update -o APT::Sandbox::User=root >/dev/null

src=$dir/libxmp-src
rm -rf "$src"
mkdir -p "$src"
(cd "$src" && apt-get -q source -o APT::Sandbox::User=root libxmp >/dev/null)
tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libxmp-*' | head -n 1)
[ -n "$tree" ] || { echo "libxmp_wasm.sh: no libxmp source tree in $src" >&2; exit 1; }

cd "$tree"
emconfigure ./configure --disable-shared --enable-static --prefix="$prefix" >configure.log 2>&1 ||
  { tail -n 30 configure.log >&2; exit 1; }
emmake make -j "${JOBS:-8}" >make.log 2>&1 || { tail -n 30 make.log >&2; exit 1; }
emmake make install >install.log 2>&1 || { tail -n 30 install.log >&2; exit 1; }
echo "libxmp for WebAssembly in $prefix"
