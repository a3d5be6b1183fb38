#!/usr/bin/env bash
# Checks that two builds of the tools, for two processors, write the same
# bytes for the same input: v10 import of the import tests' meshes (which
# simplifies them with meshoptimizer), v10 city, v10 render and v10 fly of
# the bundled city into a GIF. scripts/arm64 runs it with the x86-64 plain
# build and the arm64 build (whose programs run under qemu).
#   tests/same_bytes_across_builds.sh BUILD_A BUILD_B
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "Usage: tests/same_bytes_across_builds.sh BUILD_A BUILD_B" >&2
  exit 2
fi
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
a="$1" b="$2"
for program in "$a/tools/v10" "$b/tools/v10" "$a/tests/write_test_models"; do
  [ -x "$program" ] || { echo "same_bytes_across_builds: $program is missing: build it first" >&2; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/skyroam-same-bytes.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/models"
"$a/tests/write_test_models" "$work/models" >"$work/models.list"

# run NAME ARGS...: runs v10 ARGS of both builds, OUT standing for the output
# file, and compares the two outputs.
differ=0
run() {
  local name=$1; shift
  local side
  for side in a b; do
    local build="$a"; [ "$side" = b ] && build="$b"
    local args=("${@//OUT/$work/$side-$name}")
    "$build/tools/v10" "${args[@]}" >"$work/$side-$name.log" 2>&1 ||
      { echo "same_bytes_across_builds: $build/tools/v10 $* failed:" >&2; cat "$work/$side-$name.log" >&2; exit 1; }
  done
  if cmp -s "$work/a-$name" "$work/b-$name"; then
    echo "same bytes: $name ($(stat -c %s "$work/a-$name") bytes)"
  else
    echo "DIFFERENT: $name ($(cmp "$work/a-$name" "$work/b-$name" 2>&1 | head -1))"
    differ=1
  fi
}

while read -r model; do
  run "$(basename "$model" .obj).v10" import "$model" -o OUT
done <"$work/models.list"
run city.v10 city --seed 7 -o OUT
run city.png render "$source_dir/data/city.v10" --yaw 100 -o OUT
printf '32 0 0\n- 40 -120\n%s\n' "$(printf -- '- 0 0\n%.0s' $(seq 30))" >"$work/flight.replay"
run flight.gif fly "$source_dir/data/city.v10" "$work/flight.replay" -o OUT
exit "$differ"
