#!/usr/bin/env bash
# Runs every benchmark program and script once, one after the other, into one
# folder: the run that benchmarks/RESULTS.md copies its figures from. Each
# program's standard output and errors go to <name>.txt, and run.log records
# for each the command, the UTC start, the seconds it took, its exit status
# and the load average before it. Build the programs first (scripts/bench).
# CORES (a taskset list such as 12-14) pins every program to those cores.
#   benchmarks/run_all.sh [output folder]      (default: build/bench-run)
# BUILD_DIR names the build folder (default build/).
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
out="${1:-$build_dir/bench-run}"
mkdir -p "$out"
log="$out/run.log"
: >"$log"

# The import benchmarks' helpers: $pin from CORES.
source "$root/benchmarks/import/bench_lib.sh"

# run NAME COMMAND...: one entry of the run.
run() {
  local name="$1"
  shift
  local load start end status
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  start="$(date -u +%s.%N)"
  QT_QPA_PLATFORM=offscreen "${pin[@]}" "$@" >"$out/$name.txt" 2>&1
  status=$?
  end="$(date -u +%s.%N)"
  printf '%s  %s  %6.1f s  exit %d  load %s  %s\n' "$(date -u -d "@${start%.*}" +%H:%M:%S)" "$name" \
    "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$status" "$load" "$*" >>"$log"
}

echo "run of $(date -u +%F) on $(nproc) cores, $(uname -r)${CORES:+, pinned to cores $CORES}" >>"$log"
bin="$build_dir/bin"
for program in "$bin"/*Benchmarks; do
  [ -x "$program" ] || continue
  run "$(basename "$program")" "$program"
done
# The shell benchmarks pin themselves.
export BUILD_DIR="$build_dir"
for script in run_import_benchmark run_batch_benchmark run_startup_benchmark run_memory_benchmark; do
  run "$script" env ${CORES:+CORES="$CORES"} bash "$root/benchmarks/import/$script.sh"
done
echo "finished $(date -u +%T)" >>"$log"
cat "$log"
