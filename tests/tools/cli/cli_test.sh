#!/bin/sh
# tarvik-cli end to end on the simulated PC, through the built program: what it writes into
# the chip and into files, what it says, and the status it exits with. One group of checks
# per run (the first argument), so that CTest runs the groups side by side.
#
#   cli_test.sh GROUP TARVIK_CLI MAKE_TEST_ELF SOURCE_DIR [PPDEV_PRELOAD]
set -u
group="$1"
cli="$2"
make_elf="$3"
source_dir="$4"
ppdev_preload="${5:-}" # what LD_PRELOAD needs for the ppdev stand-in (the ports group)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
state="$dir/chip.hex"
sim="--simulate=$state"
blink="$source_dir/tests/data/blink/blink.rom"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# description, expected status, then the command; its output lands in $dir/out and $dir/err
run() {
    what="$1"
    expected="$2"
    shift 2
    "$@" > "$dir/out" 2> "$dir/err"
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
# The level a wire of a line trace ends at: trace file, wire name.
last_level() {
    awk -v name="$2" '
        $1 == "$var" && $5 == name { code = $4 }
        substr($0, 2) == code && (substr($0, 1, 1) == "0" || substr($0, 1, 1) == "1") {
            level = substr($0, 1, 1)
        }
        END { print level }' "$1"
}
# Waits (at most a minute) until the file holds the text: a program in the background has
# reached a point of its run, however busy the machine is.
await_text() { # file, text
    tries=0
    until grep -qF -- "$2" "$1" 2> /dev/null || [ "$tries" -ge 1200 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
}
# Runs the command in the background, sends it the signal once the file ("out" or "err")
# shows the text, and leaves its exit status in $status: out or err, text, signal, then the
# command. A signal sent after a fixed delay could come before the program has taken the
# signals over on a busy machine, or after it ended on a fast one.
signalled() {
    file="$dir/$1"
    text="$2"
    signal="$3"
    shift 3
    "$@" > "$dir/out" 2> "$dir/err" &
    pid=$!
    await_text "$file" "$text"
    kill -"$signal" "$pid"
    wait "$pid"
    status=$?
}
same_bytes() { # description, file, file
    cmp -s "$2" "$3" || fail "$1: $2 and $3 differ"
}
# Fast simulated writes and the fastest bit clock, for the full images: what is tested is
# the round trip, not the chip's speed (the bench measures that).
fast() {
    TARVIK_SIM_CHIP=flash-write-us=100,eeprom-write-us=100 "$@"
}

case "$group" in
blink)
    # The toolchain-built file, at the default timing, and read back.
    run "write blink.rom" 0 "$cli" "$sim" write "$blink"
    expect_text "write summary" "$dir/err" "verified 150"
    run "read out.hex" 0 "$cli" "$sim" read "$dir/out.hex"
    expect_text "read summary" "$dir/err" "Read 150 bytes of the flash into $dir/out.hex (Intel HEX)"
    # The same bytes as the file says, whatever the record lengths.
    run "verify blink against the chip" 0 "$cli" "$sim" verify "$blink"
    run "verify the read file" 0 "$cli" "$sim" verify "$dir/out.hex"
    head -c 64 "$dir/out.hex" | grep -q '^:1000000010C023C022C021C020C01FC01EC01DC000' ||
        fail "read: the first record is not blink's"
    # Read into a pipe: the same records come through it, and the pipe is not replaced.
    "$cli" "$sim" -q read /dev/stdout < /dev/null | cat > "$dir/piped.hex"
    same_bytes "read into a pipe" "$dir/out.hex" "$dir/piped.hex"
    run "blank on a written chip" 1 "$cli" "$sim" blank
    expect_text "not blank" "$dir/err" "Not blank: the flash byte at 0x0000 reads 0x10."
    # Progress as one line per phase when stderr is not a terminal, nothing with -q.
    run "write blink again" 0 "$cli" "$sim" write "$blink"
    expect_text "progress lines" "$dir/err" "Writing   [####################] 100%"
    expect_text "progress lines" "$dir/err" "Verifying [####################] 100%"
    run "write -q" 0 "$cli" "$sim" -q write "$blink"
    [ -s "$dir/err" ] && fail "write -q printed: $(cat "$dir/err")"
    run "erase" 0 "$cli" "$sim" erase
    run "blank after erase" 0 "$cli" "$sim" blank
    ;;
formats_ihex | formats_srec | formats_binary)
    # A full random image: written, read back into a file of the format, that file
    # written again and read back as binary.
    format=${group#formats_}
    case $format in
    ihex) ext=hex ;;
    srec) ext=srec ;;
    binary) ext=bin ;;
    esac
    head -c 8192 /dev/urandom > "$dir/full.bin"
    fast run "write full.bin" 0 "$cli" "$sim" --sck-us 0 write "$dir/full.bin"
    run "read into .$ext" 0 "$cli" "$sim" --sck-us 0 read --all "$dir/full.$ext"
    run "erase" 0 "$cli" "$sim" erase
    fast run "write full.$ext" 0 "$cli" "$sim" --sck-us 0 write "$dir/full.$ext"
    run "read back as binary" 0 "$cli" "$sim" --sck-us 0 read --all "$dir/back.bin"
    same_bytes "$format round trip" "$dir/full.bin" "$dir/back.bin"
    # --format overrides the name's extension.
    run "read --format $format" 0 "$cli" "$sim" --sck-us 0 read --all --format "$format" "$dir/named.hex"
    same_bytes "--format $format" "$dir/full.$ext" "$dir/named.hex"
    ;;
formats_elf)
    # ELF, as avr-gcc links it: code, initialised data loaded from the flash, .eeprom.
    head -c 8192 /dev/urandom > "$dir/full.bin"
    head -c 512 /dev/urandom > "$dir/ee.bin"
    "$make_elf" "$dir/full.elf" "$dir/full.bin" "$dir/ee.bin"
    fast run "write full.elf" 0 "$cli" "$sim" --sck-us 0 write "$dir/full.elf"
    expect_text "the ELF's EEPROM said" "$dir/err" "EEPROM bytes from $dir/full.elf (ELF), skipped"
    expect_text "the ELF's EEPROM verified" "$dir/err" "(unchanged), verified 512."
    run "read after elf" 0 "$cli" "$sim" --sck-us 0 read --all "$dir/back.bin"
    same_bytes "elf flash round trip" "$dir/full.bin" "$dir/back.bin"
    run "eeprom read after write of the elf" 0 "$cli" "$sim" eeprom read "$dir/ee-written.bin"
    same_bytes "write of an elf writes its eeprom" "$dir/ee.bin" "$dir/ee-written.bin"
    # --flash-only: the erase clears the EEPROM and nothing writes it again; the summary says
    # what was left.
    fast run "write --flash-only" 0 "$cli" "$sim" --sck-us 0 write --flash-only "$dir/full.elf"
    expect_text "flash-only said" "$dir/err" \
        "The 512 bytes of EEPROM data in $dir/full.elf were not written (--flash-only)."
    run "eeprom read after --flash-only" 0 "$cli" "$sim" eeprom read "$dir/ee-erased.bin"
    head -c 512 /dev/zero | tr '\0' '\377' > "$dir/ee-ff.bin"
    same_bytes "--flash-only leaves the erased eeprom" "$dir/ee-ff.bin" "$dir/ee-erased.bin"
    # write FILE --eeprom FILE2: both memories in one session; the ELF's own EEPROM data,
    # which FILE2 replaces, is said as not written.
    head -c 100 /dev/urandom | tr '\377' '\001' > "$dir/ee2.bin" # no 0xFF: each byte is written
    fast run "write --eeprom" 0 "$cli" "$sim" --sck-us 0 write "$dir/full.elf" --eeprom "$dir/ee2.bin"
    expect_text "--eeprom summary" "$dir/err" "Wrote 100 EEPROM bytes from $dir/ee2.bin (binary)"
    expect_text "--eeprom leaves the elf's" "$dir/err" "were not written (--eeprom gave the EEPROM's file)."
    run "eeprom verify ee2" 0 "$cli" "$sim" eeprom verify "$dir/ee2.bin"
    run "verify after --eeprom" 0 "$cli" "$sim" verify "$dir/full.elf"
    # A second file too large for the EEPROM is refused before the chip is touched.
    head -c 600 /dev/urandom > "$dir/ee-big.bin"
    cp "$state" "$dir/state-before"
    run "write --eeprom too large" 2 "$cli" "$sim" write "$dir/full.elf" --eeprom "$dir/ee-big.bin"
    same_bytes "a refused --eeprom touches nothing" "$state" "$dir/state-before"
    run "--eeprom with --flash-only" 2 "$cli" "$sim" write "$dir/full.elf" --eeprom "$dir/ee2.bin" --flash-only
    run "--eeprom with read" 2 "$cli" "$sim" read "$dir/x.hex" --eeprom "$dir/ee2.bin"
    fast run "eeprom write full.elf" 0 "$cli" "$sim" --sck-us 0 eeprom write "$dir/full.elf"
    run "eeprom read after elf" 0 "$cli" "$sim" eeprom read "$dir/ee-back.bin"
    same_bytes "elf eeprom round trip" "$dir/ee.bin" "$dir/ee-back.bin"
    ;;
eeprom)
    head -c 512 /dev/urandom > "$dir/ee.bin"
    run "eeprom write" 0 "$cli" "$sim" eeprom write "$dir/ee.bin"
    expect_text "eeprom summary" "$dir/err" "verified 512"
    run "eeprom read hex" 0 "$cli" "$sim" eeprom read "$dir/ee.hex"
    run "eeprom verify hex" 0 "$cli" "$sim" eeprom verify "$dir/ee.hex"
    run "eeprom read bin" 0 "$cli" "$sim" eeprom read "$dir/ee-back.bin"
    same_bytes "eeprom round trip" "$dir/ee.bin" "$dir/ee-back.bin"
    # Writing the same file again changes nothing: every byte is skipped as unchanged.
    run "eeprom write again" 0 "$cli" "$sim" eeprom write "$dir/ee.hex"
    expect_text "unchanged" "$dir/err" "Wrote 0 EEPROM bytes from $dir/ee.hex (Intel HEX), skipped 512 (unchanged)"
    # One byte changed in the chip's copy shows as a verify failure naming it.
    printf ':010010005A95\n:00000001FF\n' > "$dir/one.hex"
    run "eeprom write one byte" 0 "$cli" "$sim" eeprom write "$dir/one.hex"
    run "eeprom verify old image" 1 "$cli" "$sim" eeprom verify "$dir/ee.hex"
    expect_text "eeprom mismatch" "$dir/err" "Verify failed at EEPROM byte 0x0010: the file has"
    expect_text "eeprom mismatch" "$dir/err" "the chip reads 0x5A."
    # An EEPROM file larger than the EEPROM is refused before the chip is touched.
    head -c 600 /dev/urandom > "$dir/big.bin"
    run "eeprom write 600 bytes" 2 "$cli" "$sim" eeprom write "$dir/big.bin"
    expect_text "too large" "$dir/err" "the file has 600 bytes, more than the 512 of the 512-byte EEPROM"
    ;;
signature)
    # A signature of no part in the table: refused, with the way round it.
    run "write to an unknown part" 1 env TARVIK_SIM_CHIP=signature=1E9399 "$cli" "$sim" write "$blink"
    expect_text "refusal" "$dir/err" "tarvik-cli: The chip's signature is 1E 93 99, which is no part in Tarvik's table (tarvik-cli parts lists them); --part NAME --force treats it as NAME."
    run "nothing was erased" 0 "$cli" "$sim" blank
    run "info on an unknown part" 1 env TARVIK_SIM_CHIP=signature=1E9399 "$cli" "$sim" info
    run "write --part --force" 0 env TARVIK_SIM_CHIP=signature=1E9399 "$cli" "$sim" --part 8535 --force write "$blink"
    # --part names the chip expected: another part's signature stops the command.
    run "--part another part" 1 "$cli" "$sim" --part at90s8515 write "$blink"
    expect_text "--part refusal" "$dir/err" "tarvik-cli: The chip's signature is 1E 93 03, not an AT90S8515's (1E 93 01): it is an AT90S8535. --force treats it as an AT90S8515."
    run "--part the right part" 0 "$cli" "$sim" --part AT90S8535 verify "$blink"
    # The signature of a part in the table names it.
    run "info on another part" 0 env TARVIK_SIM_CHIP=signature=1E9301 "$cli" "$sim" info
    expect_text "info meaning" "$dir/out" "Signature:  1E 93 01 (Atmel, 8 KB flash, AT90S8515)"
    # The table, one line a part.
    run "parts" 0 "$cli" parts
    [ "$(grep -c '^AT90S\|^ATtiny' "$dir/out")" = 13 ] || fail "parts: not 13 parts in: $(cat "$dir/out")"
    expect_text "parts" "$dir/out" "AT90S2313  1E 91 01    2048     128        7F     80 7F   at90s2313, 2313"
    run "info on the AT90S8535" 0 "$cli" "$sim" info
    expect_text "info" "$dir/out" "Signature:  1E 93 03 (Atmel, 8 KB flash, AT90S8535)"
    expect_text "info" "$dir/out" "Port:       LPT1 (simulated PC, 0x378, ECP)"
    expect_text "info" "$dir/out" "Lock mode:  1 (no lock)"
    ;;
lock)
    run "write blink" 0 "$cli" "$sim" write "$blink"
    run "lock 3 without --yes" 2 "$cli" "$sim" lock 3
    expect_text "lock needs --yes" "$dir/err" "lock 3 needs --yes"
    run "lock 3 --yes" 0 "$cli" "$sim" lock 3 --yes
    run "info in lock mode 3" 0 "$cli" "$sim" info
    expect_text "info locked" "$dir/out" "Signature:  unreadable (lock mode 3; 'tarvik-cli erase' unlocks the chip and clears it)"
    expect_text "info locked" "$dir/out" "Lock mode:  3 (programming and reading disabled)"
    run "read in lock mode 3" 1 "$cli" "$sim" read "$dir/out.hex"
    expect_text "read locked" "$dir/err" "The chip is in lock mode 3: its memories cannot be read."
    run "write in lock mode 3" 1 "$cli" "$sim" write "$blink"
    expect_text "write locked" "$dir/err" "The chip is in lock mode 3: its signature cannot be read. 'tarvik-cli erase' unlocks it"
    run "erase unlocks" 0 "$cli" "$sim" erase
    run "info after erase" 0 "$cli" "$sim" info
    expect_text "unlocked" "$dir/out" "Lock mode:  1 (no lock)"
    run "lock 2 --yes" 0 "$cli" "$sim" lock 2 --yes
    run "eeprom write in lock mode 2" 1 "$cli" "$sim" eeprom write "$blink"
    expect_text "mode 2" "$dir/err" "The chip is in lock mode 2: it refuses programming."
    run "erase" 0 "$cli" "$sim" erase
    run "fuse fstrt on" 0 "$cli" "$sim" fuse fstrt on
    run "info fstrt" 0 "$cli" "$sim" info
    expect_text "fstrt" "$dir/out" "FSTRT fuse: programmed (short start-up time)"
    run "fuse fstrt off" 0 "$cli" "$sim" fuse fstrt off
    run "info fstrt off" 0 "$cli" "$sim" info
    expect_text "fstrt off" "$dir/out" "FSTRT fuse: unprogrammed"
    ;;
polling)
    # The AT90S8535's longest write is 9 ms (at 3.2 V): such a chip is written at the default
    # timing. One whose writes take 14 ms is caught by the 11 ms bound of byte delay 1 (the
    # 9 ms and the timing's margin), and byte delay 2 (22 ms) is enough. Which byte is
    # caught first depends on the machine's load: a program held off the processor for 3 ms
    # meanwhile finds that byte done, rightly.
    run "9 ms writes" 0 env TARVIK_SIM_CHIP=flash-write-us=9000 "$cli" "$sim" write "$blink"
    run "slow writes, byte delay 1" 1 env TARVIK_SIM_CHIP=flash-write-us=14000 "$cli" "$sim" write "$blink"
    grep -qE "The flash byte at 0x[0-9A-F]{4} did not read back in time: it reads 0xFF, 0x[0-9A-F]{2} was written \(waited 11 ms" "$dir/err" ||
        fail "slow writes: no byte named in: $(cat "$dir/err")"
    run "slow writes, byte delay 2" 0 env TARVIK_SIM_CHIP=flash-write-us=14000 "$cli" "$sim" --byte-delay 2 write "$blink"
    # --no-erase over bytes written before: the chip keeps the AND of the two, and says so.
    run "erase" 0 "$cli" "$sim" erase
    printf ':020000000F0FE0\n:00000001FF\n' > "$dir/low.hex"
    printf ':02000000F0F01E\n:00000001FF\n' > "$dir/high.hex"
    run "write low nibbles" 0 "$cli" "$sim" write "$dir/low.hex"
    run "write --no-erase over them" 1 "$cli" "$sim" write --no-erase "$dir/high.hex"
    expect_text "no-erase" "$dir/err" "The flash byte at 0x0000 reads 0x00 after 0xF0 was written: a write only clears bits"
    run "erase again" 0 "$cli" "$sim" erase
    run "write --no-erase onto erased bytes" 0 "$cli" "$sim" write --no-erase "$blink"
    # --no-verify: written and polled, not read back as a whole.
    run "write --no-verify" 0 "$cli" "$sim" write --no-verify "$blink"
    expect_text "no-verify" "$dir/err" "verified 0"
    # The window's timing writes without polling, and the verify still checks.
    run "the window's timing" 0 "$cli" "$sim" --window-timing write "$blink"
    ;;
records)
    # A bad record: the file and its line, status 2, and the chip untouched.
    printf ':0100000011EE\r\n:0100010022DC\r\n:0100020033CB\r\n:00000001FF\r\n' > "$dir/bad.hex"
    run "bad checksum" 2 "$cli" "$sim" write "$dir/bad.hex"
    expect_text "line number" "$dir/err" "tarvik-cli: $dir/bad.hex:3: checksum error"
    printf ':020000040001F9\n:0100000055AA\n:00000001FF\n' > "$dir/far.hex"
    # Before the chip is asked, a file is judged against the largest part's flash; with
    # --part, against that part's.
    run "data outside the flash" 2 "$cli" "$sim" write "$dir/far.hex"
    expect_text "outside" "$dir/err" "$dir/far.hex:2: data at 0x10000 is outside the 32 KB flash"
    run "data outside the AT90S8535's flash" 2 "$cli" "$sim" --part at90s8535 write "$dir/far.hex"
    expect_text "outside" "$dir/err" "$dir/far.hex:2: data at 0x10000 is outside the 8 KB flash"
    run "missing file" 2 "$cli" "$sim" write "$dir/none.hex"
    expect_text "missing" "$dir/err" "$dir/none.hex: No such file or directory"
    run "chip untouched" 0 "$cli" "$sim" blank
    # A folder cannot hold the chip's state: refused with status 2 before anything is done.
    rm -f "$state" "$state.state"
    mkdir "$state"
    run "write, state a folder" 2 "$cli" "$sim" write "$blink"
    expect_text "folder refused" "$dir/err" "tarvik-cli: The simulated chip cannot be kept in $state: $state is a folder, not a file."
    [ -z "$(ls -A "$state")" ] || fail "state a folder: something was made in it"
    ;;
files)
    # The files people have, each with what tarvik-cli makes of it and its status. A file
    # that is refused, or that holds nothing for the memory, is run on LPT2, which the
    # simulated PC lacks: a program that went on to open the port would end with status 3.
    printf '#include <avr/io.h>\nint main(void) {\n    DDRB = 1;\n    for (;;)\n        PORTB ^= 1;\n}\n' > "$dir/blink.c"
    printf '# Blink\n\nWrite it with tarvik-cli.\n' > "$dir/README.md"
    { printf '; blink for the AT90S8535\r\n'; cat "$blink"; } > "$dir/comment.hex"
    sed '1s/^:10/:1O/' "$blink" > "$dir/typo.hex"
    sed '1s/\r$/ \r/' "$blink" > "$dir/space.hex"
    sed '1s/\r$/\t/' "$blink" > "$dir/tab.hex"
    tr -d '\n' < "$blink" > "$dir/cr-only.hex"
    { cat "$blink"; printf ':0100000011EE\r\n'; } > "$dir/after-end.hex"
    : > "$dir/empty.hex"
    printf ':00000001FF\r\n' > "$dir/empty.eep"
    printf 'hello, flash\n' > "$dir/text.bin"
    : > "$dir/no-eeprom.bin"
    head -c 64 /dev/urandom > "$dir/code.bin"
    "$make_elf" "$dir/no-eeprom.elf" "$dir/code.bin" "$dir/no-eeprom.bin"
    # S-records of blink as this program writes them (S0, S1..., S5, S9), then spoilt.
    run "blink for its S-records" 0 "$cli" "$sim" write "$blink"
    run "blink as S-records" 0 "$cli" "$sim" read "$dir/blink.srec"
    sed '1s/^\(S0....\)../\1Z0/' "$dir/blink.srec" > "$dir/damaged-s0.srec"
    grep -v '^S9' "$dir/blink.srec" > "$dir/counted.srec"
    grep -v '^S[59]' "$dir/blink.srec" > "$dir/no-s9.srec"
    run "erase before the table" 0 "$cli" "$sim" erase

    neither="is text but neither Intel HEX nor S-records; name it .bin or give --format binary to write it as raw bytes."
    # name | command | status | what it says on standard error (FILE: the file's path)
    while IFS='|' read -r name command expected text; do
        port=
        case "$expected $text" in 2*|*"nothing "*) port="--port 2" ;; esac
        # shellcheck disable=SC2086 # the command is words, the port option none or two
        run "$command $name" "$expected" "$cli" "$sim" $port $command "$dir/$name"
        expect_text "$command $name" "$dir/err" "$(printf '%s' "$text" | sed "s|FILE|$dir/$name|")"
        grep -q 'LPT2' "$dir/err" && fail "$command $name: the port was opened for it"
        # Every reading of blink's records put blink's bytes into the flash.
        case "$command $expected $name" in
        "write 0 "*.hex | "write 0 "*.srec)
            run "$name gave blink's bytes" 0 "$cli" "$sim" verify "$blink" ;;
        esac
    done <<TABLE
blink.c|write|2|tarvik-cli: FILE $neither
README.md|write|2|tarvik-cli: FILE $neither
README.md|eeprom write|2|tarvik-cli: FILE $neither
typo.hex|write|2|tarvik-cli: FILE:1: 'O' is not a hexadecimal digit
damaged-s0.srec|write|2|tarvik-cli: FILE:1: 'Z' is not a hexadecimal digit
empty.hex|write|2|tarvik-cli: FILE: the file is empty
empty.eep|eeprom write|0|FILE holds no EEPROM data: nothing written
empty.eep|write|0|FILE holds no flash data: nothing written
no-eeprom.elf|eeprom write|0|FILE holds no EEPROM data: nothing written
empty.eep|eeprom verify|0|FILE holds no EEPROM data: nothing verified
comment.hex|write|0|Wrote 148 bytes from FILE (Intel HEX), skipped 2 (0xFF), verified 150
space.hex|write|0|Wrote 148 bytes from FILE (Intel HEX)
tab.hex|write|0|Wrote 148 bytes from FILE (Intel HEX)
cr-only.hex|write|0|Wrote 148 bytes from FILE (Intel HEX)
cr-only.hex|verify|0|they match FILE (Intel HEX).
counted.srec|write|0|Wrote 148 bytes from FILE (S-record)
no-s9.srec|write|0|tarvik-cli: warning: FILE:
after-end.hex|write|0|tarvik-cli: warning: FILE:12: 1 record follows the end-of-file record on line 11 and is not read
text.bin|write|0|Wrote 13 bytes from FILE (binary)
TABLE
    # A missing end record is said once, and not at all when the count covers the records.
    run "S-records without S9 or a count" 0 "$cli" "$sim" write "$dir/no-s9.srec"
    expect_text "no S9" "$dir/err" "the file has no S9 end record and no record count: it may be cut short"
    [ "$(grep -c warning "$dir/err")" = 1 ] || fail "no S9: not warned once: $(cat "$dir/err")"
    run "S-records without S9, counted" 0 "$cli" "$sim" write "$dir/counted.srec"
    grep -q warning "$dir/err" && fail "counted S-records: warned: $(cat "$dir/err")"
    # -q keeps the summary to itself, never a warning.
    run "-q with records after the end" 0 "$cli" "$sim" -q write "$dir/after-end.hex"
    [ "$(cat "$dir/err")" = "tarvik-cli: warning: $dir/after-end.hex:12: 1 record follows the end-of-file record on line 11 and is not read" ] ||
        fail "-q: not the warning alone: $(cat "$dir/err")"
    # Raw bytes when the user asks for them, whatever the content.
    run "raw bytes when asked" 0 "$cli" "$sim" --format binary write "$dir/README.md"
    expect_text "asked" "$dir/err" "from $dir/README.md (binary)"
    run "raw bytes read back" 0 "$cli" "$sim" read "$dir/readme-back.bin"
    same_bytes "README.md as raw bytes" "$dir/README.md" "$dir/readme-back.bin"

    # Where a read goes is tried before the chip is touched (LPT2 again: no port opened).
    run "read into a missing folder" 2 "$cli" "$sim" --port 2 read "$dir/no/x.hex"
    expect_text "missing folder" "$dir/err" "tarvik-cli: $dir/no/x.hex: the folder $dir/no does not exist; nothing was read from the chip."
    mkdir "$dir/folder.hex"
    run "read onto a folder" 2 "$cli" "$sim" --port 2 eeprom read "$dir/folder.hex"
    expect_text "onto a folder" "$dir/err" "tarvik-cli: $dir/folder.hex: Is a directory; nothing was read from the chip."
    [ -e "$dir/no" ] && fail "read: the missing folder was made"
    ;;
ports)
    # On a real PC whose nodes and kernel files the ppdev stand-in serves: each reason a port
    # cannot be had is said as the kernel's finding with its remedy, in the words of the
    # window's start-up box, by every command that opens the port.
    standin() { env LD_PRELOAD="$ppdev_preload" TARVIK_PPDEV_SCENE="$scene" "$@"; }
    scene="parport0=ecp@0x378,adapter"
    run "a free port answers" 0 standin "$cli" info
    expect_text "free port" "$dir/out" "Port:       LPT1 (/dev/parport0, 0x378,"
    while IFS='|' read -r scene port text; do
        for command in info probe "write $blink" "eeprom write $blink" "read $dir/x.hex"; do
            # shellcheck disable=SC2086
            run "$command on '$scene'" 3 standin "$cli" --port "$port" $command
            cat "$dir/out" "$dir/err" > "$dir/said" # probe reports on standard output
            expect_text "$command on '$scene'" "$dir/said" "$text"
        done
        [ -e "$dir/x.hex" ] && fail "read on '$scene': a file was made"
    done <<'TABLE'
parport0=spp@0x378,held|1|LPT1: /dev/parport0: held by lp, the printer driver. Unload it with "sudo modprobe -r lp" (blacklist lp to keep it from coming back).
parport0=spp@0x378,denied|1|LPT1: /dev/parport0: no permission. Join the group lp ("sudo usermod -aG lp $USER") and log in again.
noppdev;parport0=spp@0x378,nonode|1|LPT1: /dev/parport0: the ppdev driver is not loaded. Load it with "sudo modprobe ppdev".
parport0=ecp@0x378,adapter;parport1=spp@0x278,held|2|LPT2: /dev/parport1: held by lp, the printer driver.
parport0=spp@0x378,held|2|LPT2: the kernel reports no /dev/parport1. The parallel ports it reports: /dev/parport0: held by lp, the printer driver.
|1|LPT1: The kernel reports no parallel port: this PC has none, or the port's driver is not loaded ("sudo modprobe parport_pc").
TABLE
    ;;
sigint)
    # SIGINT during a write: it stops at the next instruction, releases the chip, saves the
    # simulated chip's state and exits 130; the chip then answers the next program.
    head -c 8192 /dev/urandom > "$dir/full.bin"
    # (A script's background job starts with SIGINT ignored, which the program keeps; env
    # gives it the default back, as an interactive shell's job would have.)
    env --default-signal=INT "$cli" "$sim" write "$dir/full.bin" > "$dir/out" 2> "$dir/first.err" &
    pid=$!
    # The erase done, the write runs for half a minute.
    await_text "$dir/first.err" "Erasing"
    # Meanwhile the chip belongs to that program alone.
    run "a second program on the chip" 3 "$cli" "$sim" info
    expect_text "in use" "$dir/err" "tarvik-cli: The simulated chip $state is in use by another program (process $pid)."
    kill -INT "$pid"
    wait "$pid"
    status=$?
    [ "$status" = 130 ] || fail "SIGINT: exit status $status, expected 130"
    expect_text "interrupted" "$dir/first.err" "tarvik-cli: interrupted: stopped before the next instruction, the chip is released."
    run "the chip answers after the interrupt" 0 "$cli" "$sim" info
    # What was written before the stop is in the saved state.
    run "partly written" 1 "$cli" "$sim" blank
    # SIGTERM (a killed make) ends the same way, with its own status.
    signalled err Erasing TERM "$cli" "$sim" write "$dir/full.bin"
    [ "$status" = 143 ] || fail "SIGTERM: exit status $status, expected 143"
    expect_text "terminated" "$dir/err" "Terminated: stopped before the next instruction, the chip is released."
    run "the chip answers after SIGTERM" 0 "$cli" "$sim" info
    # avrdude's -U write is the same engine phase, and stops the same way.
    signalled err Erasing INT env --default-signal=INT "$cli" "$sim" -p 8535 \
        -U "flash:w:$dir/full.bin:r"
    [ "$status" = 130 ] || fail "SIGINT during -U flash:w: exit status $status, expected 130"
    expect_text "-U interrupted" "$dir/err" "tarvik-cli: interrupted: stopped before the next instruction, the chip is released."
    run "the chip answers after the -U write's interrupt" 0 "$cli" "$sim" info
    run "the -U write partly done" 1 "$cli" "$sim" --format binary verify "$dir/full.bin"
    # Whichever command is stopped, it leaves the chip out of reset: probe drives the lines by
    # hand, and is stopped here during its reset sequence (the line after "Lines" waits for
    # the enable, which comes after some hundred milliseconds of the reset sequence's waits).
    signalled out "Lines " INT env --default-signal=INT "$cli" "$sim" --window-timing \
        --trace-lines "$dir/probe.vcd" probe
    [ "$status" = 130 ] || fail "SIGINT during probe: exit status $status, expected 130"
    [ "$(last_level "$dir/probe.vcd" RESET)" = 1 ] || fail "probe stopped with RESET held low"
    # Under nohup a hangup is ignored, and the write goes on to its end. Writes of 20 ms make
    # the write last about 3 s after its erase, so that the hangup surely comes while it runs.
    signalled err Erasing HUP env --ignore-signal=HUP TARVIK_SIM_CHIP=flash-write-us=20000 \
        "$cli" "$sim" --byte-delay 6 write "$blink"
    [ "$status" = 0 ] || fail "SIGHUP under nohup: exit status $status, expected 0"
    ;;
stdio)
    # - is the standard input and output: read - | write - through a pipe, any record
    # format detected, raw binary only with --format; progress and summary stay on stderr.
    fast run "write blink" 0 "$cli" "$sim" write "$blink"
    "$cli" "$sim" read - > "$dir/piped.hex" 2> "$dir/err" || fail "read -: exit status $?"
    expect_text "read - summary" "$dir/err" "Read 150 bytes of the flash into standard output (Intel HEX)"
    run "verify the piped image" 0 "$cli" "$sim" verify "$dir/piped.hex"
    grep -q '^:' "$dir/piped.hex" || fail "read -: no Intel HEX on stdout"
    grep -q 'Reading' "$dir/piped.hex" && fail "read -: progress on stdout"
    # One chip copied into another through a pipe (a second simulated chip: one program at a
    # time holds a chip, as one holds a port).
    other="--simulate=$dir/other.hex"
    "$cli" "$sim" read --format srec - | "$cli" "$other" write - > "$dir/out" 2> "$dir/err" ||
        fail "read - | write -: exit status $?"
    expect_text "write - summary" "$dir/err" "from standard input (S-record)"
    run "the copy holds blink" 0 "$cli" "$other" verify "$blink"
    run "erase" 0 "$cli" "$sim" erase
    "$cli" "$sim" write - < "$dir/piped.hex" > "$dir/out" 2> "$dir/err" || fail "write -: exit status $?"
    expect_text "write - summary" "$dir/err" "from standard input (Intel HEX)"
    run "verify after write -" 0 "$cli" "$sim" verify "$blink"
    # Raw binary through a pipe: refused without --format, taken with it.
    head -c 512 /dev/urandom > "$dir/ee.bin"
    run "eeprom write - of raw bytes" 2 sh -c '"$0" "$1" eeprom write - < "$2"' "$cli" "$sim" "$dir/ee.bin"
    expect_text "raw needs --format" "$dir/err" "give --format binary to write it as raw bytes."
    run "eeprom write - --format binary" 0 sh -c '"$0" "$1" --format binary eeprom write - < "$2"' \
        "$cli" "$sim" "$dir/ee.bin"
    "$cli" "$sim" --format binary eeprom read - > "$dir/ee-back.bin" 2> "$dir/err" ||
        fail "eeprom read -: exit status $?"
    same_bytes "eeprom through the pipes" "$dir/ee.bin" "$dir/ee-back.bin"
    "$cli" "$sim" --format binary eeprom read - | "$cli" "$other" --format binary eeprom write - \
        > "$dir/out" 2> "$dir/err" || fail "eeprom read - | eeprom write -: exit status $?"
    run "the copy's eeprom" 0 "$cli" "$other" eeprom verify "$dir/ee.bin"
    # An ELF file through the pipe brings its EEPROM data with it.
    "$make_elf" "$dir/small.elf" "$dir/ee.bin" "$dir/ee.bin"
    run "erase" 0 "$cli" "$sim" erase
    fast run "write - of an ELF" 0 sh -c '"$0" "$1" write - < "$2"' "$cli" "$sim" "$dir/small.elf"
    expect_text "elf eeprom from stdin" "$dir/err" "EEPROM bytes from standard input (ELF)"
    run "eeprom verify after elf from stdin" 0 "$cli" "$sim" eeprom verify "$dir/ee.bin"
    # Nothing piped in: an empty input is a file error, and the chip is untouched.
    run "write - of nothing" 2 sh -c '"$0" "$1" write - < /dev/null' "$cli" "$sim"
    expect_text "empty stdin" "$dir/err" "standard input: the file is empty"
    run "both from stdin" 2 "$cli" "$sim" write - --eeprom -
    ;;
pipe)
    # The reader of the output goes away during a write (head takes the first progress line
    # and ends): the next line meets a closed pipe, and the command stops at its next
    # instruction as on a stop signal, with SIGPIPE's status, the chip released and what it
    # wrote saved. The write has ended by then; the verify after it is what is stopped.
    # (Writes of 0.3 ms make the write last about 3 s, long after head has ended.)
    head -c 8192 /dev/urandom > "$dir/full.bin"
    { TARVIK_SIM_CHIP=flash-write-us=300 "$cli" "$sim" --sck-us 0 --trace-lines "$dir/lines.vcd" \
          write "$dir/full.bin" 2>&1
      echo $? > "$dir/status"; } | head -n 1 > "$dir/first"
    status=$(cat "$dir/status")
    [ "$status" = 141 ] || fail "write | head -1: exit status $status, expected 141"
    expect_text "the line head took" "$dir/first" "Erasing   [####################] 100%"
    [ "$(last_level "$dir/lines.vcd" RESET)" = 1 ] || fail "write | head -1: RESET held low"
    run "the chip answers after the closed pipe" 0 "$cli" "$sim" verify "$dir/full.bin"
    # Output that cannot be written at all fails a command that did everything else.
    run "info into a full disk" 2 sh -c '"$0" "$1" info > /dev/full' "$cli" "$sim"
    expect_text "full disk" "$dir/err" \
        "tarvik-cli: the standard output could not be written: No space left on device"
    ;;
status)
    run "--help" 0 "$cli" --help
    expect_text "help" "$dir/out" "Exit status:"
    expect_text "help" "$dir/out" "3    port or adapter problem"
    run "--version" 0 "$cli" --version
    expect_text "version" "$dir/out" "tarvik-cli "
    expect_text "version" "$dir/out" "Copyright (C) "
    run "no command" 2 "$cli"
    run "unknown command" 2 "$cli" flash x
    expect_text "usage hint" "$dir/err" "Try 'tarvik-cli --help'."
    run "unknown option" 2 "$cli" --frobnicate info
    run "bad byte delay" 2 "$cli" "$sim" --byte-delay 11 info
    expect_text "delay range" "$dir/err" "--byte-delay takes a whole number from 1 to 10, not '11'"
    run "write without a file" 2 "$cli" "$sim" write
    run "--all with write" 2 "$cli" "$sim" --all write "$blink"
    run "bad --port" 2 "$cli" "$sim" --port 4 info
    run "--port /dev/parport0 is LPT1" 0 "$cli" "$sim" --port /dev/parport0 info
    run "simulated LPT2 does not exist" 3 "$cli" "$sim" --port 2 info
    expect_text "no LPT2" "$dir/err" "tarvik-cli: LPT2: "
    run "empty socket" 3 env TARVIK_SIM_CHIP=socket=empty "$cli" "$sim" info
    expect_text "no chip" "$dir/err" "Programming Enable was not echoed in 32 attempts"
    run "verify against another image" 0 "$cli" "$sim" write "$blink"
    printf ':0100050000FA\n:00000001FF\n' > "$dir/zero.hex"
    run "verify mismatch" 1 "$cli" "$sim" verify "$dir/zero.hex"
    expect_text "mismatch" "$dir/err" "Verify failed at flash byte 0x0005: the file has 0x00, the chip reads 0xC0."
    # probe: a good set-up, then the faults it is there to explain.
    run "probe" 0 "$cli" "$sim" probe
    expect_text "probe" "$dir/out" "Enable     ok    Programming Enable echoed at attempt 1"
    expect_text "probe" "$dir/out" "The port, the adapter and the chip answer as they should."
    # A chip setting that is not understood, or a write time beyond a second, ends the
    # command before any file is made or touched: no state folder is created, and a state
    # that cannot be read is not even kept aside.
    for setting in socket=sideways flash-write-us=1000001 eeprom-write-us=99999999999999999999999; do
        run "TARVIK_SIM_CHIP=$setting" 2 env TARVIK_SIM_CHIP="$setting" "$cli" \
            --simulate="$dir/new/chip.hex" info
        [ -e "$dir/new" ] && fail "TARVIK_SIM_CHIP=$setting made $dir/new"
    done
    expect_text "bound" "$dir/err" "tarvik-cli: TARVIK_SIM_CHIP: 'eeprom-write-us=99999999999999999999999' is more than a second (at most 1000000 microseconds)"
    mkdir "$dir/old"
    printf 'not a chip\n' > "$dir/old/chip.hex"
    cp "$dir/old/chip.hex" "$dir/unreadable"
    run "a refused setting on an unreadable state" 2 env TARVIK_SIM_CHIP=flash-write-us=1000001 \
        "$cli" --simulate="$dir/old/chip.hex" write "$blink"
    [ "$(ls -A "$dir/old")" = chip.hex ] || fail "a refused setting left: $(ls -A "$dir/old")"
    same_bytes "a refused setting on an unreadable state" "$dir/unreadable" "$dir/old/chip.hex"
    run "probe, empty socket" 3 env TARVIK_SIM_CHIP=socket=empty "$cli" "$sim" probe
    expect_text "probe cause" "$dir/out" "nothing drives MISO. Likely the adapter is in another port, the target has no power"
    run "probe, MISO low" 3 env TARVIK_SIM_CHIP=miso=low "$cli" "$sim" probe
    expect_text "probe stuck low" "$dir/out" "MISO stuck low"
    # The adapter's lines as a waveform: a header and value changes.
    run "--trace-lines" 0 "$cli" "$sim" --trace-lines "$dir/lines.vcd" info
    expect_text "vcd header" "$dir/lines.vcd" '$enddefinitions'
    grep -q '^#[0-9]' "$dir/lines.vcd" || fail "--trace-lines: no time stamps in the dump"
    run "--trace-lines into a missing folder" 2 "$cli" "$sim" --trace-lines "$dir/no/l.vcd" info
    run "probe, LPT3" 3 "$cli" "$sim" --port 3 probe
    expect_text "probe port" "$dir/out" "Port       FAIL  LPT3: "
    ;;
trace)
    # The adapter's lines of a write, decoded by sigrok's SPI decoder as someone looking at
    # the waveform would (RESET as the chip select, no input options): Programming
    # Enable first, echoed, then one Write Program Memory instruction per byte of a small
    # known file, high and low bytes of each word told apart, the 0xFF byte left out.
    printf ':040000000C94FF2A33\n:020101001122C9\n:00000001FF\n' > "$dir/known.hex"
    run "write with --trace-lines" 0 "$cli" "$sim" --trace-lines "$dir/lines.vcd" write "$dir/known.hex"
    decode() { # mosi or miso: the decoded bytes, four (one instruction) to a line
        sigrok-cli -i "$dir/lines.vcd" \
            -P spi:clk=SCK:mosi=MOSI:miso=MISO:cs=RESET:cpol=0:cpha=0 -A "spi=$1-data" |
            sed -n 's/^spi-1: //p' | paste -d ' ' - - - -
    }
    decode mosi > "$dir/mosi" || fail "sigrok-cli could not decode the trace"
    decode miso > "$dir/miso"
    [ "$(head -n 1 "$dir/mosi")" = "AC 53 00 00" ] ||
        fail "trace: the first instruction is not Programming Enable: $(head -n 1 "$dir/mosi")"
    [ "$(head -n 1 "$dir/miso" | cut -d ' ' -f 3)" = 53 ] ||
        fail "trace: Programming Enable not echoed: $(head -n 1 "$dir/miso")"
    grep -E '^(40|48) ' "$dir/mosi" > "$dir/writes"
    printf '40 00 00 0C\n48 00 00 94\n48 00 01 2A\n48 00 80 11\n40 00 81 22\n' > "$dir/expected"
    cmp -s "$dir/writes" "$dir/expected" ||
        fail "trace: the writes are not the file's: $(tr '\n' ';' < "$dir/writes")"
    # The reset sequence: at least 20 ms from RESET's last fall to the first clock edge,
    # in the dump's microseconds.
    grep -qxF '$timescale 1us $end' "$dir/lines.vcd" || fail "trace: the timescale is not 1 us"
    awk '/^#/ { t = substr($0, 2) } $0 == "0!" { fell = t }
         $0 == "1\"" && !seen { seen = 1; gap = t - fell }
         END { exit !(seen && gap >= 20000) }' "$dir/lines.vcd" ||
        fail "trace: Programming Enable less than 20 ms after RESET"
    # A FIFO that no program reads is refused at once, as an image file would be.
    mkfifo "$dir/fifo"
    run "trace into a FIFO without a reader" 2 timeout 20 "$cli" "$sim" --trace-lines "$dir/fifo" info
    expect_text "FIFO without a reader" "$dir/err" \
        "tarvik-cli: Cannot write the line trace $dir/fifo: it is a FIFO that no program reads"
    # A reader that holds the FIFO and reads nothing, and a pipe already full: the write done,
    # the trace's last text waits for the reader until a stop signal, which ends the wait;
    # the trace is not complete (status 2), the chip written and saved all the same.
    # (This script holds the FIFO open for reading and writing, and fills it before the
    # program starts.)
    exec 3<> "$dir/fifo"
    dd if=/dev/zero of=/dev/fd/3 bs=4096 count=16 oflag=nonblock 2> /dev/null
    signalled err "Wrote " TERM timeout 60 "$cli" "$sim" --trace-lines "$dir/fifo" write "$dir/known.hex"
    exec 3<&-
    [ "$status" = 2 ] || fail "SIGTERM while the trace's reader reads nothing: exit status $status"
    expect_text "stopped trace" "$dir/err" \
        "tarvik-cli: The line trace $dir/fifo is not complete: its reader took no more before the program was asked to stop"
    run "written despite the stopped trace" 0 "$cli" "$sim" verify "$dir/known.hex"
    # A trace that names a file the command reads, or the simulated chip's state, under any
    # name, is refused before it could empty it: every file stays as it was.
    cp "$blink" "$dir/in.rom"
    ln "$dir/in.rom" "$dir/link.rom"
    cp "$state" "$dir/state.before"
    for trace in in.rom link.rom; do
        run "trace is $trace, the input" 2 "$cli" "$sim" --trace-lines "$dir/$trace" write "$dir/in.rom"
        expect_text "trace is the input" "$dir/err" "Cannot write the line trace $dir/$trace: it is"
        expect_text "trace is the input" "$dir/err" "the file the command reads"
        same_bytes "input kept" "$blink" "$dir/in.rom"
    done
    run "trace is the state" 2 "$cli" "$sim" --trace-lines "$state" info
    expect_text "trace is the state" "$dir/err" \
        "tarvik-cli: Cannot write the line trace $state: it is the simulated chip's state"
    same_bytes "state kept" "$dir/state.before" "$state"
    # A trace that cannot be written to its end (a full disk): the command does its work,
    # says the trace is not complete and ends with status 2.
    if [ -c /dev/full ]; then
        run "trace on a full disk" 2 "$cli" "$sim" --trace-lines /dev/full write "$dir/known.hex"
        expect_text "full disk" "$dir/err" "tarvik-cli: The line trace /dev/full is not complete: No space left on device"
        run "written despite the full trace" 0 "$cli" "$sim" verify "$dir/known.hex"
    else
        echo "SKIP: no /dev/full here, the full-disk trace is not checked"
    fi
    ;;
station)
    # A batch: each chip's number from the counter file, used up only by a chip that
    # verified, and a JSON line per chip in the log.
    sn="$dir/sn.txt"
    log="$dir/chips.jsonl"
    serial_at() { # the state file: the EEPROM's two bytes at 0x1F0 as hex
        "$cli" --simulate="$1" -q eeprom read "$1.ee.bin" &&
            od -An -tx1 -j 496 -N 2 "$1.ee.bin" | tr -d ' \n'
    }
    for n in 1 2 3; do
        run "write with serial $n" 0 "$cli" "$sim" write "$blink" --serial 0x1F0:2 --serial-file "$sn" --log "$log"
        expect_text "serial $n in the summary" "$dir/err" "Serial number $n in the EEPROM at 0x01F0 (2 bytes, le)."
        [ "$(serial_at "$state")" = "0${n}00" ] || fail "serial $n: the EEPROM reads $(serial_at "$state")"
    done
    [ "$(cat "$sn")" = 4 ] || fail "the counter holds $(cat "$sn"), not 4"
    [ -e "$sn.taken" ] && fail "a journal is left with nothing at work: $(cat "$sn.taken")"
    # Writes too slow for the byte wait: the chip fails, and its number goes to the next one.
    run "failing write" 1 env TARVIK_SIM_CHIP=flash-write-us=14000 "$cli" "$sim" write "$blink" --serial 0x1F0:2 --serial-file "$sn" --log "$log"
    [ "$(cat "$sn")" = 4 ] || fail "a failed chip moved the counter to $(cat "$sn")"
    run "write after the failure" 0 "$cli" "$sim" write "$blink" --serial 0x1F0:2:be --serial-file "$sn" --log "$log"
    [ "$(serial_at "$state")" = 0004 ] || fail "after the failure: the EEPROM reads $(serial_at "$state")"
    # Into the flash, as ASCII digits, over what the file has there.
    run "serial in the flash" 0 "$cli" "$sim" write "$blink" --serial flash@0x10:6:dec --serial-file "$sn" --log "$log"
    run "read the flash" 0 "$cli" "$sim" read --all "$dir/flash.bin"
    [ "$(od -An -c -j 16 -N 6 "$dir/flash.bin" | tr -d ' ')" = 000005 ] ||
        fail "flash serial: $(od -An -c -j 16 -N 6 "$dir/flash.bin")"
    # A number that does not fit, or a counter that is no number: refused before the chip.
    echo 256 > "$sn"
    run "number too large" 2 "$cli" "$sim" write "$blink" --serial 0x1F0:1 --serial-file "$sn"
    expect_text "too large" "$dir/err" "serial number 256 of $sn does not fit 1 bytes (le), which hold 255 at most"
    { [ "$(cat "$sn")" = 256 ] && [ ! -e "$sn.taken" ]; } || fail "a number that did not fit was used up"
    echo twelve > "$sn"
    run "counter not a number" 2 "$cli" "$sim" write "$blink" --serial 0x1F0:2 --serial-file "$sn"
    expect_text "counter not a number" "$dir/err" "$sn does not hold a plain decimal number; nothing was written to the chip."
    run "the chip kept its last write" 0 "$cli" "$sim" verify "$dir/flash.bin"
    run "serial without verify" 2 "$cli" "$sim" write "$blink" --serial 0x1F0:2 --serial-file "$sn" --no-verify
    run "log on a folder" 2 "$cli" "$sim" write "$blink" --log "$dir"
    echo 9 > "$sn"
    run "beyond a small part's EEPROM" 2 env TARVIK_SIM_CHIP=part=at90s2313 "$cli" --simulate="$dir/2313.hex" \
        write "$blink" --serial 0x1F0:2 --serial-file "$sn"
    expect_text "beyond a small part's EEPROM" "$dir/err" "--serial: 2 bytes at 496 do not fit the 128-byte EEPROM of the AT90S2313; nothing was written."
    { [ "$(cat "$sn")" = 9 ] && [ ! -e "$sn.taken" ]; } || fail "a place beyond the EEPROM used up a number"
    # The log: one JSON line per chip, failures included; a failed chip has no number.
    python3 - "$log" "$blink" << 'EOF' || fail "log: not as written"
import json, sys, zlib
lines = open(sys.argv[1], "rb").read().decode("utf-8").splitlines()
records = [json.loads(line) for line in lines]
assert [r["serial"] for r in records] == [1, 2, 3, None, 4, 5], [r["serial"] for r in records]
assert [r["result"] for r in records] == ["ok"] * 3 + ["failed"] + ["ok"] * 2
crc = "%08x" % zlib.crc32(open(sys.argv[2], "rb").read())
for r in records:
    assert list(r) == ["time", "port", "adapter", "part", "signature", "file", "crc32",
                       "serial", "result", "message", "seconds"], list(r)
    assert (r["port"], r["adapter"], r["part"], r["signature"], r["file"], r["crc32"]) == \
        ("LPT1", "tarvik", "AT90S8535", "1E 93 03", sys.argv[2], crc), r
    assert r["time"].endswith("Z") and r["seconds"] > 0, r
assert "did not read back in time" in records[3]["message"], records[3]
assert records[4]["message"].endswith("Serial number 4 in the EEPROM at 0x01F0 (2 bytes, be)."), records[4]
EOF
    # A file name with a quote, a line end and a byte that is no UTF-8 comes back whole.
    odd="$dir/$(printf 'fw "1"\n\351.hex')"
    cp "$blink" "$odd"
    run "odd file name" 0 "$cli" "$sim" write "$odd" --log "$dir/odd.jsonl"
    # A file that cannot be read has its line too, before any chip.
    run "missing file" 2 "$cli" "$sim" write "$dir/missing.hex" --log "$dir/odd.jsonl"
    python3 - "$dir/odd.jsonl" "$odd" << 'EOF' || fail "log: the odd name is not kept"
import json, os, sys
lines = open(sys.argv[1], "rb").read()
assert lines.count(b"\n") == 2, lines
odd, missing = [json.loads(line) for line in lines.decode("utf-8").splitlines()]
assert os.fsencode(odd["file"]) == os.fsencode(sys.argv[2]), odd["file"]
assert (missing["result"], missing["crc32"], missing["signature"]) == ("failed", None, None), missing
assert "missing.hex" in missing["message"], missing
EOF
    # A log line that cannot be written is said after the chip is done, which keeps its number.
    echo 30 > "$sn"
    run "log on a full disk" 2 "$cli" "$sim" write "$blink" --serial 0x1F0:2 --serial-file "$sn" --log /dev/full
    expect_text "log on a full disk" "$dir/err" "tarvik-cli: the log /dev/full cannot be written: No space left on device; the chip itself is done."
    [ "$(cat "$sn")" = 31 ] || fail "log on a full disk: the counter holds $(cat "$sn")"
    # The log names the cable: a row of the table by its name, a --wiring by its pins.
    run "log on the stk200" 0 env TARVIK_SIM_CHIP=adapter=stk200 "$cli" "$sim" --adapter stk200 write "$blink" \
        --log "$dir/cables.jsonl"
    run "log on a wiring" 0 "$cli" "$sim" --wiring reset=3,sck=2,mosi=1,miso=10 write "$blink" --log "$dir/cables.jsonl"
    python3 -c 'import json, sys
cables = [json.loads(line)["adapter"] for line in open(sys.argv[1])]
assert cables == ["stk200", "wiring reset=3,sck=2,mosi=1,miso=10"], cables
' "$dir/cables.jsonl" || fail "log: the cables are not named"
    # A write stopped by a signal gives its number back; one killed outright (a crash) may
    # have put its number into the chip, which is then never handed out again.
    echo 20 > "$sn"
    slow="TARVIK_SIM_CHIP=flash-write-us=20000"
    signalled err Erasing TERM env "$slow" "$cli" "$sim" --byte-delay 10 write "$blink" --serial 0x1F0:2 --serial-file "$sn" \
        --log "$dir/stopped.jsonl"
    [ "$status" = 143 ] || fail "stopped write: status $status"
    python3 -c 'import json, sys
r = json.loads(open(sys.argv[1]).read())
assert (r["result"], r["message"], r["serial"]) == ("stopped", "stopped by SIGTERM", None), r
' "$dir/stopped.jsonl" || fail "stopped write: its log line"
    { [ "$(cat "$sn")" = 20 ] && [ ! -e "$sn.taken" ]; } || fail "a stopped write used up its number"
    signalled err Erasing KILL env "$slow" "$cli" "$sim" --byte-delay 10 write "$blink" --serial 0x1F0:2 --serial-file "$sn"
    grep -q '^20 taken ' "$sn.taken" || fail "the killed write's number is not kept: $(cat "$sn.taken")"
    run "write after a crash" 0 "$cli" "$sim" write "$blink" --serial 0x1F0:2:be --serial-file "$sn"
    [ "$(serial_at "$state")" = 0015 ] || fail "after a crash: the EEPROM reads $(serial_at "$state")"
    { [ "$(cat "$sn")" = 22 ] && [ ! -e "$sn.taken" ]; } || fail "after a crash: the counter holds $(cat "$sn")"
    # Two stations on one counter and one log at once, each on its own chip: every chip
    # that verified has a number of its own, and the log has a whole line for each.
    echo 1 > "$sn"
    : > "$log"
    chips=8
    for station in a b; do
        (
            i=0
            while [ "$i" -lt "$chips" ]; do
                fast "$cli" --simulate="$dir/$station.hex" -q --sck-us 0 write "$blink" --serial 0x1F0:2 \
                    --serial-file "$sn" --log "$log" || echo "write failed" >> "$dir/$station.numbers"
                serial_at "$dir/$station.hex" >> "$dir/$station.numbers"
                echo >> "$dir/$station.numbers"
                i=$((i + 1))
            done
        ) &
    done
    wait
    sort "$dir/a.numbers" "$dir/b.numbers" > "$dir/numbers"
    [ "$(sort -u "$dir/numbers" | wc -l)" = $((2 * chips)) ] ||
        fail "two stations: numbers handed out twice: $(tr '\n' ' ' < "$dir/numbers")"
    grep -q failed "$dir/numbers" && fail "two stations: a write failed"
    [ "$(cat "$sn")" = $((2 * chips + 1)) ] || fail "two stations: the counter holds $(cat "$sn")"
    python3 - "$log" $((2 * chips)) << 'EOF' || fail "two stations: the log is not whole"
import json, sys
records = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
serials = sorted(r["serial"] for r in records)
assert serials == list(range(1, int(sys.argv[2]) + 1)), serials
EOF
    ;;
adapters)
    # The cables: every row of the table end to end on a simulated PC wired as that row,
    # the search for the cable, the buffers of a dongle in the trace, the user's own rows.
    export XDG_CONFIG_HOME="$dir/config"
    run "adapters" 0 "$cli" adapters
    expect_text "table" "$dir/out" "* tarvik       reset=3,sck=2,mosi=1,miso=10"
    expect_text "table" "$dir/out" "  stk200       reset=9,sck=6,mosi=7,miso=10,buff=4,5"
    rows=$(awk 'NR > 1 { print $(NF > 0 && $1 == "*" ? 2 : 1) }' "$dir/out")
    [ "$(echo "$rows" | wc -l)" -ge 15 ] || fail "adapters: only $(echo "$rows" | wc -l) rows"
    run "reference read" 0 fast "$cli" "$sim" write "$blink"
    run "reference read" 0 "$cli" "$sim" read "$dir/reference.hex"
    for row in $rows; do
        run "$row: erase on the default cable" 0 "$cli" "$sim" erase
        run "$row: probe" 0 env TARVIK_SIM_CHIP=adapter=$row "$cli" "$sim" --adapter "$row" probe
        run "$row: write" 0 env TARVIK_SIM_CHIP=adapter=$row,flash-write-us=100 "$cli" "$sim" \
            --adapter "$row" write "$blink"
        expect_text "$row: write" "$dir/err" "verified 150"
        run "$row: read" 0 env TARVIK_SIM_CHIP=adapter=$row "$cli" "$sim" --adapter "$row" \
            read "$dir/$row.hex"
        same_bytes "$row: read back" "$dir/reference.hex" "$dir/$row.hex"
    done
    # A chip on one cable, probed through another: the probe names the one that answers.
    run "probe, wrong cable" 3 env TARVIK_SIM_CHIP=adapter=stk200 "$cli" "$sim" probe
    expect_text "probe names the cable" "$dir/out" "The chip answers with the stk200 wiring: use --adapter stk200."
    run "probe, wrong cable" 3 env TARVIK_SIM_CHIP=adapter=tarvik "$cli" "$sim" --adapter dapa probe
    expect_text "probe names the cable" "$dir/out" "The chip answers with the tarvik wiring: use --adapter tarvik."
    run "info, wrong cable" 3 env TARVIK_SIM_CHIP=adapter=dt006 "$cli" "$sim" info
    # A cable whose lines reach the chip but whose MISO is held down is named as such.
    run "probe, MISO held low behind another cable" 3 env TARVIK_SIM_CHIP=adapter=stk200,miso=low \
        "$cli" "$sim" probe
    expect_text "stuck MISO named" "$dir/out" "with the stk200, pony-stk200 wiring MISO reads low throughout"
    # The STK200's buffer enables (D2, D3) are low whenever a programming line moves and high
    # again at the end, also when SIGINT stops the write.
    buffers_low_while_lines_move() { # trace file: each clock or reset edge with both buffers low
        awk '
            $1 == "$var" { name[$4] = $5 }
            /^[01]/ { code = substr($0, 2); n = name[code]; v = substr($0, 1, 1)
                if (n == "BUFF_pin4" || n == "BUFF_pin5") level[n] = v
                else if ((n == "SCK" || n == "RESET") && started &&
                         (level["BUFF_pin4"] != "0" || level["BUFF_pin5"] != "0")) bad++
                if (level["BUFF_pin4"] == "0" && level["BUFF_pin5"] == "0") { started = 1; edges++ } }
            END { exit !(edges > 0 && bad == 0) }' "$1"
    }
    run "stk200 write with a trace" 0 env TARVIK_SIM_CHIP=adapter=stk200,flash-write-us=100 \
        "$cli" "$sim" --adapter stk200 --trace-lines "$dir/stk200.vcd" write "$blink"
    expect_text "trace names the pins" "$dir/stk200.vcd" "adapter stk200: RESET pin 9, SCK pin 6, MOSI pin 7, MISO pin 10, buffer enable pins 4 5"
    buffers_low_while_lines_move "$dir/stk200.vcd" || fail "stk200: a line moved with a buffer disabled"
    for pin in BUFF_pin4 BUFF_pin5 RESET; do
        [ "$(last_level "$dir/stk200.vcd" $pin)" = 1 ] || fail "stk200: $pin not released at the end"
    done
    head -c 8192 /dev/urandom > "$dir/full.bin"
    signalled err Erasing INT env --default-signal=INT TARVIK_SIM_CHIP=adapter=stk200,flash-write-us=3000 \
        "$cli" "$sim" \
        --adapter stk200 --trace-lines "$dir/stopped.vcd" --byte-delay 2 write "$dir/full.bin"
    [ "$status" = 130 ] || fail "stk200 SIGINT: exit status $status, expected 130"
    buffers_low_while_lines_move "$dir/stopped.vcd" || fail "stk200 SIGINT: a line moved with a buffer disabled"
    for pin in BUFF_pin4 BUFF_pin5 RESET; do
        [ "$(last_level "$dir/stopped.vcd" $pin)" = 1 ] || fail "stk200 SIGINT: $pin not released"
    done
    # The user's own cable with an inverted RESET, chosen by the file's default; --adapter
    # wins over the default, and -v names the cable.
    mkdir -p "$XDG_CONFIG_HOME/tarvik"
    printf '# my bench cable\ndefault = bench\nbench = reset=~4,sck=3,mosi=2,miso=10,vcc=5,buff=6\n' \
        > "$XDG_CONFIG_HOME/tarvik/adapters.conf"
    own="reset=~4,sck=3,mosi=2,miso=10,vcc=5,buff=6,flash-write-us=100"
    run "adapters with the user's file" 0 "$cli" adapters
    expect_text "user's row" "$dir/out" "* bench        reset=~4,sck=3,mosi=2,miso=10,vcc=5,buff=6"
    run "user's row: write" 0 env TARVIK_SIM_CHIP=$own "$cli" "$sim" -v write "$blink"
    expect_text "-v names the cable" "$dir/err" "Adapter: bench (your own cable): RESET pin 4 (D2) inverted, SCK pin 3 (D1)"
    run "user's row: read" 0 env TARVIK_SIM_CHIP=$own "$cli" "$sim" read "$dir/bench.hex"
    same_bytes "user's row: read back" "$dir/reference.hex" "$dir/bench.hex"
    run "--adapter wins over the default" 3 env TARVIK_SIM_CHIP=$own "$cli" "$sim" --adapter tarvik info
    run "--wiring" 0 env TARVIK_SIM_CHIP=$own "$cli" "$sim" --wiring "reset=~4,sck=3,mosi=2,miso=10,vcc=5,buff=6" info
    run "--wiring, pin twice" 2 "$cli" "$sim" --wiring "reset=4,sck=4,mosi=2,miso=10" info
    expect_text "pin twice" "$dir/err" "tarvik-cli: --wiring: pin 4 is used twice (reset and sck)"
    run "--wiring, input as output" 2 "$cli" "$sim" --wiring "reset=11,sck=3,mosi=2,miso=10" info
    expect_text "input as output" "$dir/err" "reset goes from the PC to the chip, but pin 11 (BUSY) is not an output of the port"
    run "unknown adapter" 2 "$cli" "$sim" --adapter maxi info
    expect_text "unknown adapter" "$dir/err" "there is no adapter called 'maxi'"
    # A malformed line: refused with its number before anything touches the chip.
    printf 'default = bench\nbench = reset=~4,sck=3,mosi=2,miso=10\nbroken = reset=5,sck=3,mosi=2,miso=4\n' \
        > "$XDG_CONFIG_HOME/tarvik/adapters.conf"
    cp "$state" "$dir/state.before"
    run "malformed adapters.conf" 2 env TARVIK_SIM_CHIP=$own "$cli" "$sim" erase
    expect_text "line named" "$dir/err" "tarvik-cli: $XDG_CONFIG_HOME/tarvik/adapters.conf line 3: miso goes from the chip to the PC, but pin 4 (D2) is not an input of the port"
    same_bytes "malformed adapters.conf changes nothing" "$dir/state.before" "$state"
    run "malformed adapters.conf, adapters" 2 "$cli" adapters
    ;;
part_*)
    # One part of the table on the simulated chip of that part: a full random image of its
    # flash written and read back identical, an image of its busy value verified, the
    # EEPROM round trip, lock mode 2 and what info says then, an image one byte too large.
    part=${group#part_}
    on_part() { TARVIK_SIM_CHIP=part=$part "$@"; }
    fast_part() { TARVIK_SIM_CHIP=part=$part,flash-write-us=100,eeprom-write-us=100 "$@"; }
    on_part run "parts" 0 "$cli" parts
    line=$(grep -i " $part," "$dir/out")
    name=$(echo "$line" | awk '{ print $1 }')
    flash=$(echo "$line" | awk '{ print $5 }')
    eeprom=$(echo "$line" | awk '{ print $6 }')
    busy=$(echo "$line" | awk '{ print $7 }')
    [ -n "$name" ] && [ -n "$flash" ] && [ -n "$eeprom" ] || fail "$part: not in the table: $line"
    head -c "$flash" /dev/urandom > "$dir/full.bin"
    fast_part run "$name: write a full image" 0 "$cli" "$sim" --sck-us 0 write "$dir/full.bin"
    fast_part run "$name: read it back" 0 "$cli" "$sim" --sck-us 0 read --all "$dir/back.bin"
    same_bytes "$name: flash round trip" "$dir/full.bin" "$dir/back.bin"
    [ "$(wc -c < "$dir/back.bin")" = "$flash" ] || fail "$name: read is not $flash bytes"
    # The busy value cannot be polled: each such byte is waited out, and reads back.
    head -c 256 /dev/zero | tr '\000' "\\$(printf '%03o' "0x$busy")" > "$dir/busy.bin"
    fast_part run "$name: write its busy value" 0 "$cli" "$sim" --sck-us 0 write "$dir/busy.bin"
    fast_part run "$name: verify its busy value" 0 "$cli" "$sim" --sck-us 0 verify "$dir/busy.bin"
    head -c "$eeprom" /dev/urandom > "$dir/ee.bin"
    fast_part run "$name: eeprom write" 0 "$cli" "$sim" --sck-us 0 eeprom write "$dir/ee.bin"
    fast_part run "$name: eeprom read" 0 "$cli" "$sim" --sck-us 0 eeprom read "$dir/ee-back.bin"
    same_bytes "$name: eeprom round trip" "$dir/ee.bin" "$dir/ee-back.bin"
    on_part run "$name: lock 2" 0 "$cli" "$sim" lock 2 --yes
    on_part run "$name: info in lock mode 2" 0 "$cli" "$sim" info
    if grep -q "Lock bits: not readable on the $name" "$dir/out"; then
        grep -q "Lock mode" "$dir/out" && fail "$name: a lock mode it cannot read: $(cat "$dir/out")"
    else
        expect_text "$name: lock mode 2" "$dir/out" "Lock mode:  2 (further programming disabled)"
    fi
    expect_text "$name: info names the part" "$dir/out" ", $name)"
    on_part run "$name: erase" 0 "$cli" "$sim" erase
    head -c $((flash + 1)) /dev/urandom > "$dir/over.bin"
    on_part run "$name: one byte too large" 2 "$cli" "$sim" write "$dir/over.bin"
    # Both sizes named (by the file reader for the largest parts, whose flash is the most
    # any image holds).
    expect_text "$name: too large" "$dir/err" "$((flash + 1)) bytes"
    expect_text "$name: too large" "$dir/err" "$flash"
    # Named with --part, the file is refused before the port is opened (a port that does
    # not exist would say so otherwise).
    on_part run "$name: too large with --part" 2 "$cli" "$sim" --port 3 --part "$part" write "$dir/over.bin"
    on_part run "$name: blank after all" 0 "$cli" "$sim" blank
    case $name in ATmega*)
        # The page-mode parts: a page that is all 0xFF but one byte (its last) is written and
        # polled on that byte; the fuses read, a fuse written and read back; lock mode 3.
        head -c 127 /dev/zero | tr '\000' '\377' > "$dir/page.bin"
        printf '\042' >> "$dir/page.bin"
        on_part run "$name: a page of 0xFF but one byte" 0 "$cli" "$sim" write "$dir/page.bin"
        expect_text "$name: one byte written" "$dir/err" "Wrote 1 bytes"
        on_part run "$name: read it back" 0 "$cli" "$sim" read "$dir/page-back.bin"
        same_bytes "$name: a page of 0xFF but one byte" "$dir/page.bin" "$dir/page-back.bin"
        on_part run "$name: fuse read" 0 "$cli" "$sim" fuse read
        expect_text "$name: fuse bytes" "$dir/out" "Fuses of the $name: low 0xE1, high "
        expect_text "$name: clock" "$dir/out" "Clock: the internal RC oscillator at 1 MHz"
        expect_text "$name: SPIEN" "$dir/out" "SPIEN: programmed (serial programming enabled)"
        on_part run "$name: the RC oscillator at 8 MHz" 0 "$cli" "$sim" fuse low 0xE4
        expect_text "$name: change shown" "$dir/err" "0xE1 -> 0xE4"
        expect_text "$name: read back" "$dir/err" "Written and read back."
        on_part run "$name: info after the fuse" 0 "$cli" "$sim" info
        expect_text "$name: the new clock" "$dir/out" "Clock:      the internal RC oscillator at 8 MHz"
        expect_text "$name: calibration" "$dir/out" "(the RC oscillator at 1, 2, 4 and 8 MHz)"
        on_part run "$name: lock 3" 0 "$cli" "$sim" lock 3 --yes
        on_part run "$name: info in lock mode 3" 0 "$cli" "$sim" info
        expect_text "$name: lock mode 3" "$dir/out" "Lock mode:  3 (programming and reading disabled)"
        on_part run "$name: erase unlocks" 0 "$cli" "$sim" erase
        expect_text "$name: unlocked" "$dir/err" "(the lock bits are cleared)"
        ;;
    esac
    ;;
keep_eeprom)
    # write --keep-eeprom: a serial number in the EEPROM survives a new program, by EESAVE on
    # an ATmega (set for the erase, given back after) and by a saved copy on a byte-mode part.
    printf 'SN-000123' > "$dir/sn.bin"
    head -c 3000 /dev/urandom > "$dir/prog.bin"
    m16() { TARVIK_SIM_CHIP=part=atmega16 "$@"; }
    m16 run "serial number" 0 "$cli" "$sim" eeprom write "$dir/sn.bin"
    m16 run "write --keep-eeprom (EESAVE)" 0 "$cli" "$sim" write --keep-eeprom "$dir/prog.bin"
    expect_text "EESAVE" "$dir/err" "The EEPROM was kept by EESAVE."
    m16 run "the serial number is there" 0 "$cli" "$sim" eeprom verify "$dir/sn.bin"
    m16 run "the flash is the program" 0 "$cli" "$sim" verify "$dir/prog.bin"
    m16 run "EESAVE given back" 0 "$cli" "$sim" fuse read
    expect_text "high fuse as before" "$dir/out" "low 0xE1, high 0x99"
    m16 run "write without --keep-eeprom" 0 "$cli" "$sim" write "$dir/prog.bin"
    m16 run "the EEPROM is erased" 1 "$cli" "$sim" eeprom verify "$dir/sn.bin"
    # A byte-mode part: the EEPROM read first, written back after the flash, verified.
    state2="$dir/at.hex"
    run "serial number, AT90S8535" 0 "$cli" --simulate="$state2" eeprom write "$dir/sn.bin"
    fast run "write --keep-eeprom (saved)" 0 "$cli" --simulate="$state2" write --keep-eeprom "$dir/prog.bin"
    expect_text "written back" "$dir/err" "The EEPROM was kept: 9 bytes written back and verified."
    run "the serial number is there, AT90S8535" 0 "$cli" --simulate="$state2" eeprom verify "$dir/sn.bin"
    [ -e "$state2.eeprom.hex" ] && fail "the kept EEPROM outlived its write-back"
    # SIGINT between the save and the write-back: the status of the signal, the file named,
    # and the file holds the EEPROM as it was.
    signalled err Erasing INT env --default-signal=INT "$cli" --simulate="$state2" write --keep-eeprom \
        "$dir/prog.bin"
    [ "$status" = 130 ] || fail "SIGINT during write --keep-eeprom: exit status $status, expected 130"
    expect_text "kept file named" "$dir/err" "the EEPROM as it was before the erase is saved in $state2.eeprom.hex; 'tarvik-cli eeprom write $state2.eeprom.hex' writes it back."
    run "the EEPROM was erased by the stopped write" 1 "$cli" --simulate="$state2" eeprom verify "$dir/sn.bin"
    run "the kept file puts it back" 0 "$cli" --simulate="$state2" eeprom write "$state2.eeprom.hex"
    run "the serial number is back" 0 "$cli" --simulate="$state2" eeprom verify "$dir/sn.bin"
    # A failure between (writes slower than the wait allows): the same file, the same words.
    TARVIK_SIM_CHIP=flash-write-us=20000 run "a failed write --keep-eeprom" 1 "$cli" \
        --simulate="$state2" write --keep-eeprom "$dir/prog.bin"
    expect_text "kept file named on failure" "$dir/err" "saved in $state2.eeprom.hex"
    # Lock mode 3 hides the EEPROM: nothing is erased.
    run "lock 3" 0 "$cli" --simulate="$state2" lock 3 --yes
    run "write --keep-eeprom in lock mode 3" 1 "$cli" --simulate="$state2" write --keep-eeprom "$dir/prog.bin"
    expect_text "locked" "$dir/err" "lock mode 3"
    run "nothing erased" 0 "$cli" --simulate="$state2" info
    expect_text "still locked" "$dir/out" "Lock mode:  3"
    run "--keep-eeprom with --no-erase" 2 "$cli" "$sim" write --keep-eeprom --no-erase "$dir/prog.bin"
    ;;
fuse_guard)
    # Fuses that would lock the chip out are written only with --yes, and say what the chip
    # will no longer do; SPIEN is never written; a noisy cable stops the write before it.
    m8() { TARVIK_SIM_CHIP=part=atmega8 "$@"; }
    m16() { TARVIK_SIM_CHIP=part=atmega16 "$@"; }
    m8 run "RSTDISBL without --yes" 2 "$cli" "$sim" fuse high 0x59
    expect_text "RSTDISBL shown" "$dir/err" "RSTDISBL: unprogrammed (reset pin enabled) -> programmed"
    expect_text "RSTDISBL refused" "$dir/err" "0x59 programs RSTDISBL: the reset pin becomes an I/O pin, and the chip will no longer enter serial programming"
    m8 run "RSTDISBL by name without --yes" 2 "$cli" "$sim" fuse rstdisbl on
    expect_text "RSTDISBL by name" "$dir/err" "Nothing was written; --yes writes it all the same."
    m8 run "nothing was written" 0 "$cli" "$sim" fuse read
    expect_text "high fuse unchanged" "$dir/out" "high 0xD9"
    m8 run "an external crystal without --yes" 2 "$cli" "$sim" fuse low 0xEF
    expect_text "clock refused" "$dir/err" "0xEF selects an external crystal or ceramic resonator instead of the internal RC oscillator at 1 MHz: on a board without it the chip will no longer run"
    m8 run "an external clock without --yes" 2 "$cli" "$sim" fuse low 0xE0
    expect_text "external clock" "$dir/err" "0xE0 selects an external clock on XTAL1"
    m8 run "SPIEN" 2 "$cli" "$sim" --yes fuse high 0xF9
    expect_text "SPIEN refused" "$dir/err" "0xF9 changes SPIEN, which the serial interface cannot change: the chip would keep its old bit and the read-back would fail."
    m8 run "SPIEN by name" 2 "$cli" "$sim" fuse spien off
    expect_text "SPIEN by name" "$dir/err" "changes SPIEN"
    m8 run "a harmless fuse" 0 "$cli" "$sim" fuse eesave on
    expect_text "EESAVE" "$dir/err" "EESAVE: unprogrammed (EEPROM erased by Chip Erase) -> programmed (EEPROM kept through Chip Erase)"
    # A noisy MISO: the three reads of the fuses disagree and nothing is written.
    TARVIK_SIM_CHIP=part=atmega16,miso=noisy run "noisy MISO" 1 "$cli" \
        --simulate="$dir/noisy.hex" --part m16 --force fuse low 0xE4
    expect_text "noisy" "$dir/err" "The fuses read differently three times"
    expect_text "noisy" "$dir/err" "Nothing was written"
    m16 run "nothing written through the noise" 0 "$cli" --simulate="$dir/noisy.hex" fuse read
    expect_text "noisy: unchanged" "$dir/out" "low 0xE1, high 0x99"
    # With --yes the chip is made unreachable; probe then names the fuse as the likely cause.
    m8 run "RSTDISBL with --yes" 0 "$cli" "$sim" --yes fuse high 0x59
    expect_text "written" "$dir/err" "Written and read back. From its next reset the ATmega8 will no longer answer"
    m8 run "the chip no longer answers" 3 "$cli" "$sim" info
    m8 run "probe" 3 "$cli" "$sim" probe
    expect_text "probe names RSTDISBL" "$dir/out" "The likely cause: the high fuse byte of the ATmega8 was set to 0x59: 0x59 programs RSTDISBL"
    m16 run "an external crystal with --yes" 0 "$cli" --simulate="$dir/m16.hex" --yes fuse low 0xEF
    m16 run "no answer without the crystal" 3 "$cli" --simulate="$dir/m16.hex" probe
    expect_text "probe names the clock" "$dir/out" "The likely cause: the low fuse byte of the ATmega16 was set to 0xEF: 0xEF selects an external crystal"
    # The crystal fitted: the chip answers, and the note is gone.
    TARVIK_SIM_CHIP=part=atmega16,clock=crystal run "with the crystal" 0 "$cli" \
        --simulate="$dir/m16.hex" info
    expect_text "crystal" "$dir/out" "Clock:      an external crystal or ceramic resonator"
    [ -e "$dir/m16.hex.fuses" ] && fail "the note outlived a chip that answers"
    m16 run "byte-mode part" 2 env TARVIK_SIM_CHIP=part=at90s4433 "$cli" --simulate="$dir/4433.hex" fuse high 0x00
    expect_text "no high byte" "$dir/err" "The AT90S4433 has no low and high fuse bytes"
    ;;
jig)
    # A socket filled and emptied five times: five chips written, each with its number and
    # its log line, and the loop ended by the signal once the fifth is out. A chip stays in
    # for seconds, far longer than its write even on a busy machine.
    sn="$dir/sn.txt"
    log="$dir/chips.jsonl"
    five=in:4,out:0.6,in:4,out:0.6,in:4,out:0.6,in:4,out:0.6,in:4,out:600
    signalled err "Chips: 5 good, 0 failed." TERM \
        env TARVIK_SIM_CHIP=flash-write-us=100,eeprom-write-us=100,socket=$five \
        "$cli" "$sim" --loop write "$blink" --serial 0x1F0:2 --serial-file "$sn" --log "$log"
    [ "$status" = 143 ] || fail "jig: exit status $status after SIGTERM, expected 143"
    [ "$(grep -c '^OK: remove the board$' "$dir/err")" = 5 ] || fail "jig: not five boards OK"
    [ "$(grep -c '"result":"ok"' "$log")" = 5 ] || fail "jig: not five good lines in the log"
    [ "$(wc -l < "$log")" = 5 ] || fail "jig: the log holds $(wc -l < "$log") lines, not 5"
    if command -v python3 > /dev/null; then
        python3 -c 'import json, sys; [json.loads(line) for line in open(sys.argv[1])]' "$log" ||
            fail "jig: a log line is not JSON"
    fi
    for n in 1 2 3 4 5; do
        grep -q "\"serial\":$n," "$log" || fail "jig: no chip with serial number $n in the log"
    done
    [ "$(cat "$sn")" = 6 ] || fail "jig: the counter holds $(cat "$sn"), not 6"
    expect_text "jig: stopped" "$dir/err" "Terminated: stopped before the next instruction"
    # A chip taken out while it is written fails, uses no number, and the loop goes on to
    # the next one. Each span is seconds longer than what happens in it, so that a busy
    # machine cannot finish the first write in time or miss the second chip.
    rm -f "$log"
    signalled err "Chips: 1 good, 1 failed." TERM \
        env TARVIK_SIM_CHIP=flash-write-us=20000,socket=in:1,out:0.6,in:10,out:600 \
        "$cli" "$sim" --byte-delay 3 --loop write "$blink" --serial 0x1F0:2 --serial-file "$sn" --log "$log"
    [ "$status" = 143 ] || fail "jig, chip pulled: exit status $status, expected 143"
    expect_text "jig: failed chip" "$dir/err" "FAILED: "
    [ "$(cat "$sn")" = 7 ] || fail "jig, chip pulled: the counter holds $(cat "$sn"), not 7"
    grep -q '"result":"failed"' "$log" || fail "jig: the pulled chip has no failed line"
    # An empty socket: waited on until the signal, nothing written.
    signalled err "Waiting for a chip on LPT1" TERM env TARVIK_SIM_CHIP=socket=empty "$cli" "$sim" --loop write "$blink"
    [ "$status" = 143 ] || fail "jig, empty socket: exit status $status, expected 143"
    expect_text "jig: empty count" "$dir/err" "Chips: 0 good, 0 failed."
    run "loop with read" 2 "$cli" "$sim" --loop read "$dir/x.hex"
    expect_text "loop with write only" "$dir/err" "--loop goes with write only"
    ;;
stations)
    # Three simulated ports, each its own chip: one write on all three at once.
    sn="$dir/sn.txt"
    log="$dir/chips.jsonl"
    export TARVIK_SIM_PORTS=1,2,3
    run "write on three ports" 0 env TARVIK_SIM_CHIP=flash-write-us=100,eeprom-write-us=100 \
        "$cli" "$sim" --port 1,2,3 write "$blink" --serial 0x1F0:2 --serial-file "$sn" --log "$log"
    for n in 1 2 3; do
        expect_text "LPT$n verified" "$dir/err" "LPT$n: Wrote 148 bytes from $blink (Intel HEX), skipped 2 (0xFF), verified 150"
        expect_text "LPT$n done" "$dir/err" "LPT$n: done (status 0)"
        grep -q "\"port\":\"LPT$n\".*\"result\":\"ok\"" "$log" || fail "no good log line for LPT$n"
    done
    # Each port's chip is its own state, and holds the flash written; no number twice.
    for n in 1 2 3; do
        run "verify LPT$n" 0 "$cli" "$sim" --port $n verify "$blink"
    done
    [ -f "$dir/chip-lpt2.hex" ] && [ -f "$dir/chip-lpt3.hex" ] || fail "no state of its own for LPT2 and LPT3"
    [ "$(grep -o '"serial":[0-9]*' "$log" | sort -u | wc -l)" = 3 ] || fail "three ports: serial numbers not all different"
    [ "$(cat "$sn")" = 4 ] || fail "three ports: the counter holds $(cat "$sn"), not 4"
    # No chip on LPT2: that port fails, the other two are written as ever.
    rm -f "$log"
    run "LPT2 empty" 3 env TARVIK_SIM_CHIP=flash-write-us=100,eeprom-write-us=100 TARVIK_SIM_CHIP_LPT2=socket=empty \
        "$cli" "$sim" --port 1,2,3 write "$blink" --serial 0x1F0:2 --serial-file "$sn" --log "$log"
    expect_text "LPT2 no chip" "$dir/err" "LPT2: tarvik-cli: No chip answers on"
    expect_text "LPT2 failed" "$dir/err" "LPT2: failed (status 3)"
    expect_text "LPT1 done" "$dir/err" "LPT1: done (status 0)"
    expect_text "LPT3 done" "$dir/err" "LPT3: done (status 0)"
    [ "$(grep -c '"result":"ok"' "$log")" = 2 ] || fail "LPT2 empty: not two good chips in the log"
    grep -q '"port":"LPT2".*"result":"failed"' "$log" || fail "LPT2 empty: no failed line for LPT2"
    # LPT2's number went back: the two good chips had two of 4, 5 and 6, and the next chip
    # gets the third.
    good=$(grep -o '"serial":[0-9][0-9]*' "$log" | cut -d: -f2 | sort -u | tr '\n' ' ')
    case "$good" in
    "4 5 ") back=6 ;;
    "4 6 ") back=5 ;;
    "5 6 ") back=4 ;;
    *) fail "LPT2 empty: the good chips' numbers are $good" ;;
    esac
    run "next after LPT2 empty" 0 env TARVIK_SIM_CHIP=flash-write-us=100,eeprom-write-us=100 \
        "$cli" "$sim" write "$blink" --serial 0x1F0:2 --serial-file "$sn"
    expect_text "LPT2's number again" "$dir/err" "Serial number $back in the EEPROM"
    # A jig on three ports, none on LPT2: two boards each on LPT1 and LPT3 (LPT3's second
    # two seconds after LPT1's), then a stop signal passed on to every port's run.
    rm -f "$log"
    signalled err "LPT3: Chips: 2 good, 0 failed." TERM \
        env TARVIK_SIM_CHIP=flash-write-us=100,eeprom-write-us=100,socket=in:4,out:0.5,in:4,out:600 \
        TARVIK_SIM_CHIP_LPT3=flash-write-us=100,eeprom-write-us=100,socket=in:4,out:2.5,in:4,out:600 \
        TARVIK_SIM_CHIP_LPT2=socket=empty "$cli" "$sim" --port 1,2,3 --loop write "$blink" --log "$log"
    [ "$status" = 143 ] || fail "jig on three ports: exit status $status, expected 143"
    expect_text "LPT1 two boards" "$dir/err" "LPT1: Chips: 2 good, 0 failed."
    expect_text "LPT2 waited" "$dir/err" "LPT2: Chips: 0 good, 0 failed."
    for n in 1 2 3; do
        expect_text "LPT$n stopped" "$dir/err" "LPT$n: stopped (status 143)"
    done
    [ "$(grep -c '"result":"ok"' "$log")" = 4 ] || fail "jig on three ports: not four good chips in the log"
    # Without the variable the simulated PC has LPT1 alone, as always.
    unset TARVIK_SIM_PORTS
    run "LPT2 absent" 3 "$cli" "$sim" --port 2 info
    run "several ports with read" 2 "$cli" "$sim" --port 1,2 read "$dir/x.hex"
    expect_text "several ports, write only" "$dir/err" "several ports go with write only"
    run "a port twice" 2 "$cli" "$sim" --port 1,1 write "$blink"
    expect_text "a port twice" "$dir/err" "--port names LPT1 twice"
    ;;
*)
    echo "unknown group $group"
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] && echo "$group: all checks passed"
exit "$failures"
