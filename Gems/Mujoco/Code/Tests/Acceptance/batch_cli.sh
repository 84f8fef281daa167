#!/usr/bin/env bash
# Acceptance of the batch importer's command line, run against the built tool:
#   batch_cli.sh <path of the MujocoImporter binary>
# - bad input: each case ends with its message and exit code, writes nothing
#   outside the temporary and output folders and leaves earlier output intact
#   (a folder, FIFO or device as the configuration or the model among them);
# - configuration values the reader cannot use are warned of;
# - model files named with blanks, quotes and non-ASCII letters import;
# - files a model names by absolute paths are read as by relative paths, and
#   files outside its folder where MuJoCo reads them, copied into the output;
# - --local writes below the folder named by this machine's hardware address;
# - an asset processor that accepts the connection and never answers ends the
#   run with 1 once the connection attempt has given up (its 3 s connect and
#   15 s launch time-outs: the launched stand-in finds the port taken), never
#   hanging beyond them;
# - the README's run command imports the bundled examples, launching the
#   asset processor stand-in because none answers, and exits 0: run through
#   scripts/import-example with the tool under test, so that the build it
#   tests is neither configured again nor rebuilt (scripts/run-example builds
#   with the plain build's flags first, where a sanitizer build has its own).
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: batch_cli.sh <MujocoImporter binary>" >&2
  exit 2
fi
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/acceptance_lib.sh"
make_sandbox

# Everything in the sandbox except the importer's temporary folders, the home
# folder (the framework's user data) and the captured output and peak memory.
snapshot() {
  find "$work" \( -path "$work/tmp" -o -path "$work/home" -o -path "$work/stdout" -o -path "$work/stderr" -o -path "$work/peak" \) -prune \
    -o -printf '%p %y %s %T@\n' | LC_ALL=C sort | md5sum
}

# Only the importer's own temporary folders may appear in the temporary directory.
foreign_temporaries() {
  find "$work/tmp" -mindepth 1 -maxdepth 1 ! -name 'MorvaStudio_*' | head -3
}

examples="$repo_root/Examples"
project="$(make_project proj)"
output="$project/Assets/Importer"
cp -r "$examples/models/pendulum" "$examples/models/arm" "$work/models/"

# ---- an earlier import whose output every bad run must leave as it is ------

write_config "$work/configs/good.xml" false false true ../models/pendulum/pendulum.xml
run_tool --project-path="$project" ../configs/good.xml
expect "a first import succeeds (exit $rc)" $([ $rc -eq 0 ] && contains "$out" "Import successful." && contains "$out" "Please run PavaneCli to process the new assets."; echo $?)
# Start-up and shut-down of the framework must not trip any of its own assertions.
expect "a successful run reports no assertion" $(! contains "$err" "Assert:"; echo $?)
check_output ../models/pendulum/pendulum.xml "$output"
expect "the first import's stage matches MuJoCo's model" $?

# ---- bad input ------------------------------------------------------------

usage_text() {
  cat <<EOF
Usage: $tool [--local] <config_file_path> 
Options:
  --local               Use machine-specific subdirectory (sha256 of MAC)
Config file example: 
 <?xml version="1.0" encoding="UTF-8"?>
 <config split_usd="false"
 smooth_mesh="false"
 smooth_ratio="1"
 generate_global_config="false"
 generate_lod="false"
 use_hub_cli="true">
     <mjcf_files>
         <file>/path/to/model1.mjcf</file>
         <file>/path/to/model2.mjcf</file>
         <file>/path/to/model3.mjcf</file>
     </mjcf_files>
 </config>
EOF
}

# bad_case NAME EXPECTED-STDERR-TEXT ARG...: exit 1, the text on standard
# error, and the sandbox as it was.
bad_case() {
  local name="$1" message="$2"
  shift 2
  local before
  before="$(snapshot)"
  run_tool "$@"
  local ok=0
  [ $rc -eq 1 ] || { echo "     exit code $rc, expected 1"; ok=1; }
  contains "$err" "$message" || { echo "     standard error lacks: $message"; echo "$err" | head -5 | sed 's/^/     | /'; ok=1; }
  contains "$out" "Import successful." && { echo "     reports success"; ok=1; }
  [ "$(snapshot)" = "$before" ] || { echo "     something was written outside the temporary folder"; ok=1; }
  [ -z "$(foreign_temporaries)" ] || { echo "     foreign temporary files: $(foreign_temporaries)"; ok=1; }
  expect "$name" $ok
}

bad_case "no arguments: the usage text" "$(usage_text)"

mkdir -p "$work/noassets"
printf '{ "project_name": "noassets" }\n' >"$work/noassets/project.json"
bad_case "a missing project" "Invalid project path: \"$work/absent\". Please set a valid project." \
  --project-path="$work/absent" ../configs/good.xml
bad_case "a project without Assets" "Assets directory not found under project path: $work/noassets/Assets" \
  --project-path="$work/noassets" ../configs/good.xml

bad_case "a missing configuration" "Failed to load config file: ../configs/absent.xml" \
  --project-path="$project" ../configs/absent.xml
printf '<config use_hub_cli="true"><mjcf_files><file>x.xml</file>\n' >"$work/configs/malformed.xml"
bad_case "a malformed configuration" "Failed to load config file: ../configs/malformed.xml" \
  --project-path="$project" ../configs/malformed.xml
: >"$work/configs/empty.xml"
bad_case "an empty configuration file" "Failed to load config file: ../configs/empty.xml" \
  --project-path="$project" ../configs/empty.xml
printf '<?xml version="1.0" encoding="UTF-8"?>\n<!-- no element -->\n' >"$work/configs/noelement.xml"
bad_case "a configuration without an element" "Invalid config file format" \
  --project-path="$project" ../configs/noelement.xml
printf '<config use_hub_cli="true"><files><file>../models/pendulum/pendulum.xml</file></files></config>\n' >"$work/configs/nofiles.xml"
bad_case "a configuration without mjcf_files" "No mjcf_files section found in config" \
  --project-path="$project" ../configs/nofiles.xml

# Neither a folder, a FIFO nor a device is read as the configuration or the
# model, and none holds the run.
mkdir -p "$work/configs/folder.xml" "$work/models/folder.xml"
mkfifo "$work/configs/fifo.xml"
for config in ../configs/folder.xml ../configs/fifo.xml /dev/null; do
  bad_case "$config as the configuration: not a regular file" "Failed to load config file: $config: is not a regular file" \
    --project-path="$project" "$config"
done
write_config "$work/configs/foldermodel.xml" false false true ../models/folder.xml
bad_case "a folder named as the model: not a regular file" "../models/folder.xml: $work/models/folder.xml: is not a regular file" \
  --project-path="$project" ../configs/foldermodel.xml

# Values the reader cannot use are said, with what it takes instead.
printf '<config split_usd="yes" smooth_ratio="nan" use_hub_cli="true">\n<mjcf_files><file>../models/pendulum/pendulum.xml</file></mjcf_files></config>\n' >"$work/configs/values.xml"
run_tool --project-path="$project" ../configs/values.xml
ok=0
[ $rc -eq 0 ] || { echo "     exit code $rc: $(tail -3 <<<"$err")"; ok=1; }
for line in "Warning: ../configs/values.xml:1: split_usd=\"yes\" is not true, 1, false or 0; false is taken" \
            "Warning: ../configs/values.xml:1: smooth_ratio=\"nan\" is not a whole number of 32 bits; 0 is taken"; do
  grep -qxF "$line" <<<"$err" || { echo "     no line: $line"; ok=1; }
done
expect "configuration values the reader cannot use are warned of, naming the attribute, the value and what is taken" $ok

# Models MuJoCo 3 refuses: MuJoCo's own message, nothing written to the output.
mkdir -p "$work/models/bad" "$work/models/outside" "$work/models/climb"
printf '<mujoco model="broken">\n  <worldbody>\n    <body name="b">\n  </worldbody>\n</mujoco>\n' >"$work/models/bad/malformed.xml"
cat >"$work/models/bad/nomesh.xml" <<'EOF'
<mujoco model="nomesh">
  <asset><mesh name="part" file="absent.obj"/></asset>
  <worldbody><body name="b"><freejoint/><geom type="mesh" mesh="part"/></body></worldbody>
</mujoco>
EOF
cp "$examples/models/arm/meshes/link.obj" "$work/models/outside/link.obj"
cp "$examples/models/arm/textures/checker.png" "$work/models/outside/checker.png"
cat >"$work/models/climb/climb_mesh.xml" <<'EOF'
<mujoco model="climb_mesh">
  <asset><mesh name="link" file="../outside/link.obj"/></asset>
  <worldbody><body name="b"><freejoint/><geom type="mesh" mesh="link"/></body></worldbody>
</mujoco>
EOF
cat >"$work/models/climb/climb_texture.xml" <<'EOF'
<mujoco model="climb_texture">
  <asset>
    <texture name="checker" type="2d" file="../outside/checker.png"/>
    <material name="painted" texture="checker"/>
  </asset>
  <worldbody><body name="b"><freejoint/><geom type="box" size="0.1 0.1 0.1" material="painted"/></body></worldbody>
</mujoco>
EOF
for model in ../models/absent.xml ../models/bad/malformed.xml ../models/bad/nomesh.xml; do
  message="$(mujoco_message "$model")"
  if [ -z "$message" ]; then
    fail "MuJoCo 3 refuses $model"
    continue
  fi
  config="$work/configs/$(basename "$model" .xml).xml"
  write_config "$config" false false true "$model"
  bad_case "MuJoCo 3 refuses $model: ${message%%$'\n'*}" "$message" --project-path="$project" "../configs/$(basename "$config")"
done

# Files outside the model's folder are read where MuJoCo reads them (climbing
# out with "..", or by an absolute path), and their copies land inside the
# output folder: nothing is written outside the output and temporary folders.
cat >"$work/models/climb/climb_absolute.xml" <<EOF
<mujoco model="climb_absolute">
  <asset><mesh name="link" file="$work/models/outside/link.obj"/></asset>
  <worldbody><body name="b"><freejoint/><geom type="mesh" mesh="link"/></body></worldbody>
</mujoco>
EOF
for model in climb_mesh:link.obj climb_texture:checker.png climb_absolute:link.obj; do
  name="${model%%:*}"
  message="$(mujoco_message "../models/climb/$name.xml")"
  [ -z "$message" ] || fail "MuJoCo 3 compiles $name.xml: $message"
  write_config "$work/configs/$name.xml" false false true "../models/climb/$name.xml"
  models_before="$(find "$work/models" -printf '%p %y %s %T@\n' | LC_ALL=C sort | md5sum)"
  run_tool --project-path="$project" "../configs/$name.xml"
  copy="$(find "$output/$name" -name "${model#*:}" 2>/dev/null | head -1)"
  expect "$name.xml names ${model#*:} outside its folder and imports with its copy in the output (exit $rc)" \
    $([ $rc -eq 0 ] && [ -f "$output/$name.usda" ] && [ -n "$copy" ] &&
      [ "$(find "$work/models" -printf '%p %y %s %T@\n' | LC_ALL=C sort | md5sum)" = "$models_before" ]; echo $?)
  rm -rf "$output/$name.usda" "$output/$name"
done

# A mesh, texture and height field named by their absolute paths inside the
# model's folder are the model's own files, read as by their relative paths
# (the asset folders of <compiler> do not apply to them, as in MuJoCo).
mkdir -p "$work/models/absolute/parts"
cp "$examples/models/arm/meshes/link.obj" "$examples/models/arm/textures/checker.png" "$examples/models/terrain/terrain.png" "$work/models/absolute/parts/"
cat >"$work/models/absolute/absolute.xml" <<EOF
<mujoco model="absolute">
  <compiler meshdir="meshes" texturedir="textures"/>
  <asset>
    <mesh name="link" file="$work/models/absolute/parts/link.obj"/>
    <texture name="checker" type="2d" file="$work/models/absolute/parts/checker.png"/>
    <material name="painted" texture="checker"/>
    <hfield name="hills" file="$work/models/absolute/parts/terrain.png" size="2 2 0.3 0.05"/>
  </asset>
  <worldbody>
    <geom name="ground" type="hfield" hfield="hills"/>
    <body name="b" pos="0 0 1"><freejoint/><geom name="g" type="mesh" mesh="link" material="painted"/></body>
  </worldbody>
</mujoco>
EOF
write_config "$work/configs/absolute.xml" false false true ../models/absolute/absolute.xml
run_tool --project-path="$project" ../configs/absolute.xml
ok=0
[ $rc -eq 0 ] || { echo "     exit code $rc: $(head -3 <<<"$err")"; ok=1; }
contains "$err" "has no geometry" && { echo "     $(grep -m1 'has no geometry' <<<"$err")"; ok=1; }
[ $ok -eq 0 ] && { check_output ../models/absolute/absolute.xml "$output" || ok=1; }
for copy in meshes/link.obj meshes/terrain.png.mj materials/checker.png; do
  [ -s "$output/absolute/$copy" ] || { echo "     no copy $copy"; ok=1; }
done
expect "a mesh, texture and height field named by absolute paths inside the model's folder are read" $ok

# An empty file element is reported and skipped; the run goes on, and fails
# when it imported nothing at all.
write_config "$work/configs/emptyfile.xml" false false true "" ../models/pendulum/pendulum.xml
run_tool --project-path="$project" ../configs/emptyfile.xml
expect "an empty file element: reported, the run goes on (exit $rc)" \
  $([ $rc -eq 0 ] && contains "$err" "Empty mjcf file path found" && contains "$out" "1 model imported." && contains "$out" "Import successful."; echo $?)
write_config "$work/configs/onlyempty.xml" false false true ""
bad_case "a configuration whose only file element is empty" "No model was imported: the configuration names no model file" \
  --project-path="$project" ../configs/onlyempty.xml

# ---- model files with blanks, quotes, markup characters and non-ASCII letters in their names

for name in "my arm" "arm \"quoted\" 'twice'" "bras articulé" "R&D arm <2>"; do
  mkdir -p "$work/models/$name"
  cp -r "$examples/models/arm/meshes" "$examples/models/arm/textures" "$work/models/$name/"
  cp "$examples/models/arm/arm.xml" "$work/models/$name/$name.xml"
  write_config "$work/configs/named.xml" false false true "../models/$name/$name.xml"
  run_tool --project-path="$project" ../configs/named.xml
  ok=0
  [ $rc -eq 0 ] || { echo "     exit code $rc: $(head -3 <<<"$err")"; ok=1; }
  [ -f "$output/$name.usda" ] || { echo "     no stage $name.usda"; ok=1; }
  [ $ok -eq 0 ] && { check_output "../models/$name/$name.xml" "$output" || ok=1; }
  expect "a model file named '$name' imports" $ok
done

# ---- --local on this machine's /sys/class/net -------------------------------

machine_id=""
for entry in $(ls -d /sys/class/net/* 2>/dev/null | LC_ALL=C sort); do
  [ "$(basename "$entry")" = lo ] && continue
  [ -f "$entry/address" ] && [ -r "$entry/address" ] || continue
  address="$(head -n 1 "$entry/address")"
  if [ -n "$address" ]; then
    machine_id="${address//:/}"
    break
  fi
done
local_project="$(make_project localproj)"
write_config "$work/configs/local.xml" false false true ../models/pendulum/pendulum.xml
if [ -n "$machine_id" ]; then
  run_tool --local --project-path="$local_project" ../configs/local.xml
  ok=0
  [ $rc -eq 0 ] || { echo "     exit code $rc: $(head -3 <<<"$err")"; ok=1; }
  contains "$out" "[--local] Using machine-specific subdirectory: $machine_id" || { echo "     no line naming $machine_id"; ok=1; }
  [ ! -e "$local_project/Assets/Importer" ] || { echo "     wrote into Assets/Importer"; ok=1; }
  [ $ok -eq 0 ] && { check_output ../models/pendulum/pendulum.xml "$local_project/Assets/$machine_id/Importer" || ok=1; }
  expect "--local writes below Assets/$machine_id/Importer" $ok
else
  bad_case "--local without a hardware address" "Error: --local flag requires a valid MAC address, but none could be read from /sys/class/net/." \
    --local --project-path="$local_project" ../configs/local.xml
fi

# ---- an asset processor that accepts and never answers --------------------

if port_in_use; then
  fail "the stale asset processor case needs port $pavane_port free"
else
  node -e "require('net').createServer(() => {}).listen($pavane_port, '127.0.0.1', () => console.log('listening'))" >"$work/stale.log" 2>&1 &
  stale_pid=$!
  for _ in $(seq 50); do grep -q listening "$work/stale.log" && break; sleep 0.1; done
  stale_project="$(make_project staleproj)"
  write_config "$work/configs/stale.xml" false false false ../models/pendulum/pendulum.xml
  run_tool --project-path="$stale_project" ../configs/stale.xml
  kill "$stale_pid" 2>/dev/null
  wait "$stale_pid" 2>/dev/null
  stop_left_processes
  ok=0
  [ $rc -eq 1 ] || { echo "     exit code $rc, expected 1"; ok=1; }
  contains "$out" "Import successful." || { echo "     the import itself did not succeed"; ok=1; }
  contains "$err" "Failed to process USD asset: Assets/Importer/pendulum.usda" || { echo "     no failure line: $(tail -3 <<<"$err")"; ok=1; }
  contains "$err" "Failed to connect to DazazIredizire" || { echo "     no connection failure: $(tail -3 <<<"$err")"; ok=1; }
  [ "$seconds" -ge 10 ] || { echo "     ended after ${seconds} s, before the 10 s wait"; ok=1; }
  # 3 s + 15 s of time-outs, with room for a loaded machine.
  [ "$seconds" -le 60 ] || { echo "     ended only after ${seconds} s"; ok=1; }
  expect "a stale asset processor: the connection gives up after its time-outs, exit 1 (${seconds} s)" $ok
fi

# ---- the wait for a path that names no stage, against the real stand-in ------

# Without file elements nothing is imported: the run fails at once, and no
# asset processor is asked to wait for a stage that does not exist.
write_config "$work/configs/nofile.xml" false false false
folder_project="$(make_project folderproj)"
run_tool --project-path="$folder_project" ../configs/nofile.xml
ok=0
[ $rc -eq 1 ] || { echo "     exit code $rc, expected 1"; ok=1; }
contains "$out" "Import successful." && { echo "     a success line for the empty list"; ok=1; }
contains "$out" "Waiting for asset processing" && { echo "     waited for the asset processor"; ok=1; }
contains "$err" "No model was imported: the configuration names no model file" || { echo "     no failure line: $(tail -3 <<<"$err")"; ok=1; }
expect "a list without file elements fails at once, exit 1 (${seconds} s)" $ok

# ---- the README's run command ----------------------------------------------

if port_in_use; then
  fail "the example run needs port $pavane_port free, so that no asset processor answers"
else
  build_dir="$(dirname "$(dirname "$tool")")"
  example_output="$examples/ExampleProject/Assets/Importer"
  had_output=0
  [ -e "$example_output" ] && had_output=1
  # What a configure or a build of the tree would touch.
  build_state() { stat -c '%n %s %.9Y' "$build_dir/CMakeCache.txt" "$build_dir/build.ninja" "$tool"; }
  build_before="$(build_state)"
  started=$SECONDS
  BUILD_DIR="$build_dir" timeout 900 "$repo_root/scripts/import-example" >"$work/stdout" 2>"$work/stderr"
  rc=$?
  out="$(cat "$work/stdout")"
  err="$(cat "$work/stderr")"
  ok=0
  [ $rc -eq 0 ] || { echo "     exit code $rc: $(tail -3 <<<"$err")"; ok=1; }
  [ "$(build_state)" = "$build_before" ] || { echo "     the build under test was configured or built again"; ok=1; }
  contains "$err" "Assert:" && { echo "     an assertion fired: $(grep -m1 "Assert:" <<<"$err")"; ok=1; }
  for line in "Import successful." "Import and processing completed successfully."; do
    contains "$out" "$line" || { echo "     no line: $line"; ok=1; }
  done
  for model in pendulum arm terrain; do
    contains "$out$err" "import successful: models/$model/$model.xml" || { echo "     no trace line for $model"; ok=1; }
    check_output "$examples/models/$model/$model.xml" "$example_output" || ok=1
  done
  stop_left_processes
  expect "the README's example run imports the examples and waits for the asset processor ($((SECONDS - started)) s)" $ok
  [ $had_output -eq 1 ] || rm -rf "$example_output"
fi

finish
