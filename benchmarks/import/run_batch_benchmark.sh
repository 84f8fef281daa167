#!/usr/bin/env bash
# The batch benchmark: one configuration listing the same model BATCH_SIZE
# times (default 50; the model given, default MuJoCo's sample humanoid), LOD
# off and use_hub_cli on, imported by the batch tool, beside its peer: one node
# process that loads MuJoCo's package as shipped (mujoco-js) and parses and
# compiles the same models one after the other (mujoco_compile_batch.mjs).
# Both sides are timed from start until the last process of their tree has
# ended (adopt_and_wait.pl): the importer's validator counts, as the peer's
# own exit does. A second peer runs four such node processes side by side,
# each on a quarter of the models (the best a batch on four cores could do).
# PAIRS pairs (default 11) run A/B in turn, the side that goes
# first alternating; CORES (a taskset list such as 12-14) pins both sides to
# the same cores. COMPARE_WITH may name a second MujocoImporter binary (an
# earlier build), run in each pair too. Prints every run, the medians, the
# ratios of the medians to each peer beside the medians of the pairs' ratios,
# and the load average before and after. The batch validates on as many
# MuJoCo processes as it may use cores: pin it to four (CORES=0-3) for the
# four-core figures.
#   benchmarks/import/run_batch_benchmark.sh [model.xml]
# BUILD_DIR names the build folder (default build/).
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/benchmarks/import/bench_lib.sh"
bench_tool run_batch_benchmark
bench_model run_batch_benchmark "${1:-}"
size="${BATCH_SIZE:-50}"
pairs="${PAIRS:-11}"
source "$root/Gems/Mujoco/Code/Tests/Acceptance/acceptance_lib.sh"
make_sandbox

batch=()
for _ in $(seq "$size"); do batch+=("$model"); done
write_config "$work/configs/batch.xml" false false true "${batch[@]}"

# import_ms COMMAND...: tree_ms of the command in a fresh project.
import_ms() {
  rm -rf "$work/project"
  make_project project >/dev/null
  tree_ms "$@"
}

# The second peer: four node processes side by side, each loading a quarter
# of the models, as a batch on four cores at best could.
quarter=$(((size + 3) / 4))
four_script=""
for part in 0 1 2 3; do
  models=("${batch[@]:$((part * quarter)):$quarter}")
  [ ${#models[@]} -gt 0 ] || continue
  four_script+="node $(printf '%q ' "$root/benchmarks/import/mujoco_compile_batch.mjs" "${models[@]}")>/dev/null & "
done

sides=("import" "peer" "four")
commands_import=("$tool" --project-path="$work/project" "$work/configs/batch.xml")
commands_peer=(node "$root/benchmarks/import/mujoco_compile_batch.mjs" "${batch[@]}")
commands_four=(bash -c "${four_script}wait")
label_import="import, this build"
label_peer="MuJoCo 3 alone (one node, package as shipped)"
label_four="MuJoCo 3 alone (four nodes, a quarter each)"
if [ -n "${COMPARE_WITH:-}" ]; then
  sides+=("compare")
  commands_compare=("$(cd "$(dirname "$COMPARE_WITH")" && pwd)/$(basename "$COMPARE_WITH")" --project-path="$work/project" "$work/configs/batch.xml")
  label_compare="import, $COMPARE_WITH"
fi

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
declare -A times
for pair in $(seq "$pairs"); do
  order=("${sides[@]}")
  if [ $((pair % 2)) -eq 0 ]; then
    order=()
    for ((i = ${#sides[@]} - 1; i >= 0; i--)); do order+=("${sides[i]}"); done
  fi
  for side in "${order[@]}"; do
    declare -n command="commands_$side"
    times[$side]+="$(import_ms "${command[@]}") "
  done
done

echo "$(date -u '+%Y-%m-%d %H:%M UTC'): $size x $model, $pairs pairs, A/B alternating${CORES:+, pinned to cores $CORES}"
echo "load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-48s %s\n' "side" "wall ms of each run, whole process tree; median"
print_sides 48 "${sides[@]}"
# The ratio of the medians, and the median of the pairs' own ratios, which a
# load that changes during the runs moves less.
for side in import compare; do
  declare -n middle="median_$side"
  declare -n label="label_$side"
  for peer in peer four; do
    declare -n peer_middle="median_$peer"
    declare -n peer_label="label_$peer"
    [ -n "${middle:-}" ] && [ -n "${peer_middle:-}" ] || continue
    read -ra mine <<<"${times[$side]}"
    read -ra peers <<<"${times[$peer]}"
    paired="$(for i in "${!mine[@]}"; do echo "${mine[i]} ${peers[i]}"; done |
      awk '{ print $1 / $2 }' | LC_ALL=C sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
    awk -v a="$middle" -v b="$peer_middle" -v l="$label" -v q="$peer_label" -v p="$paired" 'BEGIN { printf "ratio %s / %s: %.2f (median of the pairs: %s)\n", l, q, a / b, p }'
  done
done
