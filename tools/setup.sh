#!/bin/sh
# Installs what the build needs when it is missing: a 32-bit x86 C++ toolchain,
# CMake, the GoogleTest sources, valgrind, and clang with its 32-bit x86
# libFuzzer and sanitizer runtimes for the fuzz targets.
set -e
need=""
printf 'int main(){return 0;}\n' > /tmp/vx_m32_probe.cpp
if ! g++ -m32 /tmp/vx_m32_probe.cpp -o /tmp/vx_m32_probe 2>/dev/null; then need="$need g++-multilib"; fi
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v make >/dev/null 2>&1 || need="$need make"
[ -f /usr/src/googletest/CMakeLists.txt ] || need="$need googletest"
command -v valgrind >/dev/null 2>&1 || need="$need valgrind"
printf '#include <cstdint>\n#include <cstddef>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' > /tmp/vx_m32_probe.cpp
if ! clang++ -m32 -fsanitize=fuzzer,address,undefined /tmp/vx_m32_probe.cpp -o /tmp/vx_m32_probe 2>/dev/null; then
  need="$need clang libclang-rt-dev"
fi
rm -f /tmp/vx_m32_probe.cpp /tmp/vx_m32_probe
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
# The benchmarks link the 32-bit Google Benchmark library, from the i386 architecture.
if [ ! -f /usr/lib/i386-linux-gnu/libbenchmark.so ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  need="$need libbenchmark-dev:i386"
fi
if [ -n "$need" ]; then
  echo "setup: installing$need"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need >/dev/null
fi
