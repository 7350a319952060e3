#!/usr/bin/env bash
# The developer scripts answer --help with their usage line and status 0, and
# an option they do not know with the usage on standard error and status 2,
# both before any work: each runs from a scratch copy whose install-deps
# only records that it was called.
# Usage: check_script_usage.sh <source dir> <scratch dir>
set -euo pipefail
source_dir=$1
scratch=$2
fail() { echo "script usage: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch/scripts"
cat >"$scratch/scripts/install-deps" <<'STUB'
#!/usr/bin/env bash
touch "$(dirname "$0")/../started"
exit 1
STUB
for script in bench demo fuzz; do
  cp "$source_dir/scripts/$script" "$scratch/scripts/$script"
  for case in help unknown; do
    rm -f "$scratch/started"
    argument=--help expected=0
    [[ $case == unknown ]] && argument=--no-such-option expected=2
    status=0
    bash "$scratch/scripts/$script" "$argument" >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
    [[ $status -eq $expected ]] || fail "scripts/$script $argument ended with status $status, not $expected:
$(cat "$scratch/out" "$scratch/err")"
    [[ ! -e "$scratch/started" ]] || fail "scripts/$script $argument started work"
    stream=$scratch/out
    [[ $case == unknown ]] && stream=$scratch/err
    grep -q "^usage: scripts/$script " "$stream" || fail "scripts/$script $argument printed no usage line:
$(cat "$scratch/out" "$scratch/err")"
  done
done
echo "script usage: ok"
