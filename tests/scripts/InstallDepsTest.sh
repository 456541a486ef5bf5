#!/usr/bin/env bash
# scripts/install-deps against a fake dpkg-query, apt-get, dpkg and sudo on
# PATH, for a package in each state dpkg knows, with another package manager
# holding the lock or not:
#   tests/scripts/InstallDepsTest.sh <source folder>
set -uo pipefail
source_dir=${1:?usage: InstallDepsTest.sh <source folder>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The fakes keep their world in $FAKE: states (package state), log (every
# call), locked (another package manager holds dpkg's lock; it finishes
# what after-lock names when it lets go), interrupted (dpkg's journal says
# an earlier run stopped half-way).
mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
for p; do :; done
line=$(grep "^$p " "$FAKE/states")
[ -n "$line" ] || { echo "dpkg-query: no packages found matching $p" >&2; exit 1; }
printf '%s' "${line#* }"
FAKE
cat > "$work/bin/apt-get" <<'FAKE'
#!/bin/sh
echo "apt-get $*" >> "$FAKE/log"
waits=no
packages=
install=no
while [ $# -gt 0 ]; do
    case $1 in
        -o) case $2 in DPkg::Lock::Timeout=*) waits=yes ;; esac; shift ;;
        install) install=yes ;;
        update) ;;
        -*) ;;
        *) packages="$packages $1" ;;
    esac
    shift
done
if [ -e "$FAKE/locked" ]; then
    if [ $waits = no ]; then
        echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
        exit 100
    fi
    echo "Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)"
    rm "$FAKE/locked"
    [ -e "$FAKE/after-lock" ] && while read -r p s; do
        grep -v "^$p " "$FAKE/states" > "$FAKE/states.new"; echo "$p $s" >> "$FAKE/states.new"; mv "$FAKE/states.new" "$FAKE/states"
    done < "$FAKE/after-lock"
fi
[ $install = yes ] || exit 0
if [ -e "$FAKE/interrupted" ]; then
    echo "E: dpkg was interrupted, you must manually run 'dpkg --configure -a' to correct the problem." >&2
    exit 100
fi
for p in $packages; do
    grep -v "^$p " "$FAKE/states" > "$FAKE/states.new"; echo "$p installed" >> "$FAKE/states.new"; mv "$FAKE/states.new" "$FAKE/states"
done
FAKE
cat > "$work/bin/dpkg" <<'FAKE'
#!/bin/sh
echo "dpkg $*" >> "$FAKE/log"
[ -e "$FAKE/locked" ] && { echo "dpkg: error: dpkg frontend lock was locked by another process with pid 4242" >&2; exit 2; }
[ "$*" = "--configure -a" ] || exit 2
rm -f "$FAKE/interrupted"
sed -i -E 's/ (unpacked|half-configured|half-installed)$/ installed/' "$FAKE/states"
FAKE
cat > "$work/bin/sudo" <<'FAKE'
#!/bin/sh
exec "$@"
FAKE
chmod +x "$work/bin/"*

# install-deps with one group of its own: a package always there and the
# one whose state each case sets.
mkdir "$work/scripts"
cp "$source_dir/scripts/install-deps" "$work/scripts/"
printf '# the test group\nkv-base\nkv-demo\n' > "$work/scripts/packages-test.txt"

failures=0
# name | kv-demo's state ("" for unknown to dpkg) | world | the calls wanted
check() {
    local name=$1 state=$2 world=$3 calls=$4
    export FAKE="$work/$name"
    mkdir "$FAKE"
    echo "kv-base installed" > "$FAKE/states"
    [ -n "$state" ] && echo "kv-demo $state" >> "$FAKE/states"
    : > "$FAKE/log"
    case $world in
        locked) touch "$FAKE/locked" ;;
        locked-finishing) touch "$FAKE/locked"; echo "kv-demo installed" > "$FAKE/after-lock" ;;
        interrupted) touch "$FAKE/interrupted" ;;
    esac
    local out status=0
    out=$(PATH="$work/bin:$PATH" KESTAVIN_APT_LOCK_SECONDS=7 "$work/scripts/install-deps" test 2>&1) || status=$?
    local problems=()
    [ $status -eq 0 ] || problems+=("exit status $status")
    # Installed at the end; one with a trigger to run left as it was.
    local end=installed
    [[ "$state" == triggers-* ]] && end=$state
    grep -q "^kv-demo $end\$" "$FAKE/states" \
        || problems+=("$(grep '^kv-demo ' "$FAKE/states" || echo 'kv-demo unknown') at the end, wanted $end")
    local seen
    seen=$(sed -E 's/ -o DPkg::Lock::Timeout=7//; s/ -y --no-install-recommends//' "$FAKE/log" | paste -sd';' -)
    [ "$seen" = "$calls" ] || problems+=("calls: \"$seen\", wanted \"$calls\"")
    if grep '^apt-get' "$FAKE/log" | grep -vq 'DPkg::Lock::Timeout=7'; then
        problems+=("an apt-get that does not wait for the lock")
    fi
    if [[ "$calls" == *"install kv-demo"* && "$state" != unpacked && "$state" != half-* ]] \
        && ! grep -q 'installing for the tests (test): kv-demo' <<<"$out"; then
        problems+=("it did not say what it installs and why")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        echo "ok: $name"
    else
        echo "FAIL: $name: $(IFS=';'; echo "${problems[*]}")"
        sed 's/^/    /' <<<"$out"
        failures=$((failures + 1))
    fi
}

check installed installed none ""
# Configured, a trigger still to run: usable, nothing to install.
check triggers-pending triggers-pending none ""
check triggers-awaited triggers-awaited none ""
check triggers-pending-while-locked triggers-pending locked ""
check not-installed not-installed none "apt-get update;apt-get install kv-demo"
check unknown "" none "apt-get update;apt-get install kv-demo"
check config-files config-files none "apt-get update;apt-get install kv-demo"
check not-installed-while-locked not-installed locked "apt-get update;apt-get install kv-demo"
# On the way: another package manager is installing it and finishes once
# it lets go of the lock; or one stopped half-way and dpkg must finish.
check unpacked-while-installed unpacked locked-finishing "apt-get install kv-demo"
check half-configured-while-installed half-configured locked-finishing "apt-get install kv-demo"
check half-configured-interrupted half-configured interrupted "apt-get install kv-demo;dpkg --configure -a"
check unpacked-interrupted unpacked interrupted "apt-get install kv-demo;dpkg --configure -a"
check half-installed half-installed none "apt-get install kv-demo"

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
