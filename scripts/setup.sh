#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian 12 machine and builds the
# cross-compiled dependencies into a cache outside the clone. Idempotent: a
# second run only checks and returns.
set -euo pipefail

CACHE=${VR_DEPS_CACHE:-/var/cache/vantorel-deps}
export DEBIAN_FRONTEND=noninteractive

die() { echo "setup: $*" >&2; exit 1; }

PACKAGES=(
  cmake ninja-build g++ clang-14 libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libcurl4-openssl-dev libpugixml-dev nlohmann-json3-dev libcpp-httplib-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  wine wine64 xvfb x11-utils xdotool imagemagick python3 curl ca-certificates
  pebble openssl dpkg-dev make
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
  die "wine32:i386 is installed; it breaks 64-bit Wine here. Remove it."
fi

mkdir -p "$CACHE/logs"

# Source packages need a deb-src entry for the same suites as the binary ones. It is
# added before anything asks apt for a source version.
SRC_LIST=/etc/apt/sources.list.d/vantorel-src.sources
have_deb_src() {
  grep -rqsE '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qsE '^deb-src ' /etc/apt/sources.list
}
need_cross_build() {
  local marker
  for marker in "$CACHE"/openssl-mingw64-*/.done; do [ -f "$marker" ] || return 0; break; done
  for marker in "$CACHE"/pugixml-mingw64-*/.done; do [ -f "$marker" ] || return 0; break; done
  return 1
}
if need_cross_build && ! have_deb_src; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$SRC_LIST"
  elif grep -qsE '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/vantorel-src.list
  else
    die "no Debian source list found (neither /etc/apt/sources.list.d/debian.sources nor 'deb' lines in /etc/apt/sources.list); add a deb-src entry for the system's suites and run again"
  fi
  apt-get update -qq
fi

# One work folder per dependency build, removed whatever the outcome.
work=""
cleanup() { [ -n "$work" ] && rm -rf "$work"; work=""; }
trap cleanup EXIT

# Runs a build step with its output kept in a log; on failure prints the log's tail.
logged() {
  local log=$1; shift
  if ! "$@" >>"$log" 2>&1; then
    echo "setup: step failed: $*" >&2
    echo "setup: last lines of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# Some mirrors serve only some of the listed source versions: take the newest one
# that downloads and print its upstream version.
fetch_source() {
  local pkg=$1 dir=$2 v
  for v in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rV | uniq); do
    if (cd "$dir" && apt-get source -qq --download-only "$pkg=$v" >/dev/null 2>&1); then
      echo "${v%-*}"
      return 0
    fi
    rm -f "$dir"/*
  done
  return 1
}

# cached NAME: the folder of an earlier build of NAME, if one finished.
cached() {
  local d
  for d in "$CACHE/$1"-*/; do [ -f "$d.done" ] && { echo "${d%/}"; return 0; }; done
  return 1
}

# OpenSSL for mingw-w64, from the distribution's source package.
if ! OPENSSL_DIR=$(cached openssl-mingw64); then
  echo "setup: cross-building OpenSSL for mingw-w64 (a few minutes)"
  work=$(mktemp -d)
  log="$CACHE/logs/openssl.log"; : > "$log"
  ver=$(fetch_source openssl "$work") || die "cannot download the source of openssl"
  OPENSSL_DIR="$CACHE/openssl-mingw64-${ver//[^A-Za-z0-9.]/_}"
  rm -rf "$OPENSSL_DIR"
  logged "$log" bash -c "cd '$work' && dpkg-source -x --no-check ./*.dsc src"
  logged "$log" bash -c "cd '$work/src' && ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- no-tests shared --prefix='$OPENSSL_DIR' --libdir=lib"
  logged "$log" make -C "$work/src" -j"$(nproc)" build_sw
  logged "$log" make -C "$work/src" install_sw
  touch "$OPENSSL_DIR/.done"
  cleanup
fi

# pugixml for mingw-w64, from the distribution's source package.
if ! PUGI_DIR=$(cached pugixml-mingw64); then
  echo "setup: cross-building pugixml for mingw-w64"
  work=$(mktemp -d)
  log="$CACHE/logs/pugixml.log"; : > "$log"
  ver=$(fetch_source pugixml "$work") || die "cannot download the source of pugixml"
  PUGI_DIR="$CACHE/pugixml-mingw64-${ver//[^A-Za-z0-9.]/_}"
  rm -rf "$PUGI_DIR"
  logged "$log" bash -c "cd '$work' && dpkg-source -x --no-check ./*.dsc src"
  logged "$log" cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix \
    -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DPUGIXML_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$PUGI_DIR"
  logged "$log" cmake --build "$work/build"
  logged "$log" cmake --install "$work/build"
  touch "$PUGI_DIR/.done"
  cleanup
fi

# Where the builds find the cache.
cat > "$CACHE/paths.cmake" <<CMK
set(VR_OPENSSL_MINGW "$OPENSSL_DIR" CACHE PATH "")
set(VR_PUGIXML_MINGW "$PUGI_DIR" CACHE PATH "")
CMK
echo "setup: ok (deps in $CACHE)"
