#!/usr/bin/env bash
# Builds the Debian package from this checkout, installs it on this machine and checks it as a
# user's desktop would see it: desktop entry and metainfo validate, the file types are known by
# extension and by content, both manual pages render, the installed version is the package's,
# lintian finds no error, and the program starts from its desktop entry under a virtual X
# server with a document as %f. Needs root (it installs packages). Exit 1 on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUORVEL_PKG_BUILD_DIR:-build-pkg}
app_id=org.quorvel.Quorvel

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libx11-dev libqt6svg6 qtkeychain-qt6-dev libssl-dev
          help2man scdoc dpkg-dev file lintian desktop-file-utils appstream shared-mime-info
          libglib2.0-bin man-db xvfb xauth xdotool)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Debian's compiler and linker flags (hardening); CMake does not read CPPFLAGS on its own.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_WERROR=ON \
    -DQUORVEL_MAN_PAGES=ON >/dev/null
cmake --build "$build"
rm -f "$build"/quorvel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(realpath "$build"/quorvel_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "package: $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb" >/dev/null

failed=0
check() {
    local what=$1
    shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failed=1; fi
}

[ "$(basename "$deb")" = "quorvel_${version}_$(dpkg --print-architecture).deb" ] || { echo "FAIL package name"; failed=1; }
check "desktop-file-validate" desktop-file-validate /usr/share/applications/$app_id.desktop
check "appstreamcli validate" appstreamcli validate --no-net /usr/share/metainfo/$app_id.metainfo.xml
check "desktop database lists the document type" \
    grep -q "application/x-quorvel-document=.*$app_id.desktop" /usr/share/applications/mimeinfo.cache
check "desktop database lists the file container type" \
    grep -q "application/x-quorvel-file=.*$app_id.desktop" /usr/share/applications/mimeinfo.cache
check "zsh and fish completions are installed" \
    test -f /usr/share/zsh/vendor-completions/_quorvel-cli -a -f /usr/share/fish/vendor_completions.d/quorvel-cli.fish

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"

installed=$(quorvel-cli --version)
check "quorvel-cli --version is \"quorvel-cli $version\" ($installed)" test "$installed" = "quorvel-cli $version"

# Containers of both kinds, made by the installed tool.
printf 'bench\n' >"$work/pw"
printf '{\\rtf1\\ansi Quorvel\\par}' >"$work/note.rtf"
quorvel-cli doc-encrypt "$work/note.rtf" -o "$work/note.rtfcrp" --password-file "$work/pw"
quorvel-cli file-encrypt "$work/note.rtf" -o "$work/note.crpfls" --password-file "$work/pw" --note check 2>/dev/null
cp "$work/note.rtfcrp" "$work/document.bin"
cp "$work/note.crpfls" "$work/file.bin"
for ext in rtfcrp txtcrp bakcrp crpfls; do printf 'plain words\n' >"$work/by-name.$ext"; done
mime_type() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
expect_type() { local got; got=$(mime_type "$work/$1"); check "$1 is $2 ($got)" test "$got" = "$2"; }
expect_type document.bin application/x-quorvel-document
expect_type file.bin application/x-quorvel-file
expect_type by-name.rtfcrp application/x-quorvel-document
expect_type by-name.txtcrp application/x-quorvel-document
expect_type by-name.bakcrp application/x-quorvel-document
expect_type by-name.crpfls application/x-quorvel-file

# A minimal image may keep dpkg from installing manual pages; then the package's own copies.
man_page() {
    if [ -e "/usr/share/man/man1/$1.1.gz" ]; then echo "/usr/share/man/man1/$1.1.gz"; return; fi
    mkdir -p "$work/deb" && dpkg-deb -x "$deb" "$work/deb" && echo "$work/deb/usr/share/man/man1/$1.1.gz"
}
renders() { MANWIDTH=80 man -l "$1" 2>"$work/man.err" >"$work/man.txt" && [ ! -s "$work/man.err" ] && grep -q "$2" "$work/man.txt"; }
check "man -l quorvel.1" renders "$(man_page quorvel)" "quorvel-cli"
check "man -l quorvel-cli.1" renders "$(man_page quorvel-cli)" "EXIT STATUS"
for command in $(quorvel-cli --help | awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on { print $1 }'); do
    check "quorvel-cli(1) describes $command" grep -q "quorvel-cli $command \[options\]" "$work/man.txt"
done

lintian --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>/dev/null && lint=0 || lint=$?
sed 's/^/     /' "$work/lintian.txt"
check "lintian: no errors" test "$lint" = 0

# The desktop entry under a virtual X server, with a document as %f: the program must come up and
# stay up, asking for the document's password.
for display in $(seq 90 130); do [ -e /tmp/.X$display-lock ] || break; done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
unset QT_QPA_PLATFORM
sleep 1
gio launch /usr/share/applications/$app_id.desktop "$work/note.rtfcrp"
# The program opens its document when its main window is first activated; with no window
# manager here, the focus is given as one would give it.
main_window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Quorvel$" | head -n 1 || true)
[ -n "$main_window" ] && xdotool windowfocus "$main_window"
window=$(timeout 30 xdotool search --sync --name "Пароль" | head -n 1 || true)
pid=""
[ -n "$window" ] && pid=$(xdotool getwindowpid "$window" 2>/dev/null || true)
sleep 3
started() {
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ "$(readlink "/proc/$pid/exe")" = /usr/bin/quorvel ] &&
        tr '\0' '\n' <"/proc/$pid/cmdline" | grep -qx "$work/note.rtfcrp"
}
check "the desktop entry starts quorvel with the document and it asks for the password" started
[ -n "$pid" ] && kill "$pid" 2>/dev/null

exit $failed
