# Helpers of the import benchmarks, sourced by them (bash) after $root is set.

# bench_tool SCRIPT: sets $tool to the built MujocoImporter (BUILD_DIR names
# the build folder, default build/); ends the script when it is not built.
bench_tool() {
  tool="${BUILD_DIR:-$root/build}/bin/MujocoImporter"
  if [ ! -x "$tool" ]; then
    echo "$1: $tool is not built; build the batch importer first." >&2
    exit 0
  fi
  tool="$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")"
}

# bench_model SCRIPT [MODEL]: sets $model to the model's absolute path, by
# default MuJoCo's sample humanoid; ends the script when there is none.
bench_model() {
  model="${2:-/usr/share/mujoco/model/humanoid/humanoid.xml}"
  if [ ! -f "$model" ]; then
    echo "$1: no model $model (Debian package libmujoco-samples; scripts/setup installs it)." >&2
    exit 1
  fi
  model="$(cd "$(dirname "$model")" && pwd)/$(basename "$model")"
}

# CORES (a taskset list such as 12-14) pins every timed command to those cores.
pin=()
if [ -n "${CORES:-}" ]; then
  pin=(taskset -c "$CORES")
fi

# tree_ms COMMAND...: runs it quietly in $work/cwd, prints the wall time in
# milliseconds until its whole process tree has ended (adopt_and_wait.pl), or
# "failed" when it does not exit 0.
tree_ms() {
  if (cd "$work/cwd" && "${pin[@]}" perl "$root/benchmarks/import/adopt_and_wait.pl" "$work/times" "$@" >"$work/stdout" 2>"$work/stderr"); then
    cut -d' ' -f2 "$work/times"
  else
    echo failed
  fi
}

median() {
  printf '%s\n' "$@" | LC_ALL=C sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%d\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# print_sides WIDTH SIDE...: a line per side, its label (label_<side>), the
# times of its runs (times[<side>]) and their median, which is kept in
# median_<side>; a side with a failed run shows no median.
print_sides() {
  local width="$1" side
  shift
  for side in "$@"; do
    declare -n label="label_$side"
    read -ra values <<<"${times[$side]}"
    if printf '%s\n' "${values[@]}" | grep -qv '^[0-9]*$'; then
      printf "%-${width}s %s; failed\n" "$label" "${values[*]}"
      continue
    fi
    declare -g "median_$side=$(median "${values[@]}")"
    declare -n middle="median_$side"
    printf "%-${width}s %s; %s\n" "$label" "${values[*]}" "$middle"
  done
}
