#!/usr/bin/env bash
# Compiles every file of the engine for WebAssembly with Debian's emscripten
# (syntax only): the engine must build for a processor other than x86-64,
# with its AVX2 and SSE paths left out there. Each header is compiled on
# its own too, so that every one stands alone.
#   tests/engine_for_wasm.sh SOURCE_DIR FILE...   (FILE relative to SOURCE_DIR)
set -euo pipefail
export SOURCE_DIR="$1"
shift
if ! command -v em++ >/dev/null; then
  echo "em++ not found: scripts/deps test installs emscripten" >&2
  exit 1
fi
# Debian's emscripten finds its JavaScript modules there whichever node runs it.
export NODE_PATH=/usr/share/nodejs

check() {
  local flags=(-std=c++20 -Wall -Wextra -Werror -ffp-contract=off -I"$SOURCE_DIR" -fsyntax-only) out
  case "$1" in
    *.h) out="$(echo "#include \"$1\"" | em++ "${flags[@]}" -x c++ - 2>&1)" ;;
    *) out="$(em++ "${flags[@]}" "$SOURCE_DIR/$1" 2>&1)" ;;
  esac || { printf '%s does not compile for wasm32:\n%s\n' "$1" "$out" >&2; return 1; }
}
export -f check

if printf '%s\n' "$@" | xargs -P "$(nproc)" -I{} bash -c 'check "$1"' _ {}; then
  echo "engine_for_wasm: $# files of the engine compile for wasm32"
else
  echo "engine_for_wasm: some files of the engine do not compile for wasm32" >&2
  exit 1
fi
