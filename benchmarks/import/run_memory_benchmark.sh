#!/usr/bin/env bash
# The memory benchmark: models of N world spheres (one geom element each,
# `<geom type="sphere" size="0.1" pos="i 0 0"/>`), one model per run of the
# batch importer (split_usd and generate_lod off, use_hub_cli on), and the
# importer's own peak resident memory (its VmHWM); the MuJoCo validation runs
# in a node process of its own and is not counted. Per geom = (peak at N
# − peak at the smallest N) / (N − the smallest N). SIZES lists the N (default
# "1000 5000 19000"); the validation time limit is raised for the large models.
# CORES (a taskset list such as 12-14) pins the importer to those cores.
#   benchmarks/import/run_memory_benchmark.sh
# BUILD_DIR names the build folder (default build/).
set -uo pipefail
export LC_NUMERIC=C

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/benchmarks/import/bench_lib.sh"
bench_tool run_memory_benchmark
read -ra sizes <<<"${SIZES:-1000 5000 19000}"
source "$root/Gems/Mujoco/Code/Tests/Acceptance/acceptance_lib.sh"
make_sandbox

echo "peak resident memory of the importer, N world spheres per model${CORES:+, pinned to cores $CORES}"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%8s %14s %12s %12s\n' "N" "peak RSS MB" "kB per geom" "wall s"
first_n=""
first_kb=""
for n in "${sizes[@]}"; do
  model="$work/models/spheres_$n/spheres_$n.xml"
  mkdir -p "$(dirname "$model")"
  {
    echo "<mujoco model=\"spheres_$n\"><worldbody>"
    for i in $(seq 0 $((n - 1))); do echo "<geom type=\"sphere\" size=\"0.1\" pos=\"$i 0 0\"/>"; done
    echo "</worldbody></mujoco>"
  } >"$model"
  rm -rf "$work/project"
  make_project project >/dev/null
  write_config "$work/configs/spheres_$n.xml" false false true "$model"
  # The importer reaps its validator, so the peak of its tree as wait4 reports it would be node's:
  # its own high-water mark is read from /proc while it runs (it only grows, and the importer
  # outlives its last growth by the wait for node's end).
  start_ns="$(date +%s%N)"
  (cd "$work/cwd" && exec "${pin[@]}" "$tool" --project-path="$work/project" \
    --regset=/ZENO/Mujoco/Validation/TimeLimitSeconds=900 "$work/configs/spheres_$n.xml" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  kb=0
  while kill -0 "$pid" 2>/dev/null; do
    now="$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)"
    [ -n "$now" ] && [ "$now" -gt "$kb" ] && kb="$now"
    sleep 0.01
  done
  wait "$pid"
  status=$?
  wall="$(awk -v a="$start_ns" -v b="$(date +%s%N)" 'BEGIN { printf "%.2f", (b - a) / 1e9 }')"
  if [ "$status" -ne 0 ]; then
    printf '%8s %14s\n' "$n" "failed ($status)"
    continue
  fi
  per=""
  if [ -z "$first_n" ]; then
    first_n="$n"
    first_kb="$kb"
  else
    per="$(awk -v a="$kb" -v b="$first_kb" -v n="$n" -v m="$first_n" 'BEGIN { printf "%.1f", (a - b) / (n - m) }')"
  fi
  printf '%8s %14s %12s %12s\n' "$n" "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')" "$per" "$wall"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
