#!/bin/sh
# The AppStream metadata and the menu entry: both validate, the metadata launches that menu
# entry, and its newest release is the version being built.
# Every program of the package is named as a binary the component provides.
#   metainfo.sh METAINFO DESKTOP_FILE VERSION PROGRAM...
set -u
metainfo="$1"
desktop="$2"
version="$3"
shift 3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# --no-net: the screenshot and home page addresses are not fetched, which a build machine
# may not be able to do; everything else is checked.
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate $metainfo"
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"

launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = "$(basename "$desktop")" ] ||
    fail "the metadata launches '$launchable', the menu entry is $(basename "$desktop")"
newest=$(sed -n 's:.*<release version="\([^"]*\)".*:\1:p' "$metainfo" | head -n 1)
[ "$newest" = "$version" ] || fail "the newest release is '$newest', the build is $version"
for part in '<summary>' '<description>' '<screenshot type="default">' '<content_rating'; do
    grep -qF -- "$part" "$metainfo" || fail "no $part in $metainfo"
done
# The newest release's notes, from its <release> to its </release>, name every program.
notes=$(sed -n '/<release /,/<\/release>/p' "$metainfo" | sed '/<\/release>/q')
for program in "$@"; do
    grep -qF -- "<binary>$program</binary>" "$metainfo" || fail "no <binary>$program</binary>"
    echo "$notes" | grep -qE -- "(^|[^a-z-])$program([^a-z-]|\$)" ||
        fail "the release notes of $newest do not name $program"
done

[ "$failures" -eq 0 ] && echo "metadata and menu entry valid"
exit "$failures"
