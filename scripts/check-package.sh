#!/usr/bin/env bash
# Builds Plovik's Debian package from the release build and proves it as a user's machine would take it:
#   1. lintian reports no error (warnings are listed);
#   2. in a minimal Debian 12 root made in a temporary folder (debootstrap --variant=minbase), `apt-get install
#      ./plovik_*.deb` pulls every dependency from the archive by name;
#   3. the packaged plovik, with a temporary home, starts under xvfb-run: its window appears with the X11 class the
#      desktop entry names, and nothing reports a missing library or platform plugin;
#   4. `apt-get purge plovik` leaves none of the package's files.
# Nothing here changes the build machine's packages; the root's proc mount is undone on every exit.
#
#   bash scripts/check-package.sh [--keep-root]
set -euo pipefail
cd "$(dirname "$0")/.."
keep_root=0
[ "${1:-}" = "--keep-root" ] && keep_root=1

phase() { echo "== check-package: $1 (at ${SECONDS} s)"; }
fail() { echo "check-package: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap and chroot)"

phase "the release build and the package"
cmake --preset release >/dev/null
cmake --build --preset release -j "${PLOVIK_JOBS:-$(nproc)}" --target plovik plovik_share plovik_icon_pngs plovik_changelog >/dev/null
out=build/release/package
rm -rf "$out"
cpack --config build/release/CPackConfig.cmake -G DEB -B "$PWD/$out" >/dev/null
debs=("$out"/plovik_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one plovik_*.deb in $out"
deb=${debs[0]}
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
# The control fields the package promises; a field left out or changed by a CPack update shows here.
check_field() {
    local value
    value=$(dpkg-deb --field "$deb" "$1")
    [ "$value" = "$2" ] || fail "the control field $1 is \"$value\", not \"$2\""
}
check_field Package plovik
check_field Section utils
check_field Priority optional
check_field Recommends jq
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qE '/(pre|post)(inst|rm)$'; then fail "the package has maintainer scripts"; fi

phase "lintian"
# --fail-on error: warnings are shown but do not fail the check.
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" | tee "$out/lintian.txt"
grep -q '^E:' "$out/lintian.txt" && fail "lintian reports errors"

phase "a minimal Debian 12 root"
# The same mirror the machine's own apt uses.
mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 ~ /^bookworm$/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
root=$(mktemp -d /tmp/plovik-package-root.XXXXXX)
chmod 755 "$root"  # apt's own user downloads into it
cleanup() {
    local status=$?
    # proc is ours; the others in case debootstrap stopped with its own still mounted.
    for mounted in "$root/proc" "$root/sys" "$root/dev/pts" "$root/dev/shm"; do
        if mountpoint -q "$mounted"; then umount -l "$mounted" || status=1; fi
    done
    if [ "$keep_root" = 1 ]; then echo "check-package: the root stays in $root"; else rm -rf --one-file-system "$root"; fi
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$out/debootstrap.log" 2>&1 ||
    { tail -20 "$out/debootstrap.log"; fail "debootstrap failed (log: $out/debootstrap.log)"; }
mount -t proc proc "$root/proc"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
echo "root: $(du -sh --one-file-system "$root" | cut -f1) at ${SECONDS} s"

phase "the X server and tools the check itself uses"
in_root apt-get update -q >/dev/null
in_root apt-get install -y -q --no-install-recommends xvfb xauth x11-utils >"$out/apt-tools.log" 2>&1 ||
    { tail -20 "$out/apt-tools.log"; fail "could not install xvfb in the root"; }

phase "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get install -y -q "/tmp/$(basename "$deb")" >"$out/apt-install.log" 2>&1 ||
    { tail -30 "$out/apt-install.log"; fail "apt-get install of the package failed"; }
echo "$(grep -c '^Setting up' "$out/apt-install.log") packages set up, plovik among them"
in_root dpkg -s jq >/dev/null || fail "jq (recommended) was not installed"
missing=$(in_root ldd /usr/bin/plovik | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries not found: $missing"

phase "plovik under xvfb-run with a temporary home"
cat >"$root/tmp/start-plovik.sh" <<'INNER'
#!/bin/sh
# Inside the root, on xvfb-run's display: starts plovik, waits (at most 60 s) for its window, prints the window's
# line of `xwininfo -root -tree` and its X11 class, and ends it.
home=$(mktemp -d)
mkdir -p "$home/run" && chmod 700 "$home/run"
HOME=$home XDG_RUNTIME_DIR=$home/run plovik >/tmp/plovik.log 2>&1 &
pid=$!
i=0
while [ $i -lt 120 ]; do
    # The main window, with its class in brackets (Qt's 1x1 client leader has the name without a class).
    line=$(xwininfo -root -tree | grep '"Plovik": ("' | head -1)
    if [ -n "$line" ]; then break; fi
    kill -0 $pid 2>/dev/null || { echo "plovik exited before its window appeared"; cat /tmp/plovik.log; exit 1; }
    sleep 0.5
    i=$((i + 1))
done
[ -n "$line" ] || { echo "no Plovik window after 60 s"; cat /tmp/plovik.log; kill $pid; exit 1; }
echo "window:$line"
id=$(echo "$line" | awk '{print $1}')
echo "class: $(xprop -id "$id" WM_CLASS)"
xwininfo -id "$id" | grep -E 'Map State|Width|Height' 
kill $pid
wait $pid 2>/dev/null
exit 0
INNER
chmod +x "$root/tmp/start-plovik.sh"
in_root xvfb-run -a -s "-screen 0 1600x1000x24" /tmp/start-plovik.sh | tee "$out/start.txt"
cp "$root/tmp/plovik.log" "$out/plovik.log"
echo "plovik's own output:"
cat "$out/plovik.log"
if grep -qiE 'shared object|could not (load|find) the qt platform plugin|no qt platform plugin|cannot load library' "$out/plovik.log"; then
    fail "plovik reports a missing library or plugin"
fi
wm_class=$(awk -F= '$1 == "StartupWMClass" { print $2 }' "$root/usr/share/applications/plovik.desktop")
grep -q 'Map State: IsViewable' "$out/start.txt" || fail "the window is not shown"
grep -q "class: WM_CLASS(STRING) = \"[^\"]*\", \"$wm_class\"" "$out/start.txt" ||
    fail "the window's X11 class is not the desktop entry's StartupWMClass ($wm_class)"

phase "apt-get purge plovik"
in_root dpkg -L plovik >"$out/files.txt"
in_root apt-get purge -y -q plovik >"$out/apt-purge.log" 2>&1 || { tail -20 "$out/apt-purge.log"; fail "purge failed"; }
left=()
while read -r path; do
    if [ -e "$root$path" ] && [ ! -d "$root$path" ]; then left+=("$path"); fi
done <"$out/files.txt"
[ ${#left[@]} -eq 0 ] || fail "purge left: ${left[*]}"
# Folders only the package made go with it too.
for dir in /usr/share/plovik /usr/share/doc/plovik; do
    [ ! -e "$root$dir" ] || fail "purge left $dir"
done
echo "check-package: all checks passed in ${SECONDS} s"
