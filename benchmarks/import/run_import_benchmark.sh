#!/usr/bin/env bash
# The import benchmark: for each model, the wall time of the whole batch import
# (start-up, MuJoCo validation, reading, conversion, post-processing, saving and
# copying; use_hub_cli on, so no wait for the asset processor) with level of
# detail off and on, beside MuJoCo 3's own parse and compile of the same file
# measured in the same run (the fastest of five in one node process, mujoco-js),
# the ratio of the two, and the peak resident memory of the import (the largest
# of the importer and the validator it starts, from /usr/bin/time; the
# importer ends and reaps its validator before it exits, and a small perl
# wrapper, a child subreaper, waits for anything else its tree leaves). The
# wall time ends when the importer does.
# A second table times whole batches: one configuration listing the same
# model (BATCH_MODEL, default the sample humanoid) 1, 10 and 50 times
# (BATCH_SIZES), LOD off, beside MuJoCo 3 alone starting and compiling the same
# models in one node process (mujoco_compile_batch.mjs), and the peak resident
# memory of the import (the largest of the importer and its validator) and of
# MuJoCo alone; the ratio is import / MuJoCo alone.
#   benchmarks/import/run_import_benchmark.sh [model.xml...]
# Without models: the bundled examples and every sample model. BUILD_DIR names
# the build folder (default build/). Prints two tables.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/benchmarks/import/bench_lib.sh"
bench_tool run_import_benchmark
if [ ! -x /usr/bin/time ]; then
  echo "run_import_benchmark: /usr/bin/time is missing (Debian package time; scripts/setup installs it)." >&2
  exit 1
fi
source "$root/Gems/Mujoco/Code/Tests/Acceptance/acceptance_lib.sh"
make_sandbox

models=()
for model in "$@"; do models+=("$(cd "$(dirname "$model")" && pwd)/$(basename "$model")"); done
if [ ${#models[@]} -eq 0 ]; then
  mapfile -t models < <({ find "$root/Examples/models" -name '*.xml'; find /usr/share/mujoco/model -name '*.xml' 2>/dev/null; } | LC_ALL=C sort)
fi

# adopt_and_wait.pl runs the command as a child subreaper and waits for every
# process of its tree; the first time it writes is the command's own.
adopt_and_wait="$root/benchmarks/import/adopt_and_wait.pl"

# import_once MODEL LOD: sets $import_ms, $peak_kb and $rc.
import_once() {
  import_batch "$2" "$1"
}

# import_batch LOD MODEL...: one configuration of all the models; sets
# $import_ms, $peak_kb and $rc.
import_batch() {
  local project lod="$1"
  shift
  project="$(make_project bench)"
  write_config "$work/configs/bench.xml" false "$lod" true "$@"
  (cd "$work/cwd" && /usr/bin/time -v -o "$work/time.txt" perl "$adopt_and_wait" "$work/import_ms" \
    "$tool" --project-path="$project" "$work/configs/bench.xml" >"$work/stdout" 2>"$work/stderr")
  rc=$?
  import_ms=$(cut -d' ' -f1 "$work/import_ms" 2>/dev/null || echo 0)
  peak_kb=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
  rm -rf "$project"
}

printf '%-28s %14s %14s %14s %8s %16s\n' model 'import ms' 'import ms' 'MuJoCo ms' ratio 'peak RSS MB'
printf '%-28s %14s %14s %14s %8s %16s\n' '' 'LOD off' 'LOD on' 'parse+compile' 'off/MJ' 'LOD off / on'
for model in "${models[@]}"; do
  name="$(basename "$(dirname "$model")")/$(basename "$model" .xml)"
  compiled="$(node "$checker" compile "$model" --repeat 5)"
  # On stdin: a large model's answer (its body list) passes the kernel's
  # limit on one argument.
  mujoco_ms="$(printf '%s' "$compiled" | node -e 'const r=JSON.parse(require("fs").readFileSync(0,"utf8"));process.stdout.write(r.compiled?r.mujocoMs.toFixed(1):"")')"
  if [ -z "$mujoco_ms" ]; then
    printf '%-28s %14s\n' "$name" 'refused by MuJoCo 3'
    continue
  fi
  import_once "$model" false
  off_ms=$import_ms off_kb=$peak_kb off_rc=$rc
  import_once "$model" true
  on_ms=$import_ms on_kb=$peak_kb on_rc=$rc
  [ $off_rc -eq 0 ] || off_ms="failed"
  [ $on_rc -eq 0 ] || on_ms="failed"
  ratio="$(awk -v a="$off_ms" -v b="$mujoco_ms" 'BEGIN { if (a ~ /^[0-9]+$/ && b > 0) printf "%.1f", a / b; else printf "-" }')"
  printf '%-28s %14s %14s %14s %8s %16s\n' "$name" "$off_ms" "$on_ms" "$mujoco_ms" "$ratio" \
    "$(awk -v a="${off_kb:-0}" -v b="${on_kb:-0}" 'BEGIN { printf "%.0f / %.0f", a / 1024, b / 1024 }')"
done

batch_model="${BATCH_MODEL:-/usr/share/mujoco/model/humanoid/humanoid.xml}"
if [ ! -f "$batch_model" ]; then
  exit 0
fi
batch_model="$(cd "$(dirname "$batch_model")" && pwd)/$(basename "$batch_model")"
echo
printf '%-10s %12s %14s %8s %28s\n' 'batch of' 'import ms' 'MuJoCo ms' ratio 'peak RSS MB'
printf '%-10s %12s %14s %8s %28s\n' "$(basename "$batch_model" .xml)" 'LOD off' 'start+compile' 'imp/MJ' 'import / MuJoCo'
for size in ${BATCH_SIZES:-1 10 50}; do
  batch=()
  for _ in $(seq "$size"); do batch+=("$batch_model"); done
  (cd "$work/cwd" && /usr/bin/time -v -o "$work/time.txt" perl "$adopt_and_wait" "$work/import_ms" \
    node "$root/benchmarks/import/mujoco_compile_batch.mjs" "${batch[@]}" >"$work/stdout" 2>"$work/stderr")
  alone_ms=$(cut -d' ' -f1 "$work/import_ms" 2>/dev/null || echo 0)
  alone_kb=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
  import_batch false "${batch[@]}"
  [ $rc -eq 0 ] || import_ms="failed"
  ratio="$(awk -v a="$import_ms" -v b="$alone_ms" 'BEGIN { if (a ~ /^[0-9]+$/ && b > 0) printf "%.2f", a / b; else printf "-" }')"
  printf '%-10s %12s %14s %8s %28s\n' "$size" "$import_ms" "$alone_ms" "$ratio" \
    "$(awk -v a="${peak_kb:-0}" -v b="${alone_kb:-0}" 'BEGIN { printf "%.0f / %.0f", a / 1024, b / 1024 }')"
done
