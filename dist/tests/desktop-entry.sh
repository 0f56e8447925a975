#!/bin/sh
# The menu entry against the system: it validates, the program and its action each take
# one file (%f), and MimeType names exactly the shared MIME database's types for Intel HEX
# files (those whose globs are the format's usual extensions, or whose description calls
# them Intel HEX), each of them a type the database knows.
#   desktop-entry.sh DESKTOP_FILE MIME_DIR
set -u
desktop="$1"
mime="$2"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
[ -r "$mime/globs2" ] && [ -r "$mime/types" ] || { echo "FAIL: no MIME database in $mime"; exit 1; }

grep '^Exec=' "$desktop" > /dev/null || fail "no Exec line"
without=$(grep '^Exec=' "$desktop" | grep -v ' %f$')
[ -z "$without" ] || fail "an Exec line takes no file: $without"

# The database's Intel HEX types: by extension, and by the description of the type.
expected=$(grep -iE ':\*\.(hex|ihx|ihex|ihe|h86|hxl|hxh|mcs|i86)$' "$mime/globs2" | cut -d: -f2
    for package in "$mime"/packages/*.xml; do
        [ -r "$package" ] || continue
        awk 'tolower($0) ~ /<mime-type / { match($0, /type="[^"]*"/); type = substr($0, RSTART + 6, RLENGTH - 7) }
             tolower($0) ~ /<comment>[^<]*intel[ -]?hex/ && type != "" { print type; type = "" }' "$package"
    done)
expected=$(echo "$expected" | sed '/^$/d' | sort -u | tr '\n' ' ')
named=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d' | sort -u | tr '\n' ' ')
[ "$named" = "$expected" ] ||
    fail "MimeType names '$named'; the MIME database's Intel HEX types are '$expected'"
for type in $named; do
    grep -qxF "$type" "$mime/types" || fail "MimeType names $type, which $mime does not know"
done

[ "$failures" -eq 0 ] && echo "menu entry takes a file; Intel HEX types in the database: ${expected:-none}"
exit "$failures"
