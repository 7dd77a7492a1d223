#!/bin/sh
# Installs what the build needs when it is missing: a 32-bit x86 C++ toolchain,
# CMake, the GoogleTest sources and valgrind.
set -e
need=""
printf 'int main(){return 0;}\n' > /tmp/vx_m32_probe.cpp
if ! g++ -m32 /tmp/vx_m32_probe.cpp -o /tmp/vx_m32_probe 2>/dev/null; then need="$need g++-multilib"; fi
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v make >/dev/null 2>&1 || need="$need make"
[ -f /usr/src/googletest/CMakeLists.txt ] || need="$need googletest"
command -v valgrind >/dev/null 2>&1 || need="$need valgrind"
rm -f /tmp/vx_m32_probe.cpp /tmp/vx_m32_probe
if [ -n "$need" ]; then
  echo "setup: installing$need"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need >/dev/null
fi
