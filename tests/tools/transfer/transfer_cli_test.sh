#!/bin/sh
# tarvik-transfer end to end on the simulated PC: what it prints and the status it exits with.
set -u
program="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

check() { # description, expected status, actual status
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: exit status $3, expected $2"
        failures=$((failures + 1))
    fi
}
expect_text() { # description, file, text
    if ! grep -qF -- "$3" "$2"; then
        echo "FAIL: $1: no line '$3' in:"
        cat "$2"
        failures=$((failures + 1))
    fi
}

head -c 70000 /dev/urandom > "$dir/source.bin"

# Sending: the other end receives a copy, which the program compares with the file.
"$program" send "$dir/source.bin" --simulate > "$dir/out" 2> "$dir/err"
check "send --simulate" 0 $?
expect_text "send --simulate" "$dir/out" "Sent $dir/source.bin (70000 bytes) on LPT1 of the simulated PC"

# Receiving on LPT2: the other end (LPT1) sends its 5000 test bytes.
"$program" --port 2 --simulate receive "$dir/received.bin" > "$dir/out" 2> "$dir/err"
check "receive --simulate" 0 $?
expect_text "receive --simulate" "$dir/out" "Received 5000 bytes into $dir/received.bin on LPT2"
[ "$(wc -c < "$dir/received.bin")" -eq 5000 ] || { echo "FAIL: received size"; failures=$((failures + 1)); }

# A file that does not open: the stage and the system's text, status 1.
"$program" send "$dir/missing.bin" --simulate > "$dir/out" 2> "$dir/err"
check "send of a missing file" 1 $?
expect_text "missing file" "$dir/err" "tarvik-transfer: Could not open the file to send, $dir/missing.bin"
expect_text "missing file" "$dir/err" "tarvik-transfer: The system cannot find the file specified. (error 2)"

# A destination that cannot be created: the receiver fails, and says so.
"$program" receive "$dir/no/such/dir/file" --simulate > "$dir/out" 2> "$dir/err"
check "receive into a missing directory" 1 $?
expect_text "missing directory" "$dir/err" "tarvik-transfer: Could not open the file to receive into, $dir/no/such/dir/file"

# Receiving into a device: the report counts the bytes that came, not the device's size.
"$program" receive /dev/null --simulate > "$dir/out" 2> "$dir/err"
check "receive into /dev/null" 0 $?
expect_text "receive into /dev/null" "$dir/out" "Received 5000 bytes into /dev/null"

# Something that is not a regular file is refused at once, before anything is sent.
mkfifo "$dir/fifo"
for source in /dev/zero /dev/urandom "$dir/fifo"; do
    timeout 10 "$program" send "$source" --simulate > "$dir/out" 2> "$dir/err"
    check "send $source" 1 $?
    expect_text "send $source" "$dir/err" "tarvik-transfer: The file to send is not a regular file, $source"
done

# A FIFO that no program reads: refused at once, and the message says it is a FIFO.
timeout 10 "$program" receive "$dir/fifo" --simulate > "$dir/out" 2> "$dir/err"
check "receive into a FIFO nobody reads" 1 $?
expect_text "FIFO nobody reads" "$dir/err" "tarvik-transfer: $dir/fifo is a FIFO: No process is on the other end of the pipe. (error 233)"

# An empty FILE is a usage error, said before anything crosses the cable.
for command in receive send; do
    "$program" --simulate "$command" '' > "$dir/out" 2> "$dir/err"
    check "$command ''" 2 $?
    expect_text "$command ''" "$dir/err" "tarvik-transfer: $command needs a FILE, not an empty name"
done

# A closed output (a reader that has gone) loses the report, not the file.
{ "$program" --simulate receive "$dir/piped.bin"; echo $? > "$dir/status"; } | true
check "receive | true" 0 "$(cat "$dir/status")"
[ "$(wc -c < "$dir/piped.bin")" -eq 5000 ] || { echo "FAIL: receive | true: size"; failures=$((failures + 1)); }

# A signal during a transfer: the exit status says which, and no temporary file of either
# end of the simulated cable is left.
# (A job in the background of a script starts with SIGINT ignored, which the program
# keeps; env gives it the default back, as an interactive shell's job would have.)
mkdir "$dir/tmp"
# Large enough to take many seconds (400 KB crosses in under one), so that the signal always
# comes during the transfer; the transfer ends at the signal, so the size costs no time.
head -c 8000000 /dev/urandom > "$dir/large.bin"
for signal in INT:130 TERM:143; do
    name=${signal%%:*}
    TMPDIR="$dir/tmp" env --default-signal=INT "$program" send "$dir/large.bin" --simulate > "$dir/out" 2> "$dir/err" &
    pid=$!
    # The far end's temporary file appears once the program has taken the signals over and
    # set up the cable; however busy the machine, the signal comes after that.
    tries=0
    while [ -z "$(ls -A "$dir/tmp")" ] && [ "$tries" -lt 600 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    sleep 0.2
    kill -"$name" "$pid"
    wait "$pid"
    check "SIG$name during a transfer" "${signal##*:}" $?
    left=$(ls -A "$dir/tmp")
    [ -z "$left" ] || { echo "FAIL: SIG$name left $left"; failures=$((failures + 1)); rm -f "$dir/tmp"/* "$dir/tmp"/.[!.]*; }
done

# Command-line errors: status 2 and the usage.
"$program" fetch x > "$dir/out" 2> "$dir/err"
check "unknown command" 2 $?
expect_text "unknown command" "$dir/err" "Usage: tarvik-transfer"
"$program" send x --simulate --port 3 > "$dir/out" 2> "$dir/err"
check "simulated LPT3" 2 $?
"$program" --help > "$dir/out" 2> "$dir/err"
check "--help" 0 $?
expect_text "--help" "$dir/out" "--simulate"

# The cable's lines as a Value Change Dump: both ends' D0-D4 declared, and each of the ten
# wires changes during a transfer (a byte crosses as two nibbles with handshakes both ways).
# (A small file: every wire moves within the first bytes, and each byte costs some hundred
# lines of trace.)
head -c 3000 "$dir/source.bin" > "$dir/small.bin"
"$program" --simulate --trace-lines "$dir/cable.vcd" send "$dir/small.bin" > "$dir/out" 2> "$dir/err"
check "send with --trace-lines" 0 $?
for scope in LPT1 LPT2; do
    expect_text "trace scopes" "$dir/cable.vcd" "\$scope module $scope \$end"
done
codes=$(awk '$1 == "$var" { print $4 }' "$dir/cable.vcd")
[ "$(echo "$codes" | wc -l)" -eq 10 ] || { echo "FAIL: trace declares $(echo "$codes" | wc -l) wires, not 10"; failures=$((failures + 1)); }
sed '1,/enddefinitions/d' "$dir/cable.vcd" > "$dir/changes"
# Identifier codes are punctuation such as * and $: read them as text, never as patterns.
echo "$codes" > "$dir/codes"
while IFS= read -r code; do
    for level in 0 1; do
        grep -qxF -- "$level$code" "$dir/changes" ||
            { echo "FAIL: wire $code never at $level"; failures=$((failures + 1)); }
    done
done < "$dir/codes"
# A trace that names the file to send, by a hard link too, is refused before it empties it.
ln "$dir/source.bin" "$dir/link.bin"
cp "$dir/source.bin" "$dir/source.copy"
for trace in source.bin link.bin; do
    "$program" --simulate --trace-lines "$dir/$trace" send "$dir/source.bin" > "$dir/out" 2> "$dir/err"
    check "--trace-lines $trace, the file to send" 1 $?
    expect_text "trace is the file to send" "$dir/err" "the file to send"
    cmp -s "$dir/source.bin" "$dir/source.copy" || { echo "FAIL: trace $trace emptied the file to send"; failures=$((failures + 1)); }
done
"$program" --trace-lines "$dir/x.vcd" send "$dir/source.bin" > "$dir/out" 2> "$dir/err"
check "--trace-lines without --simulate" 2 $?
"$program" --simulate --trace-lines "$dir/no/such/dir/x.vcd" send "$dir/source.bin" > "$dir/out" 2> "$dir/err"
check "--trace-lines into a missing directory" 1 $?
expect_text "trace into a missing directory" "$dir/err" "cannot write the line trace $dir/no/such/dir/x.vcd: No such file or directory"

[ "$failures" -eq 0 ] && echo "all checks passed"
exit "$failures"
