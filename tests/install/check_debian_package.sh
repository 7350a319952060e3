#!/usr/bin/env bash
# Makes the Debian package with CPack and checks its dependencies: runtime
# packages only, each a real package, and together covering every library
# the program links directly; then its changelog and lintian's verdict.
# Usage: check_debian_package.sh <build dir> <scratch dir>
set -euo pipefail
build=$1
scratch=$2
fail() { echo "debian package: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
cpack --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$scratch/cpack.log")"
debs=("$scratch"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
mapfile -t packages < <(tr ',' '\n' <<<"$depends" | sed -e 's/(.*)//' -e 's/[[:space:]]//g' | grep -v '^$')
[[ ${#packages[@]} -gt 0 ]] || fail "no dependencies"
for package in "${packages[@]}"; do
  [[ $package != *-dev && $package != *-dev:* ]] || fail "depends on the development package $package"
done
# The build machine has every one of them, as install-deps put them there.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | grep ' install ok installed$' |
  cut -d' ' -f1 | sort -u)
for package in "${packages[@]}"; do
  grep -qx "$package" <<<"$installed" || fail "depends on $package, which is not an installed package here"
done

# Each library the program names goes back to a package the .deb depends on,
# or is part of the .deb itself.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/brindlecap
[[ -x $program ]] || fail "the package holds no usr/bin/brindlecap"
[[ -z "$(dpkg-deb -c "$deb" | grep -E 'brindlecap-fakes|bundle-info' || true)" ]] ||
  fail "the package holds test or deployment files"
needed_paths=()
libraries=$(ldd "$program")
while read -r needed; do
  # "name => path (address)", or "path (address)" for the dynamic loader.
  path=$(awk -v lib="$needed" '
    $1 == lib && $2 == "=>" { print $3; exit }
    $1 ~ "/" && substr($1, length($1) - length(lib)) == "/" lib { print $1; exit }' <<<"$libraries")
  [[ -n $path && $path != "not" ]] || fail "$needed does not resolve"
  [[ $path == "$root"/* ]] || needed_paths+=("$path")
done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
# dpkg knows a file by the path its package ships, which a merged /usr may
# show under another name; one query for every form.
candidates=()
for path in "${needed_paths[@]}"; do
  candidates+=("$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path")
done
owners=$(dpkg -S "${candidates[@]}" 2>/dev/null || true)
for path in "${needed_paths[@]}"; do
  owner=""
  for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
    owner=$(awk -v file="$candidate" '$NF == file { sub(/:.*/, "", $1); print $1; exit }' <<<"$owners")
    [[ -n $owner ]] && break
  done
  [[ -n $owner ]] || fail "no package owns $path"
  [[ " ${packages[*]} " == *" $owner "* ]] || fail "$path comes from $owner, which is not a dependency"
done
# The changelog's latest entry is this version.
version=$(dpkg-deb -f "$deb" Version)
changelog_top=$(zcat "$root/usr/share/doc/brindlecap/changelog.gz" | head -n 1)
[[ $changelog_top == "brindlecap ($version) "* ]] ||
  fail "the changelog's latest entry is not version $version: $changelog_top"

# Debian's own checks, where lintian is installed (install-deps installs it):
# no error and no warning (the manual page's own warnings among them). Tags
# of lower severity (info, pedantic) pass.
if command -v lintian >/dev/null; then
  status=0
  report=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1) || status=$?
  if [[ $status -ne 0 ]] || grep -qE '^[EW]: ' <<<"$report"; then
    fail "lintian reports (status $status):
$report"
  fi
  lintian_note=", lintian clean"
else
  lintian_note=", lintian not installed"
fi
echo "debian package: ok ($depends)$lintian_note"
