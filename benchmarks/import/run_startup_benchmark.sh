#!/usr/bin/env bash
# The start-up benchmark: the wall time of a one-model batch import (use_hub_cli
# on, so no wait for the asset processor), from start until the last process of
# its tree (the importer and its validator, node) has ended, beside the time
# MuJoCo 3 alone takes in a fresh node process to load the module, parse and
# compile the same file and exit, timed the same way (adopt_and_wait.pl): once
# from the package as shipped (mujoco-js, the WebAssembly binary inside 11 MB
# of JavaScript) and once as the validator loads it (the binary the build
# extracted, handed to the module's factory), the fair peer. The three run
# interleaved, RUNS times each (default 15); the table gives each run, the
# medians and the ratios of the medians. COMPARE_WITH may name a second
# MujocoImporter binary (an earlier build), run interleaved with the others
# and shown beside them.
# CORES (a taskset list such as 8-11) pins every side to the same cores, so
# that on a shared machine all of them compete for the same share; the load
# average before and after the runs is printed with the table.
# STAGES=1 then runs each import side and MuJoCo alone the validator's way RUNS
# times more under `perf record` (scheduler and system-call trace points only)
# and prints the median of each stage of startup_stages.awk: where each
# millisecond of a start goes, whole process tree, against MuJoCo alone's.
#   benchmarks/import/run_startup_benchmark.sh [model.xml]
# Default model: MuJoCo's sample humanoid. BUILD_DIR names the build folder
# (default build/).
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/benchmarks/import/bench_lib.sh"
bench_tool run_startup_benchmark
bench_model run_startup_benchmark "${1:-}"
runs="${RUNS:-15}"
package="$root/Gems/Mujoco/Code/Source/Importer/Validation/node_modules/mujoco-js/dist/mujoco_wasm.js"
extracted="$(dirname "$tool")/mujoco-wasm"
source "$root/Gems/Mujoco/Code/Tests/Acceptance/acceptance_lib.sh"
make_sandbox

# MuJoCo alone: import the package, copy the model's folder into its file
# system, parse and compile. Exits 1 when the model does not compile.
cat >"$work/mujoco_alone.mjs" <<'EOF'
import fs from 'node:fs';
import path from 'node:path';
// With a third argument, the folder of the extracted module: its loader is
// given the binary's bytes, as the validator gives them.
const [packagePath, model, extracted] = process.argv.slice(2);
const { default: loadMujoco } = await import(extracted ? path.join(extracted, 'mujoco_wasm.js') : packagePath);
const wasm = extracted ? { wasmBinary: fs.readFileSync(path.join(extracted, 'mujoco_wasm.wasm')) } : {};
const mj = await loadMujoco({ ...wasm, print() {}, printErr() {} });
const copy = (host) => {
  const stat = fs.statSync(host);
  if (stat.isDirectory()) {
    mj.FS.mkdirTree(host);
    for (const name of fs.readdirSync(host)) copy(path.join(host, name));
  } else if (stat.isFile()) {
    mj.FS.writeFile(host, fs.readFileSync(host));
  }
};
copy(path.dirname(model));
const compiled = mj.MjModel.loadFromXML(model);
process.exit(compiled ? 0 : 1);
EOF

project="$(make_project bench)"
write_config "$work/configs/bench.xml" false false true "$model"

sides=("import" "mujoco" "validator")
commands_import=("$tool" --project-path="$project" "$work/configs/bench.xml")
commands_mujoco=(node "$work/mujoco_alone.mjs" "$package" "$model")
commands_validator=(node "$work/mujoco_alone.mjs" "$package" "$model" "$extracted")
if [ -n "${COMPARE_WITH:-}" ]; then
  sides+=("compare")
  commands_compare=("$(cd "$(dirname "$COMPARE_WITH")" && pwd)/$(basename "$COMPARE_WITH")" --project-path="$project" "$work/configs/bench.xml")
fi

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
declare -A times
for run in $(seq "$runs"); do
  for side in "${sides[@]}"; do
    declare -n command="commands_$side"
    times[$side]+="$(tree_ms "${command[@]}") "
  done
done

echo "model: $model ($runs runs of each, interleaved${CORES:+, pinned to cores $CORES})"
echo "load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %s\n' "side" "wall ms of each run, whole process tree; median"
label_import="import, this build"
label_mujoco="MuJoCo 3 alone (fresh node, package as shipped)"
label_validator="MuJoCo 3 alone (fresh node, as the validator loads it)"
label_compare="import, ${COMPARE_WITH:-}"
print_sides 44 "${sides[@]}"
for side in import compare; do
  declare -n middle="median_$side"
  declare -n label="label_$side"
  for peer in validator mujoco; do
    declare -n peer_middle="median_$peer"
    # Without COMPARE_WITH the compare side has no median: nothing to print, and no failure.
    if [ -n "${middle:-}" ] && [ -n "${peer_middle:-}" ]; then
      awk -v a="$middle" -v b="$peer_middle" -v l="$label" -v p="$peer" 'BEGIN {
        printf "ratio %s / MuJoCo alone (%s): %.2f\n", l, p == "validator" ? "the validator'"'"'s way" : "package as shipped", a / b }'
    fi
  done
done

if [ -n "${STAGES:-}" ]; then
  if ! command -v perf >/dev/null 2>&1; then
    echo "run_startup_benchmark: STAGES needs perf (Debian package linux-perf)." >&2
    exit 1
  fi
  events=sched:sched_process_exec,sched:sched_process_exit,syscalls:sys_enter_rt_sigaction,syscalls:sys_enter_openat
  stage_sides=("import")
  [ -n "${COMPARE_WITH:-}" ] && stage_sides+=("compare")
  stage_sides+=("validator")
  declare -A stages
  for run in $(seq "$runs"); do
    for side in "${stage_sides[@]}"; do
      declare -n command="commands_$side"
      (cd "$work/cwd" && perf record -q -o "$work/perf.data" -e "$events" -- "${pin[@]}" "${command[@]}" >/dev/null 2>&1)
      stages[$side]+="$(perf script -i "$work/perf.data" -F pid,tid,time,event,trace 2>/dev/null | awk -f "$root/benchmarks/import/startup_stages.awk")"$'\n'
    done
  done
  echo
  echo "stages, ms, median of $runs runs under perf record (startup_stages.awk):"
  printf '%-44s' "side"
  for stage in main node_exec core_exec core_main node_wasm node_rest after_node total; do printf ' %10s' "$stage"; done
  echo
  for side in "${stage_sides[@]}"; do
    declare -n label="label_$side"
    printf '%-44s' "$label"
    for stage in main node_exec core_exec core_main node_wasm node_rest after_node total; do
      values=($(printf '%s' "${stages[$side]}" | tr ' ' '\n' | sed -n "s/^$stage=//p"))
      if [ "${#values[@]}" -eq 0 ]; then
        printf ' %10s' "-"
      else
        printf ' %10s' "$(median "${values[@]}")"
      fi
    done
    echo
  done
fi
