#!/bin/sh
# tarvik-cli on avrdude's command line, through the built program on the simulated PC: the
# example Makefile built with avr-gcc and programmed, each -U form against the chip, and a
# session of several operations. One group of checks per run, as in cli_test.sh.
#
#   avrdude_test.sh GROUP TARVIK_CLI MAKE_TEST_ELF SOURCE_DIR
set -u
group="$1"
cli=$(cd "$(dirname "$2")" && pwd)/$(basename "$2") # make runs it from the project
make_elf="$3"
source_dir="$4"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
state="$dir/chip.hex"
export XDG_CONFIG_HOME="$dir/config" # no adapters file of the user's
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
no_text() { # description, file, text
    grep -qF -- "$3" "$2" && fail "$1: '$3' in $(cat "$2")"
}
same_bytes() { # description, file, file
    cmp -s "$2" "$3" || fail "$1: $2 and $3 differ"
}
# The first values of a memory, as -U memory:r:-:h prints them: memory, how many.
first_values() {
    "$cli" "$sim" -p 8535 -qq -U "$1:r:-:h" | tr ',' '\n' | head -n "$2" | tr '\n' ' '
}
fast() {
    TARVIK_SIM_CHIP=flash-write-us=100,eeprom-write-us=100 "$@"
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

case "$group" in
makefile)
    # The example Makefile, as a project would use it, with AVRDUDE pointed at tarvik-cli.
    for tool in avr-gcc avr-objcopy avr-size make; do
        command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed (gcc-avr, binutils-avr, avr-libc)"; exit 77; }
    done
    cp -r "$source_dir/docs/examples" "$dir/project"
    run "make program" 0 make -C "$dir/project" program AVRDUDE="$cli $sim"
    expect_text "the avrdude line" "$dir/out" "-p at90s8535 -P /dev/parport0 -c tarvik -U flash:w:main.hex -U eeprom:w:main.eep"
    expect_text "one erase" "$dir/err" "Erased the chip."
    expect_text "the eeprom data" "$dir/err" "eeprom: wrote 9 bytes from main.eep (Intel HEX)"
    run "the chip holds the image" 0 "$cli" "$sim" verify "$dir/project/main.hex"
    # The Makefile's cable as the avrdude line names it: an STK200 dongle.
    run "make program with -c stk200" 0 env TARVIK_SIM_CHIP=adapter=stk200 make -C "$dir/project" \
        program AVRDUDE="$cli --simulate=$dir/stk200.hex" AVRDUDE_PROGRAMMER=stk200
    run "the STK200's chip holds the image" 0 "$cli" --simulate="$dir/stk200.hex" verify "$dir/project/main.hex"
    run "the chip holds the eeprom data" 0 "$cli" "$sim" eeprom verify "$dir/project/main.eep"
    # The linker's order of the two: the board's name, then blink_loops.
    [ "$(first_values eeprom 9)" = "0x74 0x61 0x72 0x76 0x69 0x6b 0x00 0x00 0x04 " ] ||
        fail "eeprom: the board's name and blink_loops, not '$(first_values eeprom 9)'"
    # A program without EEPROM data: its .eep holds no data record, and the run succeeds
    # with the EEPROM left as the erase left it.
    make -C "$dir/project" clean > /dev/null
    run "make program without eeprom data" 0 make -C "$dir/project" program \
        AVRDUDE="$cli $sim" EXTRA_CFLAGS=-DNO_EEPROM_DATA
    [ "$(grep -c '^:' "$dir/project/main.eep")" = 1 ] || fail "the .eep holds data: $(cat "$dir/project/main.eep")"
    expect_text "empty .eep said" "$dir/err" "eeprom: main.eep holds no EEPROM data: nothing written."
    run "the chip holds the second image" 0 "$cli" "$sim" verify "$dir/project/main.hex"
    [ "$(first_values eeprom 3)" = "0xff 0xff 0xff " ] || fail "eeprom after the empty .eep: $(first_values eeprom 3)"
    ;;
operations)
    # Each memory, operation and format against the chip. Files first.
    fast run "flash:w:i" 0 "$cli" "$sim" -p 8535 -U "flash:w:$blink:i"
    expect_text "flash write said" "$dir/err" "flash: wrote 148 bytes from $blink (Intel HEX), skipped 2 (0xFF), verified 150."
    run "flash:v:a" 0 "$cli" "$sim" -p 8535 -U "flash:v:$blink:a"
    run "flash:v bare" 0 "$cli" "$sim" -p 8535 -U "flash:v:$blink"
    for f in i:hex s:srec r:bin; do
        letter=${f%%:*}
        ext=${f#*:}
        run "flash:r:$letter" 0 "$cli" "$sim" -p 8535 -U "flash:r:$dir/f.$ext:$letter"
        run "read by tarvik-cli as .$ext" 0 "$cli" "$sim" read "$dir/t.$ext"
        same_bytes "flash:r:$letter is tarvik-cli's .$ext" "$dir/t.$ext" "$dir/f.$ext"
        run "flash:r:- :$letter" 0 "$cli" "$sim" -p 8535 -U "flash:r:-:$letter"
        same_bytes "flash:r:-:$letter on stdout" "$dir/f.$ext" "$dir/out"
    done
    # No format on a read: raw binary.
    run "flash:r without format" 0 "$cli" "$sim" -p 8535 -U "flash:r:$dir/f.noformat"
    same_bytes "raw by default" "$dir/f.bin" "$dir/f.noformat"
    # The values as text: blink starts 10 C0.
    for case in "h:0x10,0xc0," "d:16,192," "o:020,0300," "b:0b00010000,0b11000000,"; do
        letter=${case%%:*}
        run "flash:r:$letter" 0 "$cli" "$sim" -p 8535 -U "flash:r:$dir/v.txt:$letter"
        expect_text "flash:r:$letter" "$dir/v.txt" "${case#*:}"
        [ "$(tr ',' '\n' < "$dir/v.txt" | wc -l)" = 150 ] || fail "flash:r:$letter: not 150 values"
    done
    # Immediate values in every notation; the EEPROM's values read back in decimal.
    run "eeprom:w:m" 0 "$cli" "$sim" -p 8535 -U "eeprom:w:0x11,22 033,0b100:m"
    run "eeprom:r:d" 0 "$cli" "$sim" -p 8535 -U "eeprom:r:-:d"
    expect_text "eeprom:r:-:d" "$dir/out" "17,22,27,4,255,"
    run "eeprom:v:m" 0 "$cli" "$sim" -p 8535 -U "eeprom:v:17,22,27,4:m"
    run "eeprom:v:m mismatch" 1 "$cli" "$sim" -p 8535 -U "eeprom:v:17,22,28:m"
    expect_text "eeprom mismatch" "$dir/err" "Verify failed at EEPROM byte 0x0002: the file has 0x1C, the chip reads 0x1B."
    run "a value out of range" 2 "$cli" "$sim" -p 8535 -U "eeprom:w:256:m"
    expect_text "256" "$dir/err" "'256' is no byte value"
    head -c 512 /dev/urandom > "$dir/ee.bin"
    fast run "eeprom:w:r" 0 "$cli" "$sim" -p 8535 -U "eeprom:w:$dir/ee.bin:r"
    run "eeprom:r:r" 0 "$cli" "$sim" -p 8535 -U "eeprom:r:$dir/ee-back.bin:r"
    same_bytes "eeprom raw round trip" "$dir/ee.bin" "$dir/ee-back.bin"
    run "eeprom:v:r" 0 "$cli" "$sim" -p 8535 -U "eeprom:v:$dir/ee.bin:r"
    # ELF: the flash from its program, the EEPROM from its .eeprom section.
    head -c 300 /dev/urandom > "$dir/code.bin"
    head -c 64 /dev/urandom > "$dir/data.bin"
    "$make_elf" "$dir/p.elf" "$dir/code.bin" "$dir/data.bin"
    fast run "flash:w:e and eeprom:w:e" 0 "$cli" "$sim" -p 8535 -U "flash:w:$dir/p.elf:e" -U "eeprom:w:$dir/p.elf:e"
    run "the elf's flash" 0 "$cli" "$sim" --format binary verify "$dir/code.bin"
    run "the elf's eeprom" 0 "$cli" "$sim" --format binary eeprom verify "$dir/data.bin"
    # Intel HEX from the standard input.
    "$cli" "$sim" read "$dir/b.hex" 2> /dev/null
    run "flash:w:-:i" 0 sh -c '"$0" "$1" -p 8535 -U flash:w:-:i < "$2"' "$cli" "$sim" "$blink"
    expect_text "stdin named" "$dir/err" "from standard input (Intel HEX)"
    run "blink from stdin" 0 "$cli" "$sim" verify "$blink"
    # The one-byte memories.
    run "signature:r:h" 0 "$cli" "$sim" -p 8535 -U signature:r:-:h
    expect_text "signature" "$dir/out" "0x1e,0x93,0x03"
    run "signature:v:m" 0 "$cli" "$sim" -p 8535 -U signature:v:0x1E,0x93,0x03:m
    run "signature:w" 2 "$cli" "$sim" -p 8535 -U signature:w:0:m
    expect_text "read-only" "$dir/err" "the signature is read-only"
    run "fuse:r" 0 "$cli" "$sim" -p 8535 -U fuse:r:-:h
    expect_text "FSTRT unprogrammed" "$dir/out" "0xdf"
    run "fuse:w:m" 0 "$cli" "$sim" -p 8535 -U fuse:w:0xDE:m -U fuse:r:-:b
    expect_text "FSTRT programmed" "$dir/out" "0b11011110"
    run "info after fuse:w" 0 "$cli" "$sim" info
    expect_text "info's FSTRT" "$dir/out" "FSTRT fuse: programmed"
    run "lock:r" 0 "$cli" "$sim" -p 8535 -U lock:r:-:h
    expect_text "no lock" "$dir/out" "0xff"
    run "lock:w mode 2" 0 "$cli" "$sim" -p 8535 -U lock:w:0xFD:m -U lock:r:-:h
    expect_text "lock mode 2 read back" "$dir/out" "0xfd"
    run "lock:w back to 1" 1 "$cli" "$sim" -p 8535 -U lock:w:0xFF:m
    expect_text "only an erase" "$dir/err" "The chip is in lock mode 2: it refuses programming."
    run "-e then lock:w 0xFF" 0 "$cli" "$sim" -p 8535 -e -U lock:w:0xFF:m -U lock:v:0xFF:m
    run "lock:w LB2 alone" 2 "$cli" "$sim" -p 8535 -U lock:w:0xFB:m
    for memory in hfuse lfuse efuse calibration; do
        run "$memory on the AT90S8535" 2 "$cli" "$sim" -p 8535 -U "$memory:r:-:h"
        expect_text "$memory refused" "$dir/err" "the AT90S8535 has no"
    done
    # A part with a low and a high fuse byte names them; each write is judged as the fuse
    # command judges it, and what it refuses leaves the chip as it was.
    m16sim="--simulate=$dir/m16.hex"
    m16run() { # description, expected status, then the -U arguments
        what="$1"
        expected="$2"
        shift 2
        run "$what" "$expected" env TARVIK_SIM_CHIP=part=atmega16 "$cli" "$m16sim" -p m16 "$@"
    }
    m16run "lfuse and hfuse:r" 0 -U lfuse:r:-:h -U hfuse:r:-:h
    [ "$(tr -d '\n' < "$dir/out")" = "0xe10x99" ] || fail "ATmega16 fuses: '$(cat "$dir/out")'"
    m16run "lfuse:w the 8 MHz RC" 0 -U lfuse:w:0xE4:m -U lfuse:v:0xE4:m
    m16run "hfuse:w EESAVE" 0 -U hfuse:w:0x91:m -U hfuse:r:-:h
    expect_text "EESAVE read back" "$dir/out" "0x91"
    cp "$dir/m16.hex.state" "$dir/m16-before.state"
    for case in "hfuse:w:0xB9:m|changes SPIEN" \
        "lfuse:w:0xEF:m|selects an external crystal" \
        "fuse:r:-:h|has two fuse bytes: -U lfuse:... and -U hfuse:..." \
        "efuse:r:-:h|the ATmega16 has no efuse"; do
        m16run "ATmega16 -U ${case%%|*}" 2 -U "${case%%|*}"
        expect_text "ATmega16 -U ${case%%|*}" "$dir/err" "${case#*|}"
    done
    same_bytes "refused fuse writes leave the ATmega16" "$dir/m16-before.state" "$dir/m16.hex.state"
    run "RSTDISBL on the ATmega8" 2 env TARVIK_SIM_CHIP=part=atmega8 "$cli" \
        --simulate="$dir/m8.hex" -p m8 -U hfuse:w:0x59:m
    expect_text "RSTDISBL refused" "$dir/err" "'tarvik-cli fuse high VALUE --yes' writes it"
    # A part with a calibration byte.
    run "calibration:r on the ATtiny12" 0 env TARVIK_SIM_CHIP=part=attiny12 "$cli" \
        --simulate="$dir/t12.hex" -p t12 -U calibration:r:-:h
    grep -qE '^0x[0-9a-f]{2}$' "$dir/out" || fail "calibration: '$(cat "$dir/out")'"
    # A page-mode part: a full random image of the ATmega16's flash written a page at a time,
    # verified, and read back whole.
    head -c 16384 /dev/urandom > "$dir/m16.bin"
    run "flash:w:r on the ATmega16" 0 env TARVIK_SIM_CHIP=part=atmega16 "$cli" \
        --simulate="$dir/m16.hex" -p m16 -v -U "flash:w:$dir/m16.bin:r"
    expect_text "ATmega16 verified" "$dir/err" "verified 16384."
    expect_text "ATmega16 by pages" "$dir/err" "Polling: 128 writes read back"
    run "flash:r:r on the ATmega16" 0 env TARVIK_SIM_CHIP=part=atmega16 "$cli" \
        --simulate="$dir/m16.hex" -p m16 -U "flash:r:$dir/m16-back.bin:r"
    same_bytes "ATmega16 round trip" "$dir/m16.bin" "$dir/m16-back.bin"
    # Forms refused before the chip is touched, each with its reason.
    cp "$state" "$dir/before.hex"
    for case in "flash:x:f.hex|the operation is r (read), w (write) or v (verify)" \
        "flash:w:f.hex:z|the format 'z' is none of" \
        "flash:r:f.hex:e|format e is for reading a file" \
        "flash:w:f.hex:h|format h is for the values a read writes" \
        "flash:w:|no file name" \
        "flash:w:$dir/missing.hex|missing.hex: No such file or directory"; do
        run "-U ${case%%|*}" 2 "$cli" "$sim" -p 8535 -U "${case%%|*}"
        expect_text "-U ${case%%|*}" "$dir/err" "${case#*|}"
    done
    same_bytes "refused forms leave the chip" "$dir/before.hex" "$state"
    ;;
options)
    # avrdude's other options.
    run "-p ?" 0 "$cli" -p "?"
    expect_text "-p ? lists" "$dir/out" "AT90S8535  1E 93 03"
    run "-c ?" 0 "$cli" -c "?"
    expect_text "-c ? lists" "$dir/out" "* tarvik"
    expect_text "-c ? lists" "$dir/out" "stk200"
    run "-p m128" 2 "$cli" "$sim" -p m128 -U flash:r:-:i
    expect_text "-p m128" "$dir/err" "-p m128: not a part Tarvik knows; -p ? lists the parts and their ids"
    run "-c unknown" 2 "$cli" "$sim" -p 8535 -c nosuchcable -U flash:r:-:i
    expect_text "-c refused" "$dir/err" "there is no adapter called 'nosuchcable'"
    expect_text "-c refused" "$dir/err" "Try 'tarvik-cli -c ?'."
    # -c names a cable of the table: the chip answers on the cable it is wired with.
    run "-c stk200 on an STK200 dongle" 0 env TARVIK_SIM_CHIP=adapter=stk200 "$cli" "$sim" \
        -p 8535 -c stk200 -U signature:r:-:h
    expect_text "-c stk200" "$dir/out" "0x1e,0x93,0x03"
    run "-c tarvik on an STK200 dongle" 3 env TARVIK_SIM_CHIP=adapter=stk200 "$cli" "$sim" \
        -p 8535 -c tarvik -U signature:r:-:h
    # -C: the user's own rows, from the file named.
    printf 'mine = reset=9,sck=6,mosi=7,miso=10,buff=4,5\n' > "$dir/mine.conf"
    run "-C with its own row" 0 env TARVIK_SIM_CHIP=adapter=stk200 "$cli" "$sim" -p 8535 \
        -C "$dir/mine.conf" -c mine -U signature:r:-:h
    run "-C's rows are not the default file's" 2 "$cli" "$sim" -p 8535 -c mine -U signature:r:-:h
    run "-x" 2 "$cli" "$sim" -p 8535 -x devcode=1 -U flash:r:-:i
    expect_text "-x said" "$dir/err" "-x is not supported"
    run "-P lpt1" 0 "$cli" "$sim" -p 8535 -P lpt1 -U signature:r:-:h
    run "-P /dev/parport5" 2 "$cli" "$sim" -p 8535 -P /dev/parport5 -U signature:r:-:h
    run "-P lpt2 on the simulated PC" 3 "$cli" "$sim" -p 8535 -P lpt2 -U signature:r:-:h
    run "a word of its own" 2 "$cli" "$sim" -p 8535 -U signature:r:-:h extra
    expect_text "a word" "$dir/err" "unexpected argument 'extra'"
    run "-U without its value" 2 "$cli" "$sim" -p 8535 -U
    expect_text "-U needs a value" "$dir/err" "-U needs a value"
    run "nothing to do" 2 "$cli" "$sim" -p 8535
    # The bit clock: -B's half period (or a frequency), -i's delay added.
    for case in "-B 10|10 us" "-B 125kHz|4 us" "-B 0.5|1 us" "-B 2 -i 3|5 us"; do
        # shellcheck disable=SC2086
        run "${case%%|*}" 0 "$cli" "$sim" -p 8535 -v ${case%%|*} -U signature:r:-:h
        expect_text "${case%%|*}" "$dir/err" "bit clock half period ${case#*|}"
    done
    run "-B nonsense" 2 "$cli" "$sim" -p 8535 -B fast -U signature:r:-:h
    # -q: the summaries without the progress; -qq: nothing on stderr.
    run "-q" 0 "$cli" "$sim" -p 8535 -q -U signature:r:-:h
    expect_text "-q summary" "$dir/err" "signature: read 3 bytes"
    no_text "-q progress" "$dir/err" "Reading"
    run "-qq" 0 "$cli" "$sim" -p 8535 -qq -U flash:r:-:i
    [ -s "$dir/err" ] && fail "-qq printed: $(cat "$dir/err")"
    # -l: what goes to stderr goes into the log.
    run "-l" 0 "$cli" "$sim" -p 8535 -l "$dir/log" -U signature:r:-:h
    [ -s "$dir/err" ] && fail "-l left on stderr: $(cat "$dir/err")"
    expect_text "-l log" "$dir/log" "signature: read 3 bytes"
    run "-l into a missing folder" 2 "$cli" "$sim" -p 8535 -l "$dir/no/log" -U signature:r:-:h
    # -E reset keeps the chip in reset after the session; the default lets it run.
    run "-E reset" 0 "$cli" "$sim" --trace-lines "$dir/held.vcd" -p 8535 -E reset -U signature:r:-:h
    [ "$(last_level "$dir/held.vcd" RESET)" = 0 ] || fail "-E reset: RESET ends high"
    run "-E noreset" 0 "$cli" "$sim" --trace-lines "$dir/run.vcd" -p 8535 -E noreset,vcc -U signature:r:-:h
    [ "$(last_level "$dir/run.vcd" RESET)" = 1 ] || fail "-E noreset: RESET ends low"
    run "-E nonsense" 2 "$cli" "$sim" -p 8535 -E sometimes -U signature:r:-:h
    # -C: the adapters file must be there.
    run "-C missing" 2 "$cli" "$sim" -p 8535 -C "$dir/none.conf" -U signature:r:-:h
    # -F: a chip whose signature is not the part's.
    run "another part's signature" 1 env TARVIK_SIM_CHIP=signature=1E9301 "$cli" "$sim" -p 8535 -U signature:r:-:h
    run "-F" 0 env TARVIK_SIM_CHIP=signature=1E9301 "$cli" "$sim" -p 8535 -F -U signature:r:-:h
    ;;
session)
    # -n: every write skipped, every read done; the chip's state files byte-identical.
    fast run "blink first" 0 "$cli" "$sim" -p 8535 -U "flash:w:$blink"
    cp "$state" "$dir/before.hex"
    cp "$state.state" "$dir/before.state"
    printf ':0400000001020304F2\n:00000001FF\n' > "$dir/ee.hex"
    run "-n" 0 "$cli" "$sim" -p 8535 -n -e -U "eeprom:w:$dir/ee.hex" -U flash:w:"$dir/ee.hex" \
        -U "flash:r:$dir/n.hex:i" -U lock:w:0xF9:m
    expect_text "-n skips" "$dir/err" "-U eeprom:w:$dir/ee.hex: not written (-n)."
    expect_text "-n skips the erase" "$dir/err" "The erase is skipped (-n)."
    same_bytes "-n: the state" "$dir/before.hex" "$state"
    same_bytes "-n: the state's side file" "$dir/before.state" "$state.state"
    run "-n's read was done" 0 "$cli" "$sim" verify "$dir/n.hex"
    # One erase before the first operation: an EEPROM written by an earlier -U is kept by a
    # later flash write.
    fast run "eeprom then flash" 0 "$cli" "$sim" -p 8535 -U "eeprom:w:$dir/ee.hex" -U "flash:w:$blink"
    [ "$(grep -c 'Erased the chip.' "$dir/err")" = 1 ] || fail "not one erase: $(cat "$dir/err")"
    run "the eeprom kept" 0 "$cli" "$sim" eeprom verify "$dir/ee.hex"
    # Two flash writes, as avrdude does them: one erase, each written and verified in turn;
    # images in different places both end in the chip.
    printf ':02010000AA55FE\n:00000001FF\n' > "$dir/high.hex"
    fast run "two flash writes" 0 "$cli" "$sim" -p 8535 -U "flash:w:$blink" -U "flash:w:$dir/high.hex"
    [ "$(grep -c 'Erased the chip.' "$dir/err")" = 1 ] || fail "two flash writes: not one erase"
    run "the first kept" 0 "$cli" "$sim" verify "$blink"
    run "the second there" 0 "$cli" "$sim" verify "$dir/high.hex"
    # Over the same bytes, the second cannot set the bits the first cleared: its verify fails,
    # as avrdude's does.
    printf ':0200000011EEFF\n:00000001FF\n' > "$dir/over.hex"
    fast run "two flash writes over one another" 1 "$cli" "$sim" -p 8535 -U "flash:w:$blink" -U "flash:w:$dir/over.hex"
    expect_text "over said" "$dir/err" "a flash write only clears bits"
    # A byte still busy when the wait is over reads the part's busy value (0x7F on an
    # AT90S2313), which is no earlier write: no erase is advised right after the erase.
    run "a slow write on the AT90S2313" 1 env TARVIK_SIM_CHIP=part=at90s2313,flash-write-us=50000 \
        "$cli" --simulate="$dir/s2313.hex" -p 2313 -U "flash:w:$blink"
    expect_text "busy said" "$dir/err" "The flash byte at 0x0000 reads 0x7F after 0x10 was written."
    no_text "busy is no earlier write" "$dir/err" "needs an erase"
    # -D: no erase; the flash holds what it held, and the new bytes go in beside it.
    fast run "blink again" 0 "$cli" "$sim" -p 8535 -U "flash:w:$blink"
    fast run "-D" 0 "$cli" "$sim" -p 8535 -D -U "flash:w:$dir/high.hex"
    no_text "-D skips the erase" "$dir/err" "Erased"
    run "-D kept blink" 0 "$cli" "$sim" verify "$blink"
    # -e alone erases; -V leaves the verify out.
    run "-e" 0 "$cli" "$sim" -p 8535 -e
    run "blank after -e" 0 "$cli" "$sim" blank
    fast run "-V" 0 "$cli" "$sim" -p 8535 -V -U "flash:w:$blink"
    expect_text "-V" "$dir/err" "verified 0."
    # A pipe: one chip read into the standard output and written into another.
    "$cli" "$sim" -p 8535 -qq -U flash:r:-:i | fast "$cli" --simulate="$dir/other.hex" -p 8535 -U flash:w:-:i \
        > "$dir/out" 2> "$dir/err" || fail "flash:r:- | flash:w:-: exit status $?"
    run "the copy" 0 "$cli" --simulate="$dir/other.hex" verify "$blink"
    # Two -U reading the standard input: refused before the chip is touched.
    run "two from stdin" 2 sh -c '"$0" "$1" -p 8535 -U flash:w:-:i -U eeprom:w:-:i < "$2"' "$cli" "$sim" "$blink"
    expect_text "one stdin" "$dir/err" "only one -U can read the standard input"
    # A failure ends the run where it is, with tarvik-cli's status.
    run "a verify that fails stops the run" 1 "$cli" "$sim" -p 8535 -U "flash:v:$dir/high.hex" -U "flash:r:$dir/late.hex"
    [ -e "$dir/late.hex" ] && fail "an operation after a failed one was done"
    ;;
station)
    # --serial, --serial-file and --log on avrdude's command line: the number written over
    # the session's EEPROM bytes and verified with them, used up only by a chip that verified.
    counter="$dir/sn.txt"
    log="$dir/chips.jsonl"
    station() {
        fast "$cli" "$sim" -p 8535 "$@" --serial 0x1F0:2 --serial-file "$counter" --log "$log"
    }
    # The EEPROM's bytes at 0..2 and at 0x1F0, 0x1F1, as text.
    eeprom_bytes() {
        "$cli" "$sim" -p 8535 -qq -U eeprom:r:-:h | tr ',' '\n' | sed -n '1,3p;497,498p' | tr '\n' ' '
    }
    for n in 1 2 3; do
        run "station run $n" 0 station -U "flash:w:$blink:r" -U eeprom:w:0x11,0x22,0x33:m
        expect_text "summary $n" "$dir/err" "Serial number $n in the EEPROM at 0x01F0 (2 bytes, le)."
        got=$(eeprom_bytes)
        [ "$got" = "0x11 0x22 0x33 0x0$n 0x00 " ] || fail "run $n: EEPROM holds $got"
    done
    [ "$(cat "$counter")" = 4 ] || fail "counter after three runs: $(cat "$counter")"
    # A verify that fails after the writes: the number is given back, the line says none.
    run "failed run" 1 station -U "flash:w:$blink:r" -U flash:v:0x00:m
    [ "$(cat "$counter")" = 4 ] || fail "counter after a failed run: $(cat "$counter")"
    # No EEPROM -U: the number gets its own write after the flash.
    run "flash only" 0 station -U "flash:w:$blink:r"
    got=$(eeprom_bytes)
    [ "$got" = "0xff 0xff 0xff 0x04 0x00 " ] || fail "flash only: EEPROM holds $got"
    expect_text "operations counted" "$dir/err" "Done: 1 operations"
    python3 - "$log" "$blink" << 'EOF' || fail "log: not as written"
import json, sys, zlib
records = [json.loads(line) for line in open(sys.argv[1])]
crc = "%08x" % zlib.crc32(open(sys.argv[2], "rb").read())
assert [r.get("serial") for r in records] == [1, 2, 3, None, 4], records
assert [r["result"] for r in records] == ["ok", "ok", "ok", "failed", "ok"], records
assert all(r["file"] == sys.argv[2] and r["crc32"] == crc for r in records), records
assert "Serial number 2" in records[1]["message"], records[1]
EOF
    # In the flash: over the file's bytes, verified with them.
    run "flash@" 0 fast "$cli" "$sim" -p 8535 -U "flash:w:$blink:r" --serial flash@0x1F00:2:be --serial-file "$counter"
    got=$("$cli" "$sim" -p 8535 -qq -U flash:r:-:h | tr ',' '\n' | sed -n '7937,7938p' | tr '\n' ' ')
    [ "$got" = "0x00 0x05 " ] || fail "flash@: the flash holds $got"
    # Refused before anything is taken or touched, with status 2.
    while IFS='|' read -r what text args; do
        # shellcheck disable=SC2086
        run "refused: $what" 2 "$cli" "$sim" -p 8535 $args
        expect_text "refused: $what" "$dir/err" "$text"
    done << ROWS
no flash write|--serial goes with a flash write|-U eeprom:w:0x01:m --serial 0x1F0:2 --serial-file $counter
no verify|--serial needs the verify (no -V)|-V -U flash:w:$blink:r --serial 0x1F0:2 --serial-file $counter
no write|-n writes no number|-n -U flash:w:$blink:r --serial 0x1F0:2 --serial-file $counter
no counter|--serial needs --serial-file|-U flash:w:$blink:r --serial 0x1F0:2
no place|--serial-file goes with --serial|-U flash:w:$blink:r --serial-file $counter
beyond the EEPROM|do not fit the 512-byte EEPROM|-U flash:w:$blink:r --serial 0x1FF:2 --serial-file $counter
ROWS
    [ "$(cat "$counter")" = 6 ] || fail "counter after the refusals: $(cat "$counter")"
    ;;
*)
    echo "unknown group $group"
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
    echo "$group: $failures check(s) failed"
    exit 1
fi
echo "$group: all checks passed"
