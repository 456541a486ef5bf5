#!/usr/bin/env bash
# scripts/home-untouched against a home of the test's own:
#   tests/scripts/HomeUntouchedTest.sh <source folder>
set -uo pipefail
script=${1:?usage: HomeUntouchedTest.sh <source folder>}/scripts/home-untouched
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# case <name> <expected status> <expected words on stderr, or -> <command...>:
# the command runs in a fresh home, $H, outside a graphical session unless
# the case's name says desktop.
n=0
case_() {
    local name=$1 expected=$2 words=$3
    shift 3
    n=$((n + 1))
    local home=$work/home$n
    mkdir -p "$home"
    local display=()
    [[ $name == *desktop* ]] && display=(DISPLAY=:99)
    local err status=0
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY "${display[@]}" H="$home" KESTAVIN_WATCHED_HOMES="$home" \
        KESTAVIN_SOURCES="$home/.cache/kestavin/sources" "$script" sh -c "$*" 2>&1 >/dev/null) || status=$?
    [ "$status" = "$expected" ] || fail "$name: status $status, not $expected: $err"
    if [ "$words" = - ]; then
        [ -z "$err" ] || fail "$name: said $err"
    else
        [[ $err == *"$words"* ]] || fail "$name: did not say \"$words\": $err"
    fi
}

case_ "nothing written" 0 - 'true'
case_ "a file in the home, deep down" 1 "$work/home2/.cache/mesa_shader_cache/index" \
    'mkdir -p "$H/.cache/mesa_shader_cache" && echo x > "$H/.cache/mesa_shader_cache/index"'
case_ "a file changed in the home" 1 "$work/home3/.config/dconf/user" \
    'mkdir -p "$H/.config/dconf" && echo x > "$H/.config/dconf/user" && touch -d "1 hour ago" "$H/.config/dconf/user" && sleep 1.1 && echo y >> "$H/.config/dconf/user"'
case_ "npm's cache and the browser build's sources" 0 - \
    'mkdir -p "$H/.npm/_cacache" "$H/.cache/kestavin/sources/md4c" && touch "$H/.npm/_cacache/x" "$H/.cache/kestavin/sources/md4c/y"'
case_ "the command's own failure kept" 7 - 'exit 7'
case_ "the command's failure kept, and the file named" 7 "$work/home6/left" 'touch "$H/left"; exit 7'
case_ "on a desktop, listed and not failed" 0 "$work/home7/.local/share/recently-used.xbel" \
    'mkdir -p "$H/.local/share" && touch "$H/.local/share/recently-used.xbel"'

[ "$failures" -eq 0 ] && echo "ok: $n cases"
exit $((failures > 0))
