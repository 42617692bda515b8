#!/bin/sh
# Writes a help2man include with a COMMANDS section made from each command's --help, so the
# manual page of quorvel-cli says what the program itself says:
#   cli_commands_h2m.sh QUORVEL-CLI > commands.h2m
# The commands are the indented names under "Commands:" in the top-level help.
set -eu
cli=$1
commands=$("$cli" --help | awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || { echo "no commands in $cli --help" >&2; exit 1; }

echo "[COMMANDS]"
for command in $commands; do
    "$cli" "$command" --help | awk -v command="$command" '
        function roff(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); sub(/^[.'"'"']/, "\\\\\\&&", s); return s }
        NR == 1 { sub(/^Usage: /, ""); printf ".SS \"%s\"\n", roff($0); next }
        /^(Options|Arguments):$/ { section = $0; next }
        /^$/ { next }
        section == "" { print ".PP"; print roff($0); next }
        # An option or argument: its name, two or more spaces, the start of its text.
        /^  [^ ]/ {
            line = substr($0, 3)
            name = line; text = ""
            if (match(line, /  +/)) { name = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH) }
            print ".TP"; print "\\fB" roff(name) "\\fR"
            if (text != "") print roff(text)
            next
        }
        # The continuation of the text above.
        { sub(/^ +/, ""); print roff($0) }
    '
done
