#!/bin/bash
# The bash completion scripts, driven as bash drives them: COMP_WORDS and COMP_CWORD set,
# the completion function called, COMPREPLY compared (sorted) with what the user should be
# offered.
#   completion.sh COMPLETION_DIR PROGRAM...
set -u
completions=$(cd "$1" && pwd)
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# A folder to complete file names in, and a stand-in for /dev with the kernel's ports 0, 2
# and 3 (LPT4, which tarvik-transfer takes and tarvik-cli does not).
mkdir -p "$dir/work/images" "$dir/dev"
touch "$dir/work/blink.rom" "$dir/work/lines.vcd" "$dir/dev/parport0" "$dir/dev/parport2" \
    "$dir/dev/parport3" "$dir/dev/parportx" "$dir/dev/tty0"
cd "$dir/work" || exit 1

# Every program of the package has its completion, registered under the program's name.
for program in "$@"; do
    # shellcheck disable=SC1090
    source "$completions/$program" || { echo "FAIL: $completions/$program does not load"; exit 1; }
    complete -p "$program" > /dev/null 2>&1 || { echo "FAIL: no completion for $program"; exit 1; }
done
_tarvik_parport_dir="$dir/dev"
_tarvik_cli_program="${TARVIK_CLI_FOR_COMPLETION:-tarvik-cli}"

# expect "OFFERED" WORD... : the words of the command line as bash splits them ("--port=2"
# is "--port" "=" "2"), the last one being completed.
expect() {
    local offered="$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    local function
    function=$(complete -p "$1" | sed -E 's/.*-F ([^ ]+).*/\1/')
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$offered" ]]; then
        echo "FAIL: '$*|': offered '$got', expected '$offered'"
        failures=$((failures + 1))
    fi
}

# tarvik: its options, file names for the state file and the trace, and the hex file.
expect "--help --simulate --simulate= --trace-lines --version" tarvik -
expect "blink.rom images lines.vcd" tarvik ""
expect "blink.rom" tarvik --simulate bl
expect "--simulate --simulate=" tarvik --sim
expect "--trace-lines" tarvik --simulate --tr
expect "blink.rom images lines.vcd" tarvik --simulate --trace-lines ""
expect "lines.vcd" tarvik --simulate --trace-lines l
expect "blink.rom" tarvik --simulate = b
expect "blink.rom images lines.vcd" tarvik --simulate = ""
expect "--help --simulate --simulate= --trace-lines --version" tarvik --simulate -
expect "blink.rom images lines.vcd" tarvik --simulate ""

# tarvik-transfer: commands first, then the file; options anywhere before the file.
expect "receive send" tarvik-transfer ""
expect "send" tarvik-transfer se
expect "receive send" tarvik-transfer --port 2 --wait = 10 ""
expect "blink.rom images lines.vcd" tarvik-transfer send ""
expect "blink.rom" tarvik-transfer --simulate receive bl
expect "" tarvik-transfer send blink.rom ""
expect "--port --port=" tarvik-transfer send --po
expect "--trace-lines --trace-lines=" tarvik-transfer --simulate --trace
# The ports the kernel lists, as LPT numbers; the simulated PC's two.
expect "1 3 4" tarvik-transfer --port ""
expect "1 3 4" tarvik-transfer --port = ""
expect "3" tarvik-transfer send --port = 3
expect "1 2" tarvik-transfer --simulate --port ""
expect "" tarvik-transfer --wait ""
expect "lines.vcd" tarvik-transfer --simulate --trace-lines li
# After "--" everything is a word, even one that starts with a dash.
expect "blink.rom images lines.vcd" tarvik-transfer -- send ""

# tarvik-cli: the commands and their words, file names where a file goes, option values.
expect "adapters blank eeprom erase fuse info lock parts probe read verify write" tarvik-cli ""
expect "eeprom erase" tarvik-cli e
expect "blink.rom images lines.vcd" tarvik-cli write ""
expect "blink.rom" tarvik-cli --simulate --byte-delay 2 write b
expect "read verify write" tarvik-cli eeprom ""
expect "blink.rom images lines.vcd" tarvik-cli eeprom read ""
expect "2 3" tarvik-cli lock ""
expect "fstrt" tarvik-cli fuse fs
expect "boden bodlevel" tarvik-cli fuse bod
expect "rcen read rstdisbl" tarvik-cli fuse r
expect "high" tarvik-cli fuse h
expect "low" tarvik-cli fuse l
expect "off on" tarvik-cli fuse fstrt ""
expect "off on" tarvik-cli --part 4433 fuse boden ""
expect "" tarvik-cli fuse read ""
expect "at90s2313 at90s2323 at90s2333 at90s2343" tarvik-cli --part at90s23
expect "attiny12 attiny15 attiny22" tarvik-cli --part = att
expect "auto" tarvik-cli write --part au
expect "--part --part=" tarvik-cli --pa
expect "blink.rom images lines.vcd" tarvik-cli --part 2313 write ""
expect "" tarvik-cli info ""
expect "" tarvik-cli write blink.rom ""
expect "binary ihex srec" tarvik-cli read --format ""
expect "srec" tarvik-cli --format = s
expect "1 3" tarvik-cli --port ""
expect "1" tarvik-cli --simulate --port ""
expect "$dir/dev/parport0 $dir/dev/parport2" tarvik-cli --port "$dir/dev/p"
expect "$dir/dev/parport2" tarvik-cli --port = "$dir/dev/parport2"
expect "--no-erase --no-verify" tarvik-cli write --no
expect "--serial --serial-file" tarvik-cli write blink.rom --seri
expect "eeprom@ flash@" tarvik-cli write blink.rom --serial ""
expect "write" tarvik-cli --serial 0x1F0 : 2 : le --serial-file sn.txt wr
expect "lines.vcd" tarvik-cli write blink.rom --serial-file l
expect "blink.rom" tarvik-cli write --log = b
expect "lines.vcd" tarvik-cli --simulate --trace-lines l
expect "--window-timing" tarvik-cli --win
expect "blink.rom" tarvik-cli write x.elf --eeprom b
expect "blink.rom images lines.vcd" tarvik-cli -- read ""
# The adapters by name, the user's own among them; a wiring is the user's to type.
mkdir -p "$dir/config/tarvik"
printf 'stand = reset=~4,sck=3,mosi=2,miso=10\n' > "$dir/config/tarvik/adapters.conf"
export XDG_CONFIG_HOME="$dir/config"
expect "picoweb pony-stk200" tarvik-cli --adapter p
expect "sp12 stand stk200" tarvik-cli --adapter = s
expect "" tarvik-cli --wiring ""
expect "--adapter" tarvik-cli --ad

[[ $failures -eq 0 ]] && echo "all completions as expected"
exit "$failures"
