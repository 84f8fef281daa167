#!/usr/bin/env bash
# Acceptance of the batch importer on a large model of plain geoms, run
# against the built tool:
#   large_model.sh <path of the MujocoImporter binary>
# - a model of 19000 world spheres (0.9 MB, within the element limit)
#   imports, and the stage holds every geom;
# - the importer's peak resident memory (GNU time of the package "time")
#   stays within that of a one-geom import plus 12 kB per geom: the stage's
#   records, not copies of the text (it took about 20 kB per geom before
#   the scene-description records were made compact).
# MuJoCo validates such a model for about a minute on a quiet machine: the
# validation time limit is raised, so that a loaded machine does not turn the
# run into a refusal; memory, unlike time, does not depend on the load.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: large_model.sh <MujocoImporter binary>" >&2
  exit 2
fi
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/acceptance_lib.sh"
make_sandbox

project="$(make_project proj)"
output="$project/Assets/Importer"
per_geom_kb=12
limit=(--regset=/ZENO/Mujoco/Validation/TimeLimitSeconds=900)

# spheres NAME COUNT: a model of COUNT world spheres in $work/models/NAME.
spheres() {
  mkdir -p "$work/models/$1"
  node -e '
    const [file, count] = process.argv.slice(1);
    const geoms = Array.from({ length: +count }, (_, i) => `<geom type="sphere" size="0.1" pos="${i} 0 0"/>`);
    require("node:fs").writeFileSync(file, `<mujoco model="g"><worldbody>\n${geoms.join("\n")}\n</worldbody></mujoco>\n`);
  ' "$work/models/$1/model.xml" "$2"
}

# import NAME: imports the model NAME; sets rc, seconds, peak_kb and the
# number of spheres in the stage written.
import() {
  write_config "$work/configs/$1.xml" false false true "../models/$1/model.xml"
  run_tool --project-path="$project" "${limit[@]}" "../configs/$1.xml"
  written=0
  [ -f "$output/model.usda" ] && written=$(grep -c '^ *def Sphere ' "$output/model.usda")
  rm -rf "$output"
}

spheres one 1
import one
expect "a model of one sphere imports (exit $rc, peak $peak_kb kB)" $([ $rc -eq 0 ] && [ "$written" -eq 1 ]; echo $?)
base_kb=$peak_kb

count=19000
spheres large $count
import large
expect "a model of $count spheres imports in $seconds s with every sphere in its stage (exit $rc, $written spheres)" \
  $([ $rc -eq 0 ] && [ "$written" -eq $count ]; echo $?)
# A stage is many small blocks, each of which a sanitizer's allocator pads and
# shadows on its own: under ThreadSanitizer a geom took 49 kB against 7 kB, so
# a sanitizer build gets twice its factor here.
factor=$(sanitizer_memory_factor "$tool")
[ "$factor" -gt 1 ] && factor=$((2 * factor))
bound_kb=$((base_kb + count * per_geom_kb * factor))
per_geom=$(((peak_kb - base_kb) * 1024 / count))
expect "its peak memory $peak_kb kB is within $bound_kb kB ($per_geom bytes per geom over the one-sphere import's $base_kb kB)" \
  $([ "$peak_kb" -le "$bound_kb" ]; echo $?)

finish
