#!/bin/sh
# The simulated chip's files as a hostile or unlucky user finds them, through the built
# programs: what each state path, lock place, side file and disk leads to (status and
# message), and that every file that was there before is byte for byte as it was. One group
# per run (the first argument), so that CTest runs the groups side by side.
#
#   state_files_test.sh GROUP TARVIK_CLI TARVIK_TRANSFER SOURCE_DIR
#
# Some checks need root (device nodes, private mounts, other owners); where they cannot be
# made they are skipped with the reason, and the group says so.
set -u
group="$1"
cli="$2"
transfer="$3"
source_dir="$4"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
blink="$source_dir/tests/data/blink/blink.rom"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
skip() {
    echo "SKIP: $*"
}
# description, expected status, then the command; its output lands in $dir/out and $dir/err
run() {
    what="$1"
    expected="$2"
    shift 2
    timeout 20 "$@" > "$dir/out" 2> "$dir/err"
    status=$?
    if [ "$status" != "$expected" ]; then
        fail "$what: exit status $status, expected $expected"
        sed 's/^/    err: /' "$dir/err" | tail -5
    fi
}
expect_text() { # description, file, text
    grep -qF -- "$3" "$2" || {
        fail "$1: no '$3' in:"
        sed 's/^/    /' "$2" | tail -8
    }
}
same_bytes() { # description, file, file
    cmp -s "$2" "$3" || fail "$1: $2 and $3 differ"
}
# Everything in a folder: name, kind, link text, owner, mode and, for a file, its bytes.
snapshot() {
    (cd "$1" && find . -printf '%p %y %l %u:%g %m %s\n' | sort &&
        find . -type f -exec sha256sum {} + | sort -k 2)
}
# A fresh folder for one case: $case is its path.
new_case() {
    case="$dir/case"
    rm -rf "$case"
    mkdir "$case"
}
# Runs a shell script in a private mount namespace as root, so that the tmpfs it mounts
# goes away with it; false when that cannot be done here.
can_mount() {
    [ "$(id -u)" = 0 ] && unshare -m sh -c "mount -t tmpfs -o size=4k tmpfs '$dir' && umount '$dir'" 2> /dev/null
}
in_namespace() {
    unshare -m sh -c "$1"
}

case "$group" in
paths)
    # Each state path, what tarvik-cli says and exits with, and the folder untouched. A
    # command that would change the chip (erase) is the harder case: it needs the lock.
    check_path() { # description, expected status, text, state path, command...
        what="$1"
        expected="$2"
        text="$3"
        path="$4"
        shift 4
        snapshot "$case" > "$dir/before"
        run "$what" "$expected" $as "$cli" --simulate="$path" "$@"
        [ -z "$text" ] || expect_text "$what" "$dir/err" "$text"
        snapshot "$case" > "$dir/after"
        cmp -s "$dir/before" "$dir/after" ||
            fail "$what: the folder changed: $(diff "$dir/before" "$dir/after" | tr '\n' ' ')"
    }
    refused="Nothing was read or changed."
    as="" # or the command that runs it as another user

    new_case
    if mknod "$case/node" c 1 3 2> /dev/null; then
        check_path "a device" 2 "$case/node is a device, not a file. $refused" "$case/node" erase
    else
        skip "a device node: mknod needs root"
    fi
    new_case
    ln -s /dev/null "$case/null"
    check_path "a link to a device" 2 "$case/null leads through a link to a device, not a file" "$case/null" erase
    new_case
    mkfifo "$case/fifo"
    check_path "a FIFO" 2 "$case/fifo is a FIFO, not a file" "$case/fifo" erase
    new_case
    mkdir "$case/folder"
    check_path "a folder" 2 "$case/folder is a folder, not a file" "$case/folder" info
    # Standard output as a pipe, through the link a process has for it.
    new_case
    ln -s /proc/self/fd/1 "$case/stdout"
    snapshot "$case" > "$dir/before"
    { "$cli" --simulate="$case/stdout" erase 2> "$dir/err"; echo $? > "$dir/status"; } | cat > /dev/null
    [ "$(cat "$dir/status")" = 2 ] || fail "a link to standard output: status $(cat "$dir/status")"
    expect_text "standard output" "$dir/err" "$case/stdout leads through a link to a FIFO, not a file"
    snapshot "$case" > "$dir/after"
    same_bytes "a link to standard output: the folder" "$dir/before" "$dir/after"
    # The system's own /dev/stdout, in a private mount namespace with a /dev of its own.
    if can_mount; then
        in_namespace "mount -t tmpfs tmpfs /dev && mknod /dev/null c 1 3 &&
            ln -s /proc/self/fd/1 /dev/stdout && ln -s /proc/self/fd/2 /dev/stderr &&
            ls -la /dev > '$dir/dev-before' &&
            { '$cli' --simulate=/dev/stdout erase 2> '$dir/err'; echo \$? > '$dir/status'; } | cat > /dev/null;
            '$cli' --simulate=/dev/null erase 2> '$dir/null.err'; echo \$? > '$dir/null.status';
            ls -la /dev > '$dir/dev-after'"
        [ "$(cat "$dir/status")" = 2 ] || fail "/dev/stdout: status $(cat "$dir/status")"
        expect_text "/dev/stdout" "$dir/err" "/dev/stdout leads through a link to a FIFO, not a file"
        [ "$(cat "$dir/null.status")" = 2 ] || fail "/dev/null: status $(cat "$dir/null.status")"
        expect_text "/dev/null" "$dir/null.err" "/dev/null is a device, not a file"
        same_bytes "/dev/stdout: /dev" "$dir/dev-before" "$dir/dev-after"
    else
        skip "/dev/stdout in a private mount namespace: needs root and unshare"
    fi

    # The lock's place. A state to start from, which must come through every case whole.
    new_case
    "$cli" --simulate="$case/x.hex" -q write "$blink" || fail "the state to start from"
    cp "$case/x.hex" "$dir/x.hex.saved"
    printf 'the user'"'"'s own file\n' > "$case/user.txt"
    lock="$case/.x.hex.tarvik-lock"
    notlocked="The simulated chip $case/x.hex cannot be locked ($lock: "
    rm "$lock"
    ln "$case/user.txt" "$lock"
    check_path "a hard link at the lock's name" 3 "${notlocked}it is not Tarvik's lock file (it has other names, hard links))" "$case/x.hex" erase
    check_path "a hard link at the lock's name, info" 3 "${notlocked}it is not Tarvik's lock file" "$case/x.hex" info
    rm "$lock"
    ln -s user.txt "$lock"
    check_path "a link at the lock's name" 3 "${notlocked}it is a symbolic link)" "$case/x.hex" erase
    rm "$lock"
    ln -s nowhere "$lock"
    check_path "a link to nothing at the lock's name" 3 "${notlocked}it is a symbolic link)" "$case/x.hex" erase
    rm "$lock"
    mkdir "$lock"
    check_path "a folder at the lock's name" 3 "${notlocked}it is a folder)" "$case/x.hex" erase
    rmdir "$lock"
    printf 'someone else\n' > "$lock"
    check_path "someone's file at the lock's name" 3 "${notlocked}it is not Tarvik's lock file)" "$case/x.hex" erase
    rm "$lock"
    mkfifo "$lock"
    check_path "a FIFO at the lock's name" 3 "${notlocked}it is a FIFO)" "$case/x.hex" erase
    rm "$lock"
    same_bytes "the state through the lock cases" "$case/x.hex" "$dir/x.hex.saved"
    # What earlier versions locked, and what other programs name so (Gemfile.lock): not ours,
    # never opened. The command runs.
    printf 'GEM\n  remote: https://rubygems.org/\n' > "$case/x.hex.lock"
    cp "$case/x.hex.lock" "$dir/lock.saved"
    run "an unrelated NAME.lock" 0 "$cli" --simulate="$case/x.hex" erase
    same_bytes "an unrelated NAME.lock" "$case/x.hex.lock" "$dir/lock.saved"
    head -n 1 "$lock" | grep -qx "tarvik session lock" || fail "our lock file: $(cat "$lock")"

    # A read-only folder: a command that only reads runs (status 0), one that would change
    # the chip is refused (status 3); nothing changes. As an ordinary user on a folder
    # without write permission, and on a read-only disk.
    new_case
    "$cli" --simulate="$case/x.hex" -q write "$blink" || fail "the state to start from"
    rm "$lock"
    chmod 755 "$dir" "$case"
    nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
    if [ "$(id -u)" = 0 ] && $nobody test -x "$cli" 2> /dev/null && $nobody test -r "$blink"; then
        as="$nobody"
        chmod 644 "$case/x.hex" "$case/x.hex.state"
        check_path "a folder the user cannot write, verify" 0 "Verified 150 bytes" "$case/x.hex" verify "$blink"
        check_path "a folder the user cannot write, info" 0 "" "$case/x.hex" info
        check_path "a folder the user cannot write, erase" 3 "${notlocked}Permission denied)" "$case/x.hex" erase
        # A lock file of another user's that this one cannot open is no obstacle to reading.
        "$cli" --simulate="$case/x.hex" info > /dev/null 2>&1
        check_path "another user's lock file, verify" 0 "Verified 150 bytes" "$case/x.hex" verify "$blink"
        check_path "another user's lock file, erase" 3 "${notlocked}Permission denied)" "$case/x.hex" erase
        rm "$lock"
        as=""
    else
        skip "a folder the user cannot write: needs root to become another user"
    fi
    if can_mount; then
        in_namespace "mount -t tmpfs tmpfs '$case' &&
            '$cli' --simulate='$case/x.hex' -q write '$blink' && rm '$lock' &&
            mount -o remount,ro '$case' &&
            { '$cli' --simulate='$case/x.hex' info > '$dir/out' 2> '$dir/err'; echo \$? > '$dir/info'; } &&
            { '$cli' --simulate='$case/x.hex' verify '$blink' 2> '$dir/verify.err'; echo \$? > '$dir/verify'; } &&
            { '$cli' --simulate='$case/x.hex' erase 2> '$dir/erase.err'; echo \$? > '$dir/erase'; } &&
            { '$cli' --simulate='$case/x.hex' verify '$blink' 2> /dev/null; echo \$? > '$dir/after'; }"
        [ "$(cat "$dir/info")" = 0 ] || fail "info on a read-only disk: status $(cat "$dir/info"): $(cat "$dir/err")"
        expect_text "info on a read-only disk" "$dir/out" "Signature:  1E 93 03"
        [ "$(cat "$dir/verify")" = 0 ] || fail "verify on a read-only disk: status $(cat "$dir/verify")"
        [ "$(cat "$dir/erase")" = 3 ] || fail "erase on a read-only disk: status $(cat "$dir/erase")"
        expect_text "erase on a read-only disk" "$dir/erase.err" "Read-only file system)"
        [ "$(cat "$dir/after")" = 0 ] || fail "the chip after the refused erase is not blink"
    else
        skip "a read-only disk: needs root and unshare to mount one"
    fi
    ;;
sidefiles)
    # A damaged side file in the layout of earlier versions (settings only, the flash in the
    # file beside it) and in today's (the whole chip in the side file): the readable flash
    # file is kept aside whole, with the side file under the same number, and nothing is
    # written over it, neither by info nor by a command that changes the chip.
    state="$dir/chip.hex"
    cp "$blink" "$state"
    printf 'lock=\nfstrt=unprogrammed\neeprom=FFFF\n' > "$state.state"
    cp "$state.state" "$dir/side.saved"
    run "info, older layout, damaged side file" 0 "$cli" --simulate="$state" info
    expect_text "kept aside" "$dir/err" "The files were kept as $state.unusable and $state.state.unusable."
    same_bytes "older layout: the flash file kept whole" "$blink" "$state.unusable"
    same_bytes "older layout: the side file kept whole" "$dir/side.saved" "$state.state.unusable"
    [ -e "$state" ] || [ -e "$state.state" ] && fail "info saved an erased chip"
    run "write after" 0 "$cli" --simulate="$state" -q write "$blink"
    same_bytes "older layout: the copy kept aside" "$blink" "$state.unusable"
    # Today's layout: a full chip saved, then its side file cut short.
    head -c 8192 /dev/urandom > "$dir/full.bin"
    run "write a full chip" 0 env TARVIK_SIM_CHIP=flash-write-us=100 "$cli" --simulate="$state" --sck-us 0 -q write "$dir/full.bin"
    cp "$state" "$dir/copy.saved"
    head -c 3000 "$state.state" > "$dir/cut" && mv "$dir/cut" "$state.state"
    cp "$state.state" "$dir/side.saved"
    run "info, damaged side file" 0 "$cli" --simulate="$state" info
    expect_text "kept aside" "$dir/err" "The files were kept as $state.unusable.2 and $state.state.unusable.2."
    same_bytes "the flash copy kept whole" "$dir/copy.saved" "$state.unusable.2"
    same_bytes "the side file kept whole" "$dir/side.saved" "$state.state.unusable.2"
    same_bytes "the first kept copy" "$blink" "$state.unusable"
    # The copy kept aside is the whole flash, readable by other tools.
    run "the kept copy is the chip" 0 env TARVIK_SIM_CHIP=flash-write-us=100 "$cli" --simulate="$dir/other.hex" --sck-us 0 -q write "$state.unusable.2"
    run "read it back" 0 "$cli" --simulate="$dir/other.hex" --sck-us 0 read --all "$dir/back.bin"
    same_bytes "the kept copy" "$dir/full.bin" "$dir/back.bin"

    # A damaged state that cannot be kept aside (a read-only disk): the chip starts erased,
    # nothing will be saved, and the command says so with status 2; the files stay.
    if can_mount; then
        mkdir "$dir/ro"
        in_namespace "mount -t tmpfs tmpfs '$dir/ro' && cp '$blink' '$dir/ro/chip.hex' &&
            printf 'lock=LB9\n' > '$dir/ro/chip.hex.state' && mount -o remount,ro '$dir/ro' &&
            { '$cli' --simulate='$dir/ro/chip.hex' info > '$dir/out' 2> '$dir/err'; echo \$? > '$dir/info'; } &&
            cmp -s '$blink' '$dir/ro/chip.hex' && ls -A '$dir/ro' > '$dir/left'"
        [ "$(cat "$dir/info")" = 2 ] || fail "info on a damaged read-only state: status $(cat "$dir/info")"
        expect_text "nothing saved" "$dir/err" "so they are left as they are and nothing will be saved."
        [ "$(tr '\n' ' ' < "$dir/left")" = "chip.hex chip.hex.state " ] || fail "read-only disk: $(cat "$dir/left")"
    else
        skip "a damaged state on a read-only disk: needs root and unshare to mount one"
    fi

    # A user's own HEX file as the state: reading the chip does not rewrite it.
    mkdir "$dir/conf"
    cp "$blink" "$dir/conf/blink.rom"
    snapshot "$dir/conf" > "$dir/before"
    run "info on a user's file" 0 "$cli" --simulate="$dir/conf/blink.rom" info
    run "verify on a user's file" 0 "$cli" --simulate="$dir/conf/blink.rom" verify "$blink"
    run "blank on a user's file" 1 "$cli" --simulate="$dir/conf/blink.rom" blank
    run "read on a user's file" 0 "$cli" --simulate="$dir/conf/blink.rom" read "$dir/read.hex"
    rm "$dir/conf/.blink.rom.tarvik-lock"
    snapshot "$dir/conf" > "$dir/after"
    same_bytes "a user's file after commands that change nothing" "$dir/before" "$dir/after"
    ;;
disks)
    # A small disk mounted for the test: the lock file, the side file and the copy each take
    # one 4 KB page, so three pages hold the saved chip and nothing more.
    if ! can_mount; then
        skip "a full disk: needs root and unshare to mount one"
        exit 0
    fi
    disk="$dir/disk"
    mkdir "$disk"
    # The write's own save fills the disk; the save when the program ends would find no
    # room, but it would only repeat what is there, so it is not made: status 0, chip saved.
    in_namespace "mount -t tmpfs -o size=12k tmpfs '$disk' &&
        { '$cli' --simulate='$disk/chip.hex' write '$blink' > '$dir/out' 2> '$dir/err'; echo \$? > '$dir/write'; } &&
        df -k '$disk' | awk 'NR == 2 { print \$4 }' > '$dir/free' &&
        { '$cli' --simulate='$disk/chip.hex' verify '$blink' 2> '$dir/verify.err'; echo \$? > '$dir/verify'; }"
    [ "$(cat "$dir/write")" = 0 ] || fail "write on a nearly full disk: status $(cat "$dir/write"): $(cat "$dir/err")"
    [ "$(cat "$dir/free")" = 0 ] || fail "the disk was not full after the write: $(cat "$dir/free") KB free"
    grep -q "could not be saved" "$dir/err" && fail "write on a nearly full disk: $(cat "$dir/err")"
    [ "$(cat "$dir/verify")" = 0 ] || fail "the chip was not saved: $(cat "$dir/verify.err")"
    # A disk with room for the lock alone: the chip cannot be saved, said once, status 2.
    in_namespace "mount -t tmpfs -o size=4k tmpfs '$disk' &&
        { '$cli' --simulate='$disk/chip.hex' write '$blink' > '$dir/out' 2> '$dir/err'; echo \$? > '$dir/write'; } &&
        ls -A '$disk' > '$dir/left'"
    [ "$(cat "$dir/write")" = 2 ] || fail "write on a full disk: status $(cat "$dir/write")"
    [ "$(grep -c 'could not be saved' "$dir/err")" = 1 ] ||
        fail "full disk: not said once in: $(cat "$dir/err")"
    [ "$(cat "$dir/left")" = ".chip.hex.tarvik-lock" ] || fail "full disk: left $(cat "$dir/left")"
    ;;
lock)
    # Two programs, and the lock's place blocked while the first runs: the second is refused
    # (status 3) and the first's write is kept.
    state="$dir/chip.hex"
    lock="$dir/.chip.hex.tarvik-lock"
    run "erase" 0 "$cli" --simulate="$state" erase
    # Writes of 20 ms make the write last about 3 s.
    TARVIK_SIM_CHIP=flash-write-us=20000 "$cli" --simulate="$state" -q --byte-delay 6 write "$blink" > "$dir/first.out" 2> "$dir/first.err" &
    first=$!
    sleep 0.5
    run "a second program" 3 "$cli" --simulate="$state" erase
    expect_text "in use" "$dir/err" "is in use by another program (process $first)."
    rm "$lock"
    mkdir "$lock"
    run "a second program, the lock's place a folder" 3 "$cli" --simulate="$state" erase
    expect_text "folder" "$dir/err" "cannot be locked ($lock: it is a folder)"
    rmdir "$lock"
    ln -s "$dir/elsewhere" "$lock"
    run "a second program, the lock's place a link" 3 "$cli" --simulate="$state" erase
    [ -e "$dir/elsewhere" ] && fail "the lock was made through a link"
    rm "$lock"
    wait "$first"
    [ $? = 0 ] || fail "the first program: $(cat "$dir/first.err")"
    run "the first's work is kept" 0 "$cli" --simulate="$state" verify "$blink"

    # Temporary files of a save cut short by kill -9 go at the next start; a file held by a
    # program writing it, a name of another file and the side file's own stay until theirs.
    printf 'x' > "$dir/.chip.hex.Ab3dEf9hIj.tmp"
    printf 'x' > "$dir/.chip.hex.state.Zy8xWv7uTs.tmp"
    printf 'x' > "$dir/.chip.hex.held12345.tmp"
    printf 'notes' > "$dir/.chip.hex.notes"
    flock "$dir/.chip.hex.held12345.tmp" sleep 3 &
    holder=$!
    sleep 0.3
    run "info after a kill" 0 "$cli" --simulate="$state" info
    [ -e "$dir/.chip.hex.Ab3dEf9hIj.tmp" ] && fail "a stale temporary file of the copy stayed"
    [ -e "$dir/.chip.hex.state.Zy8xWv7uTs.tmp" ] && fail "a stale temporary file of the side file stayed"
    [ -e "$dir/.chip.hex.held12345.tmp" ] || fail "a temporary file being written was removed"
    [ -e "$dir/.chip.hex.notes" ] || fail "another file was removed"
    kill "$holder" 2> /dev/null
    wait "$holder" 2> /dev/null
    # tarvik-transfer's receive too.
    printf 'x' > "$dir/.received.bin.Qw1erTy2uI.tmp"
    run "receive after a kill" 0 "$transfer" --simulate receive "$dir/received.bin"
    [ -e "$dir/.received.bin.Qw1erTy2uI.tmp" ] && fail "a stale temporary file of a receive stayed"
    [ "$(wc -c < "$dir/received.bin")" -eq 5000 ] || fail "received $(wc -c < "$dir/received.bin") bytes"
    ;;
owner)
    # As root on a user's chip: the saved files stay the user's, with their mode, and a
    # lock file root makes in the user's folder is the user's, who can go on using the chip.
    as_user="setpriv --reuid=4242 --regid=4343 --clear-groups"
    if [ "$(id -u)" != 0 ] || ! $as_user test -x "$cli" 2> /dev/null || ! $as_user test -r "$blink"; then
        skip "a root save of a user's chip: needs root, and the programs readable by others"
        exit 0
    fi
    chmod 755 "$dir"
    mkdir "$dir/user"
    chown 4242:4343 "$dir/user"
    state="$dir/user/chip.hex"
    run "the user's write" 0 $as_user "$cli" --simulate="$state" -q write "$blink"
    chmod 640 "$state.state"
    rm "$dir/user/.chip.hex.tarvik-lock"
    run "root's erase" 0 "$cli" --simulate="$state" erase
    for file in "$state" "$state.state" "$dir/user/.chip.hex.tarvik-lock"; do
        [ "$(stat -c %u:%g "$file")" = 4242:4343 ] || fail "$file is $(stat -c %u:%g "$file") after root's save"
    done
    [ "$(stat -c %a "$state.state")" = 640 ] || fail "the side file's mode is $(stat -c %a "$state.state")"
    run "the user's blank after root's erase" 0 $as_user "$cli" --simulate="$state" blank
    run "the user's write after root's" 0 $as_user "$cli" --simulate="$state" -q write "$blink"
    ;;
links)
    # A link named as a file to write: the file it points at gets the bytes, the link stays.
    # The same for a read's output, a receive's destination and the chip's state.
    mkdir "$dir/real"
    state="$dir/chip.hex"
    run "write" 0 "$cli" --simulate="$state" -q write "$blink"
    printf 'old\n' > "$dir/real/out.hex"
    ln -s real/out.hex "$dir/out-link.hex"
    run "read into a link" 0 "$cli" --simulate="$state" read "$dir/out-link.hex"
    [ -L "$dir/out-link.hex" ] || fail "read: the link was replaced"
    run "the link's file holds the chip" 0 "$cli" --simulate="$state" verify "$dir/real/out.hex"
    ln -s real/new.hex "$dir/new-link.hex"
    run "read into a link to nothing yet" 0 "$cli" --simulate="$state" read "$dir/new-link.hex"
    [ -L "$dir/new-link.hex" ] && [ -f "$dir/real/new.hex" ] || fail "read: a link to nothing yet"
    printf 'old\n' > "$dir/real/received.bin"
    ln -s real/received.bin "$dir/received-link.bin"
    run "receive into a link" 0 "$transfer" --simulate receive "$dir/received-link.bin"
    [ -L "$dir/received-link.bin" ] || fail "receive: the link was replaced"
    [ "$(wc -c < "$dir/real/received.bin")" -eq 5000 ] || fail "receive: the link's file"
    # The state through a link: saved in the file it points at, the side file and the lock
    # beside that file.
    mv "$state" "$dir/real/chip.hex"
    mv "$state.state" "$dir/real/chip.hex.state"
    ln -s real/chip.hex "$state"
    run "erase through a link" 0 "$cli" --simulate="$state" erase
    [ -L "$state" ] || fail "the state link was replaced"
    [ -e "$state.state" ] && fail "a side file beside the link"
    [ -e "$dir/real/.chip.hex.tarvik-lock" ] || fail "no lock beside the file"
    run "blank through the file itself" 0 "$cli" --simulate="$dir/real/chip.hex" blank
    ;;
*)
    echo "unknown group $group"
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] && echo "$group: all checks passed"
exit "$failures"
