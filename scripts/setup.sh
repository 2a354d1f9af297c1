#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian 12 machine and builds the
# cross-compiled dependencies into a cache outside the clone. Idempotent: a
# second run only checks and returns.
set -euo pipefail

CACHE=${VR_DEPS_CACHE:-/var/cache/vantorel-deps}
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  cmake ninja-build g++ clang-14 libclang-rt-14-dev pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libcurl4-openssl-dev libpugixml-dev nlohmann-json3-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools libz-mingw-w64-dev
  wine wine64 xvfb xauth xdotool imagemagick x11-utils
  pebble openssl python3 dpkg-dev perl make curl ca-certificates
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Never the 32-bit Wine loader: it breaks 64-bit Wine on these machines.
if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  echo "setup: wine32:i386 is installed; it breaks 64-bit Wine here. Remove it." >&2
  exit 1
fi

mkdir -p "$CACHE"

ensure_deb_src() {
  if ! grep -rqs '^Types: .*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > /etc/apt/sources.list.d/vantorel-src.sources
    apt-get update -qq
  fi
}

# Some mirrors serve only some of the listed source versions: take the first one that downloads.
fetch_source() {
  local pkg=$1 dir=$2 v
  for v in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rV); do
    if (cd "$dir" && apt-get source -qq --download-only "$pkg=$v" >/dev/null 2>&1); then return 0; fi
    rm -f "$dir"/*
  done
  echo "setup: cannot download the source of $pkg" >&2
  return 1
}

# OpenSSL for mingw-w64, from the distribution's source package.
OPENSSL_VER=$(apt-cache showsrc openssl | sed -n 's/^Version: //p' | sort -rV | head -1 | cut -d- -f1)
OPENSSL_DIR="$CACHE/openssl-mingw64-${OPENSSL_VER//[^A-Za-z0-9.]/_}"
if [ ! -f "$OPENSSL_DIR/.done" ]; then
  ensure_deb_src
  work=$(mktemp -d)
  fetch_source openssl "$work"
  (cd "$work" && dpkg-source -x --no-check ./*.dsc src >/dev/null)
  (cd "$work/src" && ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- no-tests shared \
      --prefix="$OPENSSL_DIR" --libdir=lib >/dev/null \
    && make -s -j"$(nproc)" build_sw >/dev/null 2>&1 && make -s install_sw >/dev/null)
  touch "$OPENSSL_DIR/.done"
  rm -rf "$work"
fi

# pugixml for mingw-w64, from the distribution's source package.
PUGI_VER=$(apt-cache showsrc pugixml | sed -n 's/^Version: //p' | sort -rV | head -1 | cut -d- -f1)
PUGI_DIR="$CACHE/pugixml-mingw64-${PUGI_VER//[^A-Za-z0-9.]/_}"
if [ ! -f "$PUGI_DIR/.done" ]; then
  ensure_deb_src
  work=$(mktemp -d)
  fetch_source pugixml "$work"
  (cd "$work" && dpkg-source -x --no-check ./*.dsc src >/dev/null)
  cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix \
    -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DPUGIXML_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$PUGI_DIR" >/dev/null
  cmake --build "$work/build" >/dev/null && cmake --install "$work/build" >/dev/null
  touch "$PUGI_DIR/.done"
  rm -rf "$work"
fi

# Where the builds find the cache.
cat > "$CACHE/paths.cmake" <<CMK
set(VR_OPENSSL_MINGW "$OPENSSL_DIR" CACHE PATH "")
set(VR_PUGIXML_MINGW "$PUGI_DIR" CACHE PATH "")
CMK
echo "setup: ok (deps in $CACHE)"
