#!/bin/sh
# The program itself on a machine that offers no drivers: exit code 0 and the
# first lines and the not-found line on the debugger output (standard error).
out=$("$1" 2>&1) || { echo "exit code $?"; exit 1; }
expected='Total Ethernet Cards Installed =0
Searching Pleora Library for HPD...
High Peformance Driver Not Found!!!'
[ "$out" = "$expected" ] || { printf 'got:\n%s\n' "$out"; exit 1; }
