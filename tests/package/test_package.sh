#!/usr/bin/env bash
# The Debian package as a user gets it: unpacked into a throw-away root (never
# installed on this machine), its files and metadata checked, and the unpacked
# program started on a display of its own to see that it finds its web module
# from where the package put it and closes cleanly with Esc.
#
#   tests/package/test_package.sh [--deb FILE] [--build-dir DIR]
#
# Without --deb the package is built first with scripts/package (into DIR, or
# that script's default). Logs and a screenshot go to $QUENDAL_E2E_ARTIFACTS/package
# when that is set, else into the throw-away folder, which is removed at the end.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
deb=
build_dir=
while (($#)); do
  case $1 in
    --deb) deb=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    *) echo "usage: $0 [--deb FILE] [--build-dir DIR]" >&2; exit 2 ;;
  esac
done

dead_proxy=http://127.0.0.1:9
passed=0
failed=0
ok() { echo "ok: $*"; passed=$((passed + 1)); }
bad() { echo "FAIL: $*"; failed=$((failed + 1)); }
check() {  # check DESCRIPTION COMMAND...: passes when COMMAND succeeds
  local what=$1
  shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}

tmp=$(mktemp -d /tmp/quendal-package-test.XXXXXX)
root=$tmp/root
home=$tmp/home
artifacts=${QUENDAL_E2E_ARTIFACTS:+$QUENDAL_E2E_ARTIFACTS/package}
artifacts=${artifacts:-$tmp/artifacts}
mkdir -p "$root" "$home" "$artifacts"
# Marks every process this test starts, so that leftovers can be found by PID.
tag=quendal-package-test-$$-$RANDOM
pids=()

children_of() { ps -o pid= --ppid "$1" 2>/dev/null | tr -d ' '; }

# shellcheck source=../../scripts/lib/processes.sh
. "$repo/scripts/lib/processes.sh"

tagged_pids() { pids_tagged "QUENDAL_PACKAGE_TEST_TAG=$tag"; }

cleanup() {
  local code=$?
  trap - EXIT INT TERM
  local i pid child
  # Newest first: the program (under its bus runner), then openbox, then Xvfb.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill -0 "$pid" 2>/dev/null || continue
    for child in $(children_of "$pid"); do end_pid "$child"; done
    end_pid "$pid"
  done
  for pid in $(tagged_pids); do end_pid "$pid"; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
  echo "package: $passed passed, $failed failed"
  exit "$code"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- the package -------------------------------------------------------------

if [[ -z $deb ]]; then
  deb=$("$repo/scripts/package" ${build_dir:+"$build_dir"}) || { bad "scripts/package built the package"; exit 1; }
fi
if [[ ! -f $deb ]]; then
  bad "package file $deb exists"
  exit 1
fi
echo "package: $deb"

field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
project_version=$(sed -n 's/^project(quendal VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
check "package quendal, version $version is the project's ($project_version)" \
  test "$(field Package)" = quendal -a "$version" = "$project_version"
title="Quendal  $version"   # two blanks, as the window writes it

# Depends, one entry per line, alternatives kept together.
depends=$(field Depends | sed 's/, */\n/g')
has_dep() {  # has_dep NAME: NAME is one of the entries, or one of an entry's alternatives
  sed 's/ *| */\n/g; s/ *(.*//' <<<"$depends" | grep -qx "$1"
}
# These can only come from dpkg-shlibdeps reading the binaries; the web module
# checks the cookie store with SQLite before the engine starts.
for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libsqlite3-0; do
  check "Depends names $lib" has_dep "$lib"
done
for pkg in gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav gstreamer1.0-gl \
           bubblewrap xdg-dbus-proxy; do
  check "Depends names $pkg" has_dep "$pkg"
done
check "Depends offers a CJK font" grep -Eq '(^|\| )fonts-wqy-microhei|(^|\| )fonts-noto-cjk' <<<"$depends"

# A misspelt name or an unreachable version would make the package
# uninstallable; this machine has the program's run-time packages, so every
# entry must be met here by at least one of its alternatives.
entry_met() {
  local alt name op want have
  while read -r alt; do
    name=${alt%% *}
    have=$(dpkg-query -W -f='${db:Status-Status} ${Version}' "$name" 2>/dev/null) || continue
    [[ $have == installed\ * ]] || continue
    have=${have#installed }
    if [[ $alt =~ \(([<>=]+)\ *([^\)]+)\) ]]; then
      op=${BASH_REMATCH[1]}
      want=${BASH_REMATCH[2]}
      case $op in
        '>=') op=ge ;; '<=') op=le ;; '=') op=eq ;; '>>') op=gt ;; '<<') op=lt ;;
      esac
      dpkg --compare-versions "$have" "$op" "$want" || continue
    fi
    return 0
  done < <(sed 's/ *| */\n/g' <<<"$1")
  return 1
}
unmet=()
while read -r entry; do
  [[ -n $entry ]] && ! entry_met "$entry" && unmet+=("$entry")
done <<<"$depends"
check "every Depends entry is met on this machine${unmet:+ (unmet: ${unmet[*]})}" test ${#unmet[@]} -eq 0

# --- what it installs ----------------------------------------------------------

dpkg -x "$deb" "$root" || { bad "dpkg -x unpacked the package"; exit 1; }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
module=usr/lib/$multiarch/quendal/libquendal-web.so
expected=$(sort <<EOF
usr/bin/quendal
$module
usr/lib/$multiarch/quendal/web-extensions/libquendal-web-process-watch.so
usr/share/applications/quendal.desktop
usr/share/metainfo/org.example.quendal.metainfo.xml
usr/share/icons/hicolor/16x16/apps/quendal.png
usr/share/icons/hicolor/32x32/apps/quendal.png
usr/share/icons/hicolor/48x48/apps/quendal.png
usr/share/icons/hicolor/scalable/apps/quendal.svg
usr/share/man/man1/quendal.1.gz
usr/share/doc/quendal/copyright
usr/share/doc/quendal/changelog.gz
EOF
)
actual=$(cd "$root" && find . ! -type d | sed 's#^\./##' | sort)
missing=$(comm -23 <(echo "$expected") <(echo "$actual") | tr '\n' ' ')
extra=$(comm -13 <(echo "$expected") <(echo "$actual") | tr '\n' ' ')
check "the package holds exactly the program's files${missing:+; missing: $missing}${extra:+; not expected: $extra}" \
  test -z "$missing$extra"

# A picture in the wrong size folder shows blurred or not at all.
for size in 16 32 48; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/quendal.png
  [[ -f $png ]] || continue
  got=$(identify -format '%wx%h' "$png" 2>/dev/null)
  check "the ${size}x${size} icon is $got" test "$got" = "${size}x${size}"
done

desktop=$root/usr/share/applications/quendal.desktop
metainfo=$root/usr/share/metainfo/org.example.quendal.metainfo.xml
check "desktop-file-validate accepts the desktop entry" desktop-file-validate "$desktop"
check "appstreamcli validate --no-net accepts the metainfo" \
  appstreamcli validate --no-net "$metainfo"
# The tree check also matches the metainfo's launchable to the desktop entry.
check "appstreamcli validate-tree --no-net accepts the installed tree" \
  appstreamcli validate-tree --no-net "$root"

entry_key() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
exec_cmd=$(entry_key Exec)
check "the desktop entry's Exec ($exec_cmd) is the packaged program" test -x "$root/usr/bin/${exec_cmd%% *}"

# Hand-written release notes that lag behind a version bump.
release=$(python3 -c 'import sys, xml.etree.ElementTree as E
print(E.parse(sys.argv[1]).find("releases/release").get("version"))' "$metainfo" 2>/dev/null)
check "the metainfo's newest release is $version (has $release)" test "$release" = "$version"
changelog_version=$(zcat "$root/usr/share/doc/quendal/changelog.gz" 2>/dev/null | sed -n '1s/^quendal (\([^)]*\)).*/\1/p')
check "the changelog's newest entry is $version (has $changelog_version)" test "$changelog_version" = "$version"

# --- the unpacked program on its own display ----------------------------------------

Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset \
  3>"$tmp/display" >"$artifacts/xvfb.log" 2>&1 </dev/null &
pids+=($!)
if ! wait_for 15 grep -qs '[0-9]' "$tmp/display"; then
  bad "Xvfb started"
  exit 1
fi
display=":$(head -n1 "$tmp/display")"
export DISPLAY=$display
unset WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS

openbox --sm-disable >"$artifacts/openbox.log" 2>&1 </dev/null &
pids+=($!)
if ! wait_for 15 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'; then
  bad "openbox took the screen"
  exit 1
fi

mkdir -p "$home/run" && chmod 700 "$home/run"
# Only what a desktop session would give it, with everything it may write
# under the throw-away home and every request sent to a port nobody listens on.
program_env=(
  env -i
  PATH=/usr/bin:/bin
  HOME="$home"
  XDG_DATA_HOME="$home/.local/share"
  XDG_CONFIG_HOME="$home/.config"
  XDG_CACHE_HOME="$home/.cache"
  XDG_STATE_HOME="$home/.local/state"
  XDG_RUNTIME_DIR="$home/run"
  LANG=C.UTF-8
  DISPLAY="$display"
  http_proxy=$dead_proxy https_proxy=$dead_proxy HTTP_PROXY=$dead_proxy HTTPS_PROXY=$dead_proxy no_proxy=
  # Xvfb has no GPU device for the engine's hardware buffers.
  WEBKIT_DISABLE_DMABUF_RENDERER=1
  QUENDAL_PACKAGE_TEST_TAG="$tag"
)
"${program_env[@]}" dbus-run-session -- "$root/usr/bin/quendal" \
  </dev/null >"$artifacts/quendal.log" 2>&1 &
runner=$!
pids+=("$runner")

find_window() {
  xdotool search --name "^${title//./\\.}\$" 2>/dev/null | head -n1 | grep .
}
if ! wait_for 60 find_window >/dev/null; then
  bad "a window titled '$title' appeared within 60 s"
  tail -n 40 "$artifacts/quendal.log"
  exit 1
fi
wid=$(find_window)
ok "a window titled '$title' appeared"
app=$(xdotool getwindowpid "$wid" 2>/dev/null)
check "the window belongs to the unpacked program" \
  test "$(readlink "/proc/$app/exe" 2>/dev/null)" = "$root/usr/bin/quendal"

wm_class=$(xprop -id "$wid" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)", "\([^"]*\)"$/\2/p')
startup_class=$(entry_key StartupWMClass)
check "the window's class ($wm_class) is the desktop entry's StartupWMClass ($startup_class)" \
  test -n "$wm_class" -a "$wm_class" = "$startup_class"

# The web pages are made at start, so the module is loaded by the time they
# show; it must be the packaged one, found relative to the executable.
module_loaded() { grep -qF "$root/$module" "/proc/$app/maps" 2>/dev/null; }
check "the program loaded its web module from $module" wait_for 30 module_loaded

sleep 2   # let the pages draw before the picture
import -window root "$artifacts/installed-program.png" 2>/dev/null || true

timeout 10 xdotool windowactivate --sync "$wid" >/dev/null 2>&1
is_active() { [[ $(xdotool getactivewindow 2>/dev/null) == "$wid" ]]; }
check "the window became active" wait_for 10 is_active
xdotool key Escape
has_ended() { ! kill -0 "$runner" 2>/dev/null; }
if wait_for 15 has_ended; then
  wait "$runner"
  status=$?
  check "Esc ended the program with status 0 (got $status)" test "$status" -eq 0
else
  bad "the program was still running 15 s after Esc"
  tail -n 40 "$artifacts/quendal.log"
fi

# The engine's helper processes end after the program; none may linger.
nothing_left() { [[ -z $(tagged_pids) ]]; }
check "no process of the program is left behind" wait_for 10 nothing_left
check "website data is kept under ~/.local/share/quendal" test -d "$home/.local/share/quendal"

((failed == 0))
