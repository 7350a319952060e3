#!/usr/bin/env bash
# Installs the build tree into a scratch DESTDIR, prefix /usr as a package
# would, and checks what a desktop user gets: only the shipped program and
# its files, a desktop entry that validates and starts that program, and a
# program that runs from where it was installed.
# Usage: check_install_tree.sh <build dir> <scratch dir>
set -euo pipefail
build=$1
scratch=$2
fail() { echo "install tree: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
root=$scratch/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log"

# Exactly these files, nothing of the tests (the test variant above all).
actual=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
expected=$(printf '%s\n' \
  usr/bin/brindlecap \
  "$(cd "$root" && compgen -G 'usr/lib*/brindlecap')/libbrindlecap_corevalues.so" \
  usr/share/applications/brindlecap.desktop \
  usr/share/icons/hicolor/scalable/apps/brindlecap.svg \
  usr/share/man/man1/brindlecap.1.gz \
  usr/share/doc/brindlecap/copyright \
  usr/share/doc/brindlecap/changelog.gz | sort)
[[ "$actual" == "$expected" ]] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"

# The deployment folder exists beside the program, without any bundle
# information file: each deployment writes its own.
deployment=$root/usr/share/brindlecap
[[ -d $deployment ]] || fail "no deployment folder usr/share/brindlecap"
[[ -z "$(ls -A "$deployment")" ]] || fail "the deployment folder is not empty: $(ls -A "$deployment")"

entry=$root/usr/share/applications/brindlecap.desktop
report=$(desktop-file-validate "$entry" 2>&1) || fail "the desktop entry does not validate: $report"
[[ -z $report ]] || fail "the desktop entry has warnings: $report"

exec_line=$(sed -n 's/^Exec=//p' "$entry")
read -r exec_program _ <<<"$exec_line"
[[ "$exec_program" == brindlecap || "$exec_program" == /usr/bin/brindlecap ]] ||
  fail "Exec names \"$exec_program\", not the installed program"
[[ -x $root/usr/bin/$(basename "$exec_program") ]] || fail "Exec's program is not installed"
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -f $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "Icon \"$icon\" is not installed"

# Runs from the install tree alone, in folders of its own.
home=$scratch/home
mkdir -p "$home"
status=0
env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" "$root/usr/bin/brindlecap" --list-devices >"$scratch/out" 2>"$scratch/err" ||
  status=$?
[[ $status -eq 0 ]] || fail "--list-devices ended with status $status: $(cat "$scratch/err")"
[[ "$(cat "$scratch/out")" == "[]" ]] || fail "--list-devices printed: $(cat "$scratch/out")"
[[ ! -s "$scratch/err" ]] || fail "--list-devices wrote to standard error: $(cat "$scratch/err")"
# Its own library is found next to it, never in the build tree.
runpath=$(readelf -d "$root/usr/bin/brindlecap" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
IFS=: read -r -a entries <<<"$runpath"
for entry in "${entries[@]}"; do
  [[ $entry == '$ORIGIN'* ]] || fail "the installed program searches $entry for libraries"
done
echo "install tree: ok"
