#!/usr/bin/env bash
# scripts/include-graph over a small library whose Core folder reaches its UI
# folder only through a quoted relative include ("../UI/Editor.h"), as the
# compiler would find it: the layer check names the include that points up,
# and the cycle check sees Core and UI include each other.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
graph="$here/../include-graph"
library="$here/include-graph/Lib"
failed=0

expect() { # <what> <expected exit> <expected line> <command...>
  local what="$1" code="$2" line="$3"
  shift 3
  local output status
  output="$("$@" 2>&1)"
  status=$?
  if [ "$status" -ne "$code" ] || ! grep -qxF -- "$line" <<<"$output"; then
    echo "FAILED: $what (exit $status, expected $code and the line '$line'):"
    echo "$output"
    failed=1
  fi
}

expect "a quoted include that climbs into a higher layer" 1 \
  "points up: Core/Climbs.cpp (Core) includes UI/Editor.h (UI)" \
  python3 "$graph" layers "$library" --layer Core=Core --layer UI=UI
expect "a quoted include closing a cycle" 1 "cycle of 2 folders: Core UI" \
  python3 "$graph" cycles "$library"
# With UI below Core the same includes point down but one: UI/Editor.h's.
expect "the layers the other way round" 1 \
  "points up: UI/Editor.h (UI) includes Core/Value.h (Core)" \
  python3 "$graph" layers "$library" --layer UI=UI --layer Core=Core

[ "$failed" -eq 0 ] && echo "include-graph: quoted includes resolved as the compiler does"
exit "$failed"
