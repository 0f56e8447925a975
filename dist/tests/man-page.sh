#!/bin/sh
# A manual page against its program: man renders it without a warning, and the options it
# names are the options the program's --help names, no more and no fewer.
#   man-page.sh PROGRAM PAGE
set -u
program="$1"
page="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# The way lintian renders pages, so that what passes here passes there.
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" \
    > /dev/null 2> "$dir/warnings"
if [ -s "$dir/warnings" ]; then
    echo "FAIL: man --warnings on $page:"
    cat "$dir/warnings"
    failures=$((failures + 1))
fi

# Option names: long ones (--name) and single letters (-x) that stand as words.
options() {
    grep -oE -- '(^|[^A-Za-z0-9-])(--[a-z][a-z-]*[a-z]|-[A-Za-z])([^A-Za-z0-9-]|$)' |
        grep -oE -- '--?[A-Za-z][a-z-]*' | sort -u
}
if ! "$program" --help > "$dir/help" 2>&1; then
    echo "FAIL: $program --help exits with an error"
    failures=$((failures + 1))
fi
options < "$dir/help" > "$dir/help-options"
# The page's source with its escapes taken off: \- is a hyphen, \fB and \c change nothing.
sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\c//g' -e 's/\\&//g' -e '/^\.\\"/d' "$page" |
    options > "$dir/page-options"
if [ ! -s "$dir/help-options" ]; then
    echo "FAIL: no options found in $program --help"
    failures=$((failures + 1))
fi
if ! diff -u "$dir/help-options" "$dir/page-options" > "$dir/diff"; then
    echo "FAIL: options in --help (-) and in $page (+) differ:"
    cat "$dir/diff"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "$page: no warning, options as in --help: $(tr '\n' ' ' < "$dir/page-options")"
exit "$failures"
