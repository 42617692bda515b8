#!/usr/bin/env bash
# A crash and what the user gets back: the real program under a virtual X server, with a D-Bus
# session and an unlocked test keyring, is typed into (a new document and an opened encrypted
# one), killed with SIGKILL once the autosave has run, started again, and asked to restore. Both
# documents must come back modified and save where and how they were; the copies must never hold
# the text in the clear and must be gone after a normal exit.
#   crash_recovery.sh QUORVEL QUORVEL_CLI
# Exits 77 (skipped) where the tools are missing.
set -euo pipefail
app=$1
cli=$2

for tool in Xvfb xdotool dbus-run-session gnome-keyring-daemon age age-keygen; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
if [[ -z "${QUORVEL_E2E_SESSION:-}" ]]; then
    QUORVEL_E2E_SESSION=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'fd limit' >&2)
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
# On failure: the windows there were, and (with QUORVEL_E2E_ARTIFACTS=DIR) a picture of the
# screen and the program's output.
fail() {
    echo "FAIL: $*" >&2
    if [[ -n "${DISPLAY:-}" ]]; then
        echo "windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')" >&2
        if [[ -n "${QUORVEL_E2E_ARTIFACTS:-}" ]]; then
            mkdir -p "$QUORVEL_E2E_ARTIFACTS"
            import -window root "$QUORVEL_E2E_ARTIFACTS/fail.png" 2>/dev/null || true
            cp "$work/program.log" "$QUORVEL_E2E_ARTIFACTS/" 2>/dev/null || true
        fi
    fi
    exit 1
}

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Quorvel" "$work/docs"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
echo -n e2e-keyring | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null

# A free display number, told by the server itself.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 number <&"$displayfd" || fail "the X server did not start"
export DISPLAY=:$number

printf '[General]\nAutosaveInterval=1\n' >"$XDG_CONFIG_HOME/Quorvel/quorvel.ini"
recovery=$XDG_DATA_HOME/Vantor/Quorvel/recovery
docs=$work/docs
password='e2e-secret-7'
printf '%s\n' "$password" >"$work/password"

# The encrypted document: bold and coloured text already in it.
printf '%s' '{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fnil\fcharset204 Tahoma;}}{\colortbl ;\red200\green0\blue0;}\f0\fs24 \b Bold start\b0  \cf1 red\cf0  end\par}' >"$work/secret.rtf"
"$cli" doc-encrypt "$work/secret.rtf" -o "$docs/secret.rtfcrp" --password-file "$work/password" >/dev/null

start_program() {
    "$app" "$@" >>"$work/program.log" 2>&1 &
    program=$!
    pids+=("$program")
    # No window manager activates the window here: what the program brings up by itself (the
    # password of its argument, the copies to restore) comes all the same.
    xdotool search --sync --onlyvisible --name '^Quorvel' >/dev/null
    sleep 0.5
}
# Waits for a top-level window with this exact title and gives it the keyboard.
wait_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [[ -n "$id" ]] && break
        sleep 0.2
    done
    [[ -n "$id" ]] || fail "no window \"$1\""
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
    sleep 0.3
}
keys() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.3; }
type_text() { xdotool type --clearmodifiers --delay 40 "$1"; sleep 0.3; }
copies() { find "$recovery" -name '*.age' 2>/dev/null | sort; }

# 1. Open the encrypted document, add to it; make a new one and type into it.
touch "$work/started"
start_program "$docs/secret.rtfcrp"
wait_window 'Пароль для шифрования'
type_text "$password"
keys Return
sleep 1
# Without a window manager nothing gives the main window back its activation after a dialog.
wait_window 'Quorvel.*'
keys ctrl+End
type_text ' ADDED-TO-SECRET'
keys ctrl+n
sleep 0.5
type_text 'NEW-DOCUMENT-TEXT'

# 2. Wait for both copies, then kill the program as a crash would.
for _ in $(seq 100); do
    [[ $(copies | wc -l) -eq 2 ]] && break
    sleep 0.2
done
[[ $(copies | wc -l) -eq 2 ]] || fail "expected two recovery files, found: $(copies)"
sleep 2 # the last keystrokes' copy
kill -9 "$program"
wait "$program" 2>/dev/null || true

# 3. The copies hold nothing readable, and another key does not open them.
for copy in $(copies); do
    for secret in ADDED-TO-SECRET NEW-DOCUMENT-TEXT 'Bold start' "$password"; do
        if grep -qaF "$secret" "$copy"; then fail "$copy holds \"$secret\" in the clear"; fi
    done
    age-keygen -o "$work/wrong.key" 2>/dev/null
    if age -d -i "$work/wrong.key" "$copy" >/dev/null 2>&1; then fail "another key opened $copy"; fi
    rm -f "$work/wrong.key"
done
[[ $(stat -c %a "$recovery") == 700 ]] || fail "the recovery folder is not private"
# Nothing but the copies was written while the documents were only edited: the settings and the
# keyring are the desktop's own.
outside=$(find "$work" -type f -newer "$work/started" ! -path "$recovery/*" ! -path "$XDG_DATA_HOME/keyrings/*" \
    ! -path "$XDG_CONFIG_HOME/Quorvel/*" ! -name program.log)
[[ -z "$outside" ]] || fail "files written outside the recovery folder: $outside"

# 4. Start again and restore.
start_program
wait_window 'Восстановление документов'
keys Return
sleep 1.5
wait_window 'Quorvel.*'

# 5. Save both: the encrypted one goes back to its file under its password at once, the new one
#    asks for a password and a name. Save is only offered for a modified document.
saved_secret=0
saved_new=0
before=$(stat -c %Y.%s "$docs/secret.rtfcrp")
for _ in 1 2; do
    keys ctrl+s
    sleep 1
    if xdotool search --onlyvisible --name '^Пароль для шифрования$' >/dev/null 2>&1; then
        wait_window 'Пароль для шифрования'
        type_text "$password"
        keys Tab
        type_text "$password"
        keys Return
        wait_window 'Сохранить зашифрованный файл'
        type_text "$docs/new"
        keys Return
        sleep 1
        wait_window 'Quorvel.*'
        saved_new=1
    elif [[ $(stat -c %Y.%s "$docs/secret.rtfcrp") != "$before" ]]; then
        saved_secret=1
    fi
    keys ctrl+F6
done
((saved_secret)) || fail "the restored encrypted document was not saved in place (not modified?)"
((saved_new)) || fail "the restored new document was not saved"

"$cli" doc-decrypt "$docs/secret.rtfcrp" -o "$work/secret.out" --password-file "$work/password" >/dev/null ||
    fail "the saved document does not open under its old password"
grep -q 'ADDED-TO-SECRET' "$work/secret.out" || fail "the typed text is not in the saved document"
grep -q '\\b[ \\].*Bold start' "$work/secret.out" || fail "the bold text lost its formatting"
grep -q '\\cf' "$work/secret.out" || fail "the red text lost its colour"
"$cli" doc-decrypt "$docs/new.rtfcrp" -o "$work/new.out" --password-file "$work/password" >/dev/null ||
    fail "the new document was not written as an encrypted document"
grep -q 'NEW-DOCUMENT-TEXT' "$work/new.out" || fail "the new document's text is not in its file"

# 6. A normal exit leaves no copy, and the text is nowhere in the clear but where it was saved.
wait_window 'Quorvel.*'
keys alt+x
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
kill -0 "$program" 2>/dev/null && fail "the program did not end"
[[ -z "$(copies)" ]] || fail "recovery files left after a normal exit: $(copies)"
[[ -z "$(find "$recovery" -mindepth 1 -type d)" ]] || fail "a session folder was left after a normal exit"
if grep -rlaF -e ADDED-TO-SECRET -e NEW-DOCUMENT-TEXT "$work" --exclude=secret.out --exclude=new.out \
    --exclude=program.log; then
    fail "typed text found in the clear in the files above"
fi
echo "crash recovery: passed"
