#!/usr/bin/env bash
# Imports every sample model of /usr/share/mujoco/model (Debian's
# libmujoco-samples) four times, with split_usd and generate_lod each off and
# on, one model per configuration and a fresh project per import:
#   sample_sweep.sh <path of the MujocoImporter binary> [model.xml...]
# A model MuJoCo 3 refuses must be refused with MuJoCo's own message and leave
# no stage; every other model must import, and its stages must match the model
# MuJoCo 3 compiles (check_stage.mjs).
set -uo pipefail

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: sample_sweep.sh <MujocoImporter binary> [model.xml...]" >&2
  exit 2
fi
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift
source "$(dirname "${BASH_SOURCE[0]}")/acceptance_lib.sh"
make_sandbox

models=("$@")
if [ ${#models[@]} -eq 0 ]; then
  mapfile -t models < <(find /usr/share/mujoco/model -name '*.xml' | LC_ALL=C sort)
fi
if [ ${#models[@]} -eq 0 ]; then
  echo "sample_sweep: no sample models under /usr/share/mujoco/model (install libmujoco-samples)" >&2
  exit 2
fi

refused=()
count=0
for model in "${models[@]}"; do
  stem="$(basename "$model")"
  stem="${stem%.*}"
  message="$(mujoco_message "$model")"
  [ -n "$message" ] && refused+=("$model: ${message%%$'\n'*}")
  for split in false true; do
    for lod in false true; do
      count=$((count + 1))
      project="$(make_project "sweep$count")"
      output="$project/Assets/Importer"
      config="$work/configs/sweep$count.xml"
      write_config "$config" "$split" "$lod" true "$model"
      run_tool --project-path="$project" "$config"
      what="$model (split_usd $split, generate_lod $lod, ${seconds} s)"
      ok=0
      if [ -n "$message" ]; then
        [ $rc -eq 1 ] || { echo "     exit code $rc, expected 1"; ok=1; }
        contains "$err" "$message" || { echo "     standard error lacks MuJoCo's message: ${message%%$'\n'*}"; ok=1; }
        [ ! -e "$output/$stem.usda" ] || { echo "     a stage was written"; ok=1; }
        expect "refused: $what" $ok
      else
        [ $rc -eq 0 ] || { echo "     exit code $rc: $(tail -3 <<<"$err")"; ok=1; }
        contains "$out" "Import successful." || { echo "     no success line"; ok=1; }
        flags=()
        [ "$split" = true ] && flags+=(--split)
        [ "$lod" = true ] && flags+=(--lod)
        [ $ok -eq 0 ] && { check_output "$model" "$output" "${flags[@]}" || ok=1; }
        expect "imported: $what" $ok
      fi
      rm -rf "$project"
    done
  done
done

echo "MuJoCo 3 refuses ${#refused[@]} of ${#models[@]} sample models:"
for line in "${refused[@]}"; do echo "  $line"; done
finish
