#!/bin/sh
# lintian on the package built by the package_build test: no error. Warnings are printed
# for the log; the ones that remain are explained in the user guide's packaging notes.
#   package-lintian.sh PACKAGE_DIR
set -u
deb=$(ls "$1"/tarvik_*_"$(dpkg --print-architecture)".deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no package in $1"; exit 1; }
lintian --fail-on error --tag-display-limit 0 "$deb"
status=$?
[ "$status" -eq 0 ] || echo "FAIL: lintian reports errors on $(basename "$deb")"
exit "$status"
