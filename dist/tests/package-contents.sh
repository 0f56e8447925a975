#!/bin/sh
# The package built by the package_build test, unpacked into a scratch root with dpkg -x:
# its control fields, the files a desktop looks for, and each program starting from there.
#   package-contents.sh PACKAGE_DIR PROGRAM...
set -u
packages="$1"
shift
programs="$*"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

deb=$(ls "$packages"/tarvik_*_"$(dpkg --print-architecture)".deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no tarvik_VERSION_$(dpkg --print-architecture).deb in $packages"; exit 1; }
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x $deb"; exit 1; }

# Dependencies come from the binaries: Qt's widgets library for the window, the C++ library.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libstdc++6 libc6; do
    echo "$depends" | grep -q "$library" || fail "Depends has no $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = electronics ] || fail "Section: $(dpkg-deb -f "$deb" Section)"
dpkg-deb -f "$deb" Maintainer | grep -q '<.*@.*>' || fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"

for file in share/doc/tarvik/user-guide.html share/doc/tarvik/adapters/stk200.svg \
    share/doc/tarvik/copyright \
    share/doc/tarvik/changelog.gz share/applications/tarvik.desktop \
    share/icons/hicolor/48x48/apps/tarvik.png share/icons/hicolor/256x256/apps/tarvik.png \
    share/metainfo/invalid.tarvik.tarvik.metainfo.xml; do
    [ -s "$root/usr/$file" ] || fail "no /usr/$file in the package"
done
holders=$(sed -n 's/^Copyright: //p' "$root/usr/share/doc/tarvik/copyright" | head -n 1)
for program in $programs; do
    for file in bin/$program share/man/man1/$program.1.gz \
        share/bash-completion/completions/$program; do
        [ -s "$root/usr/$file" ] || fail "no /usr/$file in the package"
    done
    # The program from the package, not the one in the build tree.
    out=$("$root/usr/bin/$program" --version 2>&1) || fail "$program --version from the package: $out"
    echo "$out" | head -n 1 | grep -q "^$program [0-9]" || fail "$program --version says: $out"
    # Then the copyright line, with the holders the package's copyright file gives.
    [ "$(echo "$out" | sed -n 2p)" = "Copyright (C) $holders" ] ||
        fail "$program --version's copyright is not 'Copyright (C) $holders': $out"
    # The guide's table of what the package installs names it.
    grep '<tr><td>the programs</td>' "$root/usr/share/doc/tarvik/user-guide.html" |
        grep -qF "<code>/usr/bin/$program</code>" || fail "the guide's package table lacks $program"
done
# Nothing of the build: no tests, benchmarks or helpers.
extra=$(find "$root/usr/bin" -type f | sed "s:^$root/usr/bin/::" | sort | tr '\n' ' ')
[ "$extra" = "$(echo $programs | tr ' ' '\n' | sort | tr '\n' ' ')" ] || fail "usr/bin holds: $extra"

[ "$failures" -eq 0 ] && echo "$(basename "$deb"): contents and programs as expected"
exit "$failures"
