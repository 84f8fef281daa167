#!/usr/bin/env bash
# Imports the bundled examples and every sample model of /usr/share/mujoco/model
# (or the models given) with one importer binary, in the four configurations
# (split_usd and generate_lod each off and on), one model per run, and keeps
# everything each run wrote into the output folder:
#   <output>/<folder>__<model>/split_<s>_lod_<l>/  the Importer folder's files
#   <output>/<folder>__<model>/split_<s>_lod_<l>.result  exit code and stderr
# A batch of all the models that imported (split and LOD off; of model files
# of one name only the first) goes to
# <output>/batch, and each of its models' files must be byte for byte those of
# the model's import alone: a stage may not depend on the models before it in
# a batch. The batch runs again on one MuJoCo worker, and its files, exit
# code and lines must be byte for byte those of the run on every core. Every
# run uses the same project path, so that two binaries' outputs can be
# compared byte for byte:
#   check_identical.sh <MujocoImporter> <output-folder> [model.xml...]
#   diff -r <output-of-one> <output-of-the-other>
# Exits 1 when a batch's stage differs from its single import, naming the
# model, or a batch on every core differs from the same batch on one worker.
# Runs one at a time (the fixed project path is shared by the runs).
set -uo pipefail

if [ $# -lt 2 ] || [ ! -x "$1" ]; then
  echo "usage: check_identical.sh <MujocoImporter binary> <output folder> [model.xml...]" >&2
  exit 2
fi
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
mkdir -p "$2" || exit 2
output="$(cd "$2" && pwd)"
shift 2
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

models=()
for model in "$@"; do models+=("$(cd "$(dirname "$model")" && pwd)/$(basename "$model")"); done
if [ ${#models[@]} -eq 0 ]; then
  mapfile -t models < <({ find "$root/Examples/models" -name '*.xml'; find /usr/share/mujoco/model -name '*.xml' 2>/dev/null; } | LC_ALL=C sort)
fi

# The project lives at one fixed place for every run and every binary: paths
# the importer writes into a stage then read the same.
work="${TMPDIR:-/tmp}/mjcf-check-identical"
lock="$work.lock"
exec 9>"$lock"
flock 9
rm -rf "$work"
mkdir -p "$work/cwd" "$work/tmp" "$work/project/Assets"
# The importer's temporary folders are named after the model: keep them apart
# from other runs on the machine.
export TMPDIR="$work/tmp"
printf '{\n    "project_name": "identical",\n    "project_id": "{6C1B3E8A-0F4D-4B57-9E21-7A5D2C9B4E11}",\n    "version": "1.0.0"\n}\n' >"$work/project/project.json"
trap 'rm -rf "$work"' EXIT

write_config() {
  local file="$1" split="$2" lod="$3"
  shift 3
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<config split_usd=\"$split\" smooth_mesh=\"false\" smooth_ratio=\"1\" generate_global_config=\"false\" generate_lod=\"$lod\" use_hub_cli=\"true\">"
    echo '    <mjcf_files>'
    local model
    for model in "$@"; do
      # Quoted replacements: bash 5.2 reads a bare & in them as the match.
      local text="${model//&/"&amp;"}"
      text="${text//</"&lt;"}"
      echo "        <file>$text</file>"
    done
    echo '    </mjcf_files>'
    echo '</config>'
  } >"$file"
}

# run_into DEST CONFIG [TOOL ARGUMENTS...]: one import; the Importer folder
# moves to DEST, the exit code and the messages on standard error to
# DEST.result, standard output to DEST.stdout. The framework's own traces
# ("Error: ../file.cpp:line (...)"), which name source lines and the binary's
# folder, are left out.
run_into() {
  local dest="$1" config="$2"
  shift 2
  rm -rf "$work/project/Assets/Importer" "$work/project/Cache"
  (cd "$work/cwd" && timeout 600 "$tool" --project-path="$work/project" "$@" "$config" >"$work/stdout" 2>"$work/stderr")
  local rc=$?
  mkdir -p "$(dirname "$dest")"
  { echo "exit $rc"; grep -Ev '^(Error|Warning): \.\./|^$' "$work/stderr"; } >"$dest.result"
  cp "$work/stdout" "$dest.stdout"
  if [ -d "$work/project/Assets/Importer" ]; then mv "$work/project/Assets/Importer" "$dest"; fi
  return $rc
}

imported=()
declare -A batch_names
declare -A all_names
refused=()
for model in "${models[@]}"; do
  name="$(basename "$(dirname "$model")")__$(basename "$model" .xml)"
  ok=1
  for split in false true; do
    for lod in false true; do
      write_config "$work/config.xml" "$split" "$lod" "$model"
      run_into "$output/$name/split_${split}_lod_${lod}" "$work/config.xml" || ok=0
    done
  done
  echo "$name: $([ $ok -eq 1 ] && echo imported || echo refused)"
  if [ $ok -eq 0 ] && [ -z "${all_names[$(basename "$model")]:-}" ]; then
    all_names[$(basename "$model")]=1
    refused+=("$model")
  fi
  # A batch refuses two model files of one name (their stages would share a name): the batch takes the first.
  if [ $ok -eq 1 ] && [ -z "${batch_names[$(basename "$model")]:-}" ]; then
    batch_names[$(basename "$model")]=1
    imported+=("$model")
  fi
done
status=0
if [ ${#imported[@]} -gt 1 ]; then
  write_config "$work/config.xml" false false "${imported[@]}"
  run_into "$output/batch" "$work/config.xml"
  echo "batch of ${#imported[@]}: exit $?"
  # The files a model wrote alone, compared with the same files of the batch.
  for model in "${imported[@]}"; do
    single="$output/$(basename "$(dirname "$model")")__$(basename "$model" .xml)/split_false_lod_false"
    differs=0
    for entry in "$single"/*; do
      [ -e "$entry" ] || continue
      diff -rq "$entry" "$output/batch/$(basename "$entry")" >/dev/null 2>&1 || differs=1
    done
    if [ $differs -eq 1 ]; then
      echo "batch: $model differs from its single import"
      status=1
    fi
  done
  [ $status -eq 0 ] && echo "batch: every stage as its single import"
  # The batch validates on as many MuJoCo processes as the machine has cores;
  # on one it must write, print and end byte for byte the same.
  run_into "$output/batch-one-worker" "$work/config.xml" --regset=/ZENO/Mujoco/Validation/MaxWorkers=1
  echo "batch of ${#imported[@]} on one worker: exit $?"
  if cmp -s "$output/batch.result" "$output/batch-one-worker.result" && cmp -s "$output/batch.stdout" "$output/batch-one-worker.stdout" &&
    diff -rq "$output/batch" "$output/batch-one-worker" >/dev/null 2>&1; then
    echo "batch: on every core as on one worker"
  else
    echo "batch: the run on every core differs from the run on one worker"
    status=1
  fi
fi
# The imported models, then the refused ones: the first refusal ends both
# runs alike, and nothing of the models validated ahead of it is written or
# printed.
every=("${imported[@]}")
for model in "${refused[@]}"; do
  [ -z "${batch_names[$(basename "$model")]:-}" ] && every+=("$model")
done
if [ ${#every[@]} -gt ${#imported[@]} ] && [ ${#every[@]} -gt 1 ]; then
  write_config "$work/config.xml" false false "${every[@]}"
  run_into "$output/batch-all" "$work/config.xml"
  rc=$?
  run_into "$output/batch-all-one-worker" "$work/config.xml" --regset=/ZENO/Mujoco/Validation/MaxWorkers=1
  echo "batch of all ${#every[@]}: exit $rc, on one worker: exit $?"
  if cmp -s "$output/batch-all.result" "$output/batch-all-one-worker.result" && cmp -s "$output/batch-all.stdout" "$output/batch-all-one-worker.stdout" &&
    diff -rq "$output/batch-all" "$output/batch-all-one-worker" >/dev/null 2>&1; then
    echo "batch of all: on every core as on one worker"
  else
    echo "batch of all: the run on every core differs from the run on one worker"
    status=1
  fi
fi
exit $status
