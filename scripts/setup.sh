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
  libssl-dev libcurl4-openssl-dev libpugixml-dev nlohmann-json3-dev libcpp-httplib-dev pkg-config
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine wine64 xvfb x11-utils imagemagick python3 curl ca-certificates
  pebble openssl osslsigncode dpkg-dev make
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libharfbuzz-dev libjpeg-dev libfreetype-dev
  mupdf-tools fonts-urw-base35 libz-mingw-w64-dev
  iproute2 util-linux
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
# cached NAME: the folder of an earlier build of NAME, if one finished.
cached() {
  local d
  for d in "$CACHE/$1"-*/; do [ -f "$d.done" ] && { echo "${d%/}"; return 0; }; done
  return 1
}
need_cross_build() {
  ! cached openssl-mingw64 >/dev/null || ! cached pugixml-mingw64 >/dev/null || ! cached cpp-httplib >/dev/null ||
    ! cached mupdf-mingw64 >/dev/null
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

# One work folder per dependency build, removed whatever the outcome; an install
# folder that did not finish is removed too.
work="" partial=""
cleanup() {
  [ -n "$work" ] && rm -rf "$work"
  [ -n "$partial" ] && [ ! -f "$partial/.done" ] && rm -rf "$partial"
  work="" partial=""
}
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
  local pkg=$1 dir=$2 v versions
  versions=$(apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq || true)
  if [ -z "$versions" ]; then
    # A source entry that is there but whose lists were never fetched.
    apt-get update -qq >&2
    versions=$(apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq || true)
  fi
  for v in $versions; do
    if (cd "$dir" && apt-get source -qq --download-only "$pkg=$v" >/dev/null 2>&1); then
      echo "${v%-*}"
      return 0
    fi
    rm -f "$dir"/*
  done
  return 1
}

# cmake_cross_install LOG SOURCE PREFIX [OPTION...]: configures a CMake project for
# mingw-w64 (x86-64; static libraries, Release), builds it in the work folder and installs
# it into PREFIX, each step logged.
cmake_cross_install() {
  local log=$1 src=$2 prefix=$3
  shift 3
  logged "$log" cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix \
    -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  logged "$log" cmake --build "$work/build"
  logged "$log" cmake --install "$work/build"
}

# fresh_cache_folder NAME VERSION: the cache folder of NAME at VERSION, emptied.
fresh_cache_folder() {
  local d="$CACHE/$1-${2//[^A-Za-z0-9.]/_}"
  rm -rf "$d"
  echo "$d"
}

# OpenSSL for mingw-w64, from the distribution's source package.
if ! OPENSSL_DIR=$(cached openssl-mingw64); then
  echo "setup: cross-building OpenSSL for mingw-w64 (a few minutes)"
  work=$(mktemp -d)
  log="$CACHE/logs/openssl.log"; : > "$log"
  ver=$(fetch_source openssl "$work") || die "cannot download the source of openssl"
  OPENSSL_DIR=$(fresh_cache_folder openssl-mingw64 "$ver")
  partial=$OPENSSL_DIR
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
  PUGI_DIR=$(fresh_cache_folder pugixml-mingw64 "$ver")
  partial=$PUGI_DIR
  logged "$log" bash -c "cd '$work' && dpkg-source -x --no-check ./*.dsc src"
  cmake_cross_install "$log" "$work/src" "$PUGI_DIR" -DPUGIXML_BUILD_TESTS=OFF
  touch "$PUGI_DIR/.done"
  cleanup
fi

# GoogleTest for mingw-w64: Debian packages only its sources (/usr/src/googletest), so it
# is built once into the cache like the others and found there with find_package.
if ! GTEST_DIR=$(cached googletest-mingw64); then
  echo "setup: cross-building GoogleTest for mingw-w64"
  work=$(mktemp -d)
  log="$CACHE/logs/googletest.log"; : > "$log"
  ver=$(dpkg-query -W -f='${Version}' googletest) || die "the package googletest is not installed"
  GTEST_DIR=$(fresh_cache_folder googletest-mingw64 "${ver%-*}")
  partial=$GTEST_DIR
  cmake_cross_install "$log" /usr/src/googletest "$GTEST_DIR" -Dgtest_disable_pthreads=OFF
  touch "$GTEST_DIR/.done"
  cleanup
fi

# cpp-httplib for mingw-w64: the single header of the distribution's source package
# (Debian's binary package splits it into a header and a library built for Linux).
if ! HTTPLIB_DIR=$(cached cpp-httplib); then
  echo "setup: unpacking the cpp-httplib header"
  work=$(mktemp -d)
  log="$CACHE/logs/cpp-httplib.log"; : > "$log"
  ver=$(fetch_source cpp-httplib "$work") || die "cannot download the source of cpp-httplib"
  HTTPLIB_DIR=$(fresh_cache_folder cpp-httplib "$ver")
  partial=$HTTPLIB_DIR
  logged "$log" bash -c "cd '$work' && dpkg-source -x --no-check ./*.dsc src"
  mkdir -p "$HTTPLIB_DIR/include"
  cp "$work/src/httplib.h" "$work/src/LICENSE" "$HTTPLIB_DIR/include/"
  touch "$HTTPLIB_DIR/.done"
  cleanup
fi

# The PDF window's engine for mingw-w64: MuPDF (fitz and the PDF interpreter only) with
# FreeType, libjpeg-turbo and jbig2dec, each from the distribution's source package, in
# one cache folder; zlib is Debian's mingw-w64 package, the 14 standard fonts come from
# fonts-urw-base35. What is built and left out: scripts/mupdf/CMakeLists.txt.
if ! MUPDF_DIR=$(cached mupdf-mingw64); then
  echo "setup: cross-building MuPDF for mingw-w64 (a few minutes)"
  work=$(mktemp -d)
  log="$CACHE/logs/mupdf.log"; : > "$log"
  for p in mupdf freetype libjpeg-turbo jbig2dec; do
    mkdir -p "$work/$p"
    v=$(fetch_source "$p" "$work/$p") || die "cannot download the source of $p"
    if [ "$p" = mupdf ]; then ver=$v; fi
    logged "$log" bash -c "cd '$work/$p' && dpkg-source -x --no-check ./*.dsc src"
  done
  MUPDF_DIR=$(fresh_cache_folder mupdf-mingw64 "$ver")
  partial=$MUPDF_DIR
  # FreeType reads compressed fonts with Debian's mingw-w64 zlib, the one the program links.
  cmake_cross_install "$log" "$work/freetype/src" "$MUPDF_DIR" -DFT_REQUIRE_ZLIB=ON \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  rm -rf "$work/build"
  # libjpeg-turbo: the static library alone (no tools, no SIMD: that would need nasm).
  logged "$log" cmake -S "$work/libjpeg-turbo/src" -B "$work/build" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_SYSTEM_PROCESSOR=AMD64 -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix -DCMAKE_BUILD_TYPE=Release \
    -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DCMAKE_INSTALL_PREFIX="$MUPDF_DIR"
  logged "$log" cmake --build "$work/build" --target jpeg-static
  cp "$work/build/libjpeg.a" "$MUPDF_DIR/lib/"
  cp "$work/build/jconfig.h" "$work/libjpeg-turbo/src/"{jpeglib.h,jmorecfg.h,jerror.h} "$MUPDF_DIR/include/"
  rm -rf "$work/build"
  cmake_cross_install "$log" "$(cd "$(dirname "$0")" && pwd)/mupdf" "$MUPDF_DIR" -DMUPDF_SOURCE="$work/mupdf/src" \
    -DJBIG2_SOURCE="$work/jbig2dec/src" -DDEPS_PREFIX="$MUPDF_DIR" -DBASE14_FONTS=/usr/share/fonts/type1/urw-base35
  for p in freetype libjpeg-turbo jbig2dec; do
    mkdir -p "$MUPDF_DIR/share/licenses/$p"
    cp "$work/$p/src/debian/copyright" "$MUPDF_DIR/share/licenses/$p/"
  done
  touch "$MUPDF_DIR/.done"
  cleanup
fi

# Where the builds find the cache: each folder joins the cross toolchain's search root, so
# that find_package finds OpenSSL, pugixml and GoogleTest there. (The VR_*_MINGW names are
# kept for build trees configured before.)
cat > "$CACHE/paths.cmake.new" <<CMK
set(VR_OPENSSL_MINGW "$OPENSSL_DIR" CACHE PATH "")
set(VR_PUGIXML_MINGW "$PUGI_DIR" CACHE PATH "")
set(VR_GTEST_MINGW "$GTEST_DIR" CACHE PATH "")
set(VR_HTTPLIB_MINGW "$HTTPLIB_DIR" CACHE PATH "")
set(VR_MUPDF_MINGW "$MUPDF_DIR" CACHE PATH "")
list(APPEND CMAKE_FIND_ROOT_PATH "$OPENSSL_DIR" "$PUGI_DIR" "$GTEST_DIR")
CMK
mv "$CACHE/paths.cmake.new" "$CACHE/paths.cmake"  # builds configuring now read the old or the new file, never half of one
echo "setup: ok (deps in $CACHE)"
