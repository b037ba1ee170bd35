#!/usr/bin/env bash
# Cross-builds the client for arm64 and runs the test suite under qemu user emulation.
# Installs its own packages (the cross compiler, qemu, the arm64 libraries through multiarch);
# none of them are part of ./run setup. Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/arm64
ARM64_LIBS=(
  libluajit-5.1-dev libprotobuf-dev liblzma-dev libpugixml-dev libssl-dev zlib1g-dev
  libcurl4-openssl-dev libcpp-httplib-dev librecast-dev libbullet-dev libsqlite3-dev libstb-dev
  libzip-dev libfmt-dev libunwind8 libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgles-dev libfreetype-dev libsdl2-dev libimgui-dev libgl1-mesa-dri
)
HOST_TOOLS=(g++-aarch64-linux-gnu qemu-user-static protobuf-compiler)

sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
missing=()
for p in "${HOST_TOOLS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
for p in "${ARM64_LIBS[@]}"; do
  dpkg-query -W -f='${Status}' "$p:arm64" 2>/dev/null | grep -q "install ok installed" || missing+=("$p:arm64")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx arm64 || $sudo dpkg --add-architecture arm64
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOR_ASSERTIONS=ON
cmake --build "$build" -j "${VOR_JOBS:-6}"
# Emulated code runs several times slower: longer time-outs.
ctest --test-dir "$build" --output-on-failure -j 6 --timeout 1200 "$@"
