#!/usr/bin/env bash
# Acceptance of where the batch importer writes, run against the built tool:
#   writes.sh <path of the MujocoImporter binary>
# - a model with an inline (vertex) mesh in a read-only folder that already
#   holds a file of the generated mesh's name imports, the folder stays exactly
#   as it was and the generated mesh arrives in the output;
# - six runs at once, of six models of the same file name into six projects,
#   all succeed and leave nothing in the temporary directory;
# - two mesh files of one name from two folders (d1/x.obj, d2/x.obj) get a copy
#   each, a file two meshes share gets one, each geom names its own file's
#   copy, and the stage matches the model MuJoCo 3 compiles;
# - a model file, mesh file and geom named past 240 bytes import: the stage,
#   its folder, the copy and the payload take shortened names, the stage keeps
#   the model's name (with split_usd off and on);
# - a stage that cannot be written (files limited in size) fails the import;
# - a symbolic link planted in the output as the stage's file is replaced, not
#   written through; one planted as the model's mesh folder is refused, and
#   nothing lands where either points.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: writes.sh <MujocoImporter binary>" >&2
  exit 2
fi
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/acceptance_lib.sh"
make_sandbox

# Every entry below the folder with its type, mode, size and time.
listing() {
  find "$1" -printf '%P %y %m %s %T@\n' | LC_ALL=C sort | md5sum
}

# ---- an inline mesh in a read-only model folder ------------------------------

mkdir -p "$work/models/cloud/meshes"
cat >"$work/models/cloud/cloud.xml" <<'MODEL'
<mujoco model="cloud">
  <compiler meshdir="meshes"/>
  <asset>
    <mesh name="pc" vertex="0 0 0  0.1 0 0  0 0.1 0  0 0 0.1"/>
  </asset>
  <worldbody>
    <body name="b" pos="0 0 1">
      <freejoint/>
      <geom type="mesh" mesh="pc"/>
    </body>
  </worldbody>
</mujoco>
MODEL
echo "the user's own file" >"$work/models/cloud/meshes/pc_gen.stl"
cp "$work/models/cloud/meshes/pc_gen.stl" "$work/users_file"
chmod -R a-w "$work/models/cloud"
before="$(listing "$work/models/cloud")"
project="$(make_project cloudproj)"
write_config "$work/configs/cloud.xml" false false true ../models/cloud/cloud.xml
run_tool --project-path="$project" ../configs/cloud.xml
ok=0
[ $rc -eq 0 ] || { echo "     exit code $rc: $(tail -3 <<<"$err")"; ok=1; }
[ "$(listing "$work/models/cloud")" = "$before" ] || { echo "     the model's folder changed"; ok=1; }
cmp -s "$work/models/cloud/meshes/pc_gen.stl" "$work/users_file" || { echo "     the user's pc_gen.stl was overwritten"; ok=1; }
# 84 bytes of header and count, 50 per triangle of the tetrahedron's hull.
size="$(stat -c %s "$project/Assets/Importer/cloud/meshes/pc_gen.stl" 2>/dev/null)"
[ "$size" = 284 ] || { echo "     generated mesh in the output: ${size:-missing}"; ok=1; }
[ $ok -eq 0 ] && { check_output ../models/cloud/cloud.xml "$project/Assets/Importer" || ok=1; }
[ -z "$(ls -A "$work/tmp")" ] || { echo "     left in the temporary directory: $(ls -A "$work/tmp" | head -3)"; ok=1; }
chmod -R u+w "$work/models/cloud"
expect "an inline mesh in a read-only model folder imports; the folder is unchanged" $ok

# ---- six runs at once, models of one file name, six projects -----------------
# A model large enough that the runs overlap while they convert and copy.

pids=()
for i in 1 2 3 4 5 6; do
  mkdir -p "$work/models/same$i"
  cp /usr/share/mujoco/model/humanoid/humanoid.xml "$work/models/same$i/robot.xml"
  make_project "same$i" >/dev/null
  write_config "$work/configs/same$i.xml" false false true "../models/same$i/robot.xml"
  (cd "$work/cwd" && timeout 600 "$tool" --project-path="$work/same$i" "../configs/same$i.xml" >"$work/same$i.out" 2>"$work/same$i.err"
   echo $? >"$work/same$i.rc") &
  pids+=($!)
done
wait "${pids[@]}"
ok=0
for i in 1 2 3 4 5 6; do
  code="$(cat "$work/same$i.rc")"
  [ "$code" = 0 ] || { echo "     run $i: exit code $code: $(tail -3 "$work/same$i.err")"; ok=1; continue; }
  grep -q "Import successful." "$work/same$i.out" || { echo "     run $i: no success line"; ok=1; }
  check_output "../models/same$i/robot.xml" "$work/same$i/Assets/Importer" || ok=1
done
[ -z "$(ls -A "$work/tmp")" ] || { echo "     left in the temporary directory: $(ls -A "$work/tmp" | head -3)"; ok=1; }
expect "six runs at once of same-named models into six projects all succeed" $ok

# ---- two mesh files of one name from two folders -----------------------------

mkdir -p "$work/models/twox/d1" "$work/models/twox/d2"
printf 'v 0 0 0\nv 0.1 0 0\nv 0 0.1 0\nv 0 0 0.1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n' >"$work/models/twox/d1/x.obj"
printf 'v 0 0 0\nv 0.2 0 0\nv 0.2 0.2 0\nv 0 0.2 0\nv 0 0 0.2\nf 1 4 3 2\nf 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\n' >"$work/models/twox/d2/x.obj"
cat >"$work/models/twox/twox.xml" <<'MODEL'
<mujoco model="twox">
  <asset>
    <mesh name="tetra" file="d1/x.obj"/>
    <mesh name="pyramid" file="d2/x.obj"/>
    <mesh name="tetra_again" file="d2/../d1/x.obj"/>
  </asset>
  <worldbody>
    <body name="b" pos="0 0 1">
      <freejoint/>
      <geom name="g1" type="mesh" mesh="tetra"/>
      <geom name="g2" type="mesh" mesh="pyramid" pos="0.5 0 0"/>
      <geom name="g3" type="mesh" mesh="tetra_again" pos="-0.5 0 0"/>
    </body>
  </worldbody>
</mujoco>
MODEL
project="$(make_project twoxproj)"
output="$project/Assets/Importer"
write_config "$work/configs/twox.xml" false false true ../models/twox/twox.xml
run_tool --project-path="$project" ../configs/twox.xml
ok=0
[ $rc -eq 0 ] || { echo "     exit code $rc: $(tail -3 <<<"$err")"; ok=1; }
[ $ok -eq 0 ] && { check_output ../models/twox/twox.xml "$output" || ok=1; }
copies="$(ls "$output/twox/meshes" 2>/dev/null | tr '\n' ' ')"
[ "$copies" = "x.obj x_1.obj " ] || { echo "     copies: $copies"; ok=1; }
# Each geom's meshFile names a copy of the file its mesh came from.
named="$(cd "$work/cwd" && node "$checker" list "$output/twox.usda" | node -e '
  let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () => {
    const files = {};
    for (const layer of JSON.parse(s))
      for (const prims of Object.values(layer.prims))
        for (const prim of prims)
          if (prim.attributes.meshFile && prim.attributes.name) files[prim.attributes.name] = prim.attributes.meshFile;
    process.stdout.write(["g1", "g2", "g3"].map((g) => `${g}=${files[g]}`).join(" "));
  });')"
for pair in "g1 d1" "g2 d2" "g3 d1"; do
  set -- $pair
  file="$(sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$named")"
  cmp -s "$output/$file" "$work/models/twox/$2/x.obj" || { echo "     $1 names '${file}', not the copy of $2/x.obj ($named)"; ok=1; }
done
expect "mesh files of one name from two folders get a copy each, named by their own geoms" $ok


# ---- names too long for a file name -----------------------------------------
# A model file of 249 bytes and more, a mesh file name and a geom name past
# 240 bytes: the stage, its folder, the copy and the payload get shortened
# names, the stage keeps the model's name, and the import succeeds.

long_stem="$(printf 'r%.0s' $(seq 245))"
long_mesh="$(printf 'm%.0s' $(seq 246)).obj"
long_geom="$(printf 'g%.0s' $(seq 300))"
mkdir -p "$work/models/long"
printf 'v 0 0 0\nv 0.1 0 0\nv 0 0.1 0\nv 0 0 0.1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n' >"$work/models/long/$long_mesh"
cat >"$work/models/long/$long_stem.xml" <<MODEL
<mujoco model="long">
  <asset><mesh name="tetra" file="$long_mesh"/></asset>
  <worldbody>
    <body name="b" pos="0 0 1"><freejoint/><geom name="$long_geom" type="mesh" mesh="tetra"/></body>
  </worldbody>
</mujoco>
MODEL
stage_stem="$(node --input-type=module -e "import { madeFileName } from '$acceptance_dir/PrimNames.mjs'; process.stdout.write(madeFileName(process.argv[1]))" "$long_stem")"
for split in false true; do
  project="$(make_project "long$split")"
  output="$project/Assets/Importer"
  write_config "$work/configs/long.xml" "$split" false true "../models/long/$long_stem.xml"
  run_tool --project-path="$project" ../configs/long.xml
  ok=0
  [ $rc -eq 0 ] || { echo "     exit code $rc: $(grep -v -E '^(Warning|Error): \.\./' <<<"$err" | head -3)"; ok=1; }
  [ ${#stage_stem} -le 240 ] && [ -f "$output/$stage_stem.usda" ] || { echo "     no stage $stage_stem.usda: $(ls "$output" | cut -c1-60)"; ok=1; }
  longest="$(find "$output" -printf '%f\n' | awk '{ if (length($0) > n) n = length($0) } END { print n }')"
  [ "$longest" -le 245 ] || { echo "     a name of $longest bytes in the output"; ok=1; }
  flags=()
  [ "$split" = true ] && flags=(--split)
  [ $ok -eq 0 ] && { check_output "../models/long/$long_stem.xml" "$output" "${flags[@]}" || ok=1; }
  [ -z "$(ls -A "$work/tmp")" ] || { echo "     left in the temporary directory: $(ls -A "$work/tmp" | head -3)"; ok=1; }
  expect "names too long for a file name are shortened, the model's kept on the stage (split_usd $split)" $ok
done

# ---- a file that cannot be written -------------------------------------------
# Files limited to 16 kB (the framework's own small files fit): the stage of
# the humanoid does not, and the import fails instead of reporting success.

mkdir -p "$work/models/limited"
cp /usr/share/mujoco/model/humanoid/humanoid.xml "$work/models/limited/humanoid.xml"
project="$(make_project limited)"
write_config "$work/configs/limited.xml" false false true ../models/limited/humanoid.xml
(trap '' XFSZ; ulimit -f 16; run_tool --project-path="$project" ../configs/limited.xml; exit $rc)
rc=$?
out="$(cat "$work/stdout")"
err="$(cat "$work/stderr")"
ok=0
[ $rc -eq 1 ] || { echo "     exit code $rc, expected 1"; ok=1; }
contains "$out" "Import successful." && { echo "     reports success"; ok=1; }
grep -q "^../models/limited/humanoid.xml: Cannot write file '.*/humanoid.usda'" <<<"$err" || { echo "     no failure naming the stage: $(grep -v -E '^(Warning|Error): \.\./' <<<"$err" | head -3)"; ok=1; }
[ ! -e "$project/Assets/Importer/humanoid.usda" ] || { echo "     a stage reached the output"; ok=1; }
expect "a stage that cannot be written fails the import" $ok

# ---- links planted in the output ------------------------------------------------

mkdir -p "$work/models/linked" "$work/outside/meshes"
printf 'v 0 0 0\nv 0.1 0 0\nv 0 0.1 0\nv 0 0 0.1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n' >"$work/models/linked/tetra.obj"
cat >"$work/models/linked/linked.xml" <<'MODEL'
<mujoco model="linked">
  <asset>
    <mesh name="tetra" file="tetra.obj"/>
  </asset>
  <worldbody>
    <body name="b" pos="0 0 1">
      <freejoint/>
      <geom type="mesh" mesh="tetra"/>
    </body>
  </worldbody>
</mujoco>
MODEL
echo "a file outside the project" >"$work/outside/victim.usda"
project="$(make_project linkedproj)"
output="$project/Assets/Importer"
mkdir -p "$output"
ln -s "$work/outside/victim.usda" "$output/linked.usda"
write_config "$work/configs/linked.xml" false false true ../models/linked/linked.xml
run_tool --project-path="$project" ../configs/linked.xml
ok=0
[ $rc -eq 0 ] || { echo "     exit code $rc: $(tail -3 <<<"$err")"; ok=1; }
[ "$(cat "$work/outside/victim.usda")" = "a file outside the project" ] || { echo "     the link's target was overwritten"; ok=1; }
[ -f "$output/linked.usda" ] && [ ! -L "$output/linked.usda" ] || { echo "     the stage is not a file of its own"; ok=1; }
[ $ok -eq 0 ] && { check_output ../models/linked/linked.xml "$output" || ok=1; }
expect "a link planted as the stage's file is replaced, its target untouched" $ok

rm -rf "$output/linked" "$output/linked.usda"
mkdir -p "$output/linked"
ln -s "$work/outside/meshes" "$output/linked/meshes"
run_tool --project-path="$project" ../configs/linked.xml
ok=0
[ $rc -ne 0 ] || { echo "     the run succeeded"; ok=1; }
[ -z "$(ls -A "$work/outside/meshes")" ] || { echo "     written through the link: $(ls -A "$work/outside/meshes")"; ok=1; }
contains "$out$err" "symbolic link" || { echo "     no word of the link: $(tail -3 <<<"$out$err")"; ok=1; }
expect "a link planted as the mesh folder is refused; nothing lands where it points" $ok

finish
