#!/usr/bin/env bash
# Models holding content the reader does not read (attach with its model
# asset, composite, lights, and the flexes and skins of deformable), builtin textures with random marks, whose pixels come
# from MuJoCo's compile, and models with frames and replicates, in
# bodies and in included files, and with .msh meshes and .bin height fields,
# which it reads:
#   unread_content.sh <path of the MujocoImporter binary>
# Each import must still succeed (exit 0, "Import successful."), warn once per
# element left out with its file, line and contents (once per kind and file
# with the count for lights, flexes and skins), close the model with one
# line counting them, and write the rest of the model as MuJoCo 3 compiles it:
# the stage is compared with a copy of the model without the left-out elements,
# or with the model itself where only a shape is missing (a mesh or height field
# left out keeps its geom) or nothing the stage holds (textures).
set -uo pipefail

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: unread_content.sh <MujocoImporter binary>" >&2
  exit 2
fi
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/acceptance_lib.sh"
make_sandbox

# The binary files: a tetrahedron as .msh (counts of vertices, normals,
# texture coordinates and faces, then the arrays) and a 3 x 3 height field as
# .bin (rows, columns, then the heights), all little-endian.
write_binary_files() {
  node -e '
    const fs = require("fs");
    const ints = (a) => Buffer.from(new Int32Array(a).buffer);
    const floats = (a) => Buffer.from(new Float32Array(a).buffer);
    fs.writeFileSync(process.argv[1], Buffer.concat([ints([4, 0, 0, 4]),
      floats([0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1]), ints([0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3])]));
    fs.writeFileSync(process.argv[2], Buffer.concat([ints([3, 3]), floats([0, 1, 0, 1, 2, 1, 0, 1, 0])]));
  ' "$1" "$2"
}

m="$work/models"

write "$m/frame/frame.xml" <<'EOF'
<mujoco>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <frame name="rig" pos="0 0 1">
      <body name="a"><joint type="hinge"/><geom type="sphere" size="0.1"/>
        <body name="b"><geom type="box" size="0.1 0.1 0.1"/></body>
      </body>
    </frame>
    <body name="kept" pos="1 0 0">
      <frame><geom type="sphere" size="0.05"/></frame>
      <geom type="capsule" size="0.1 0.2"/>
    </body>
  </worldbody>
</mujoco>
EOF

write "$m/replicate/particles.xml" <<'EOF'
<mujoco>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <replicate count="1000" offset="0.01 0 0">
      <body name="p" pos="0 0 0.5"><freejoint/><geom type="sphere" size="0.004"/></body>
    </replicate>
    <body name="lid" pos="0 0 1"><geom type="box" size="0.5 0.5 0.01"/></body>
  </worldbody>
</mujoco>
EOF

write "$m/texture/checker.xml" <<'EOF'
<mujoco>
  <asset>
    <texture name="grid" type="2d" builtin="checker" rgb1="1 1 1" rgb2="0 0 0" width="64" height="64"/>
    <texture name="sky" type="skybox" builtin="gradient" rgb1="1 1 1" rgb2="0 0 1" width="64" height="64"/>
    <texture name="dots" type="2d" builtin="flat" mark="random" random="0.1" width="16" height="16"/>
    <material name="floor" texture="grid" rgba="0.8 0.8 0.8 1"/>
    <material name="dotted" texture="dots"/>
  </asset>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1" material="floor"/>
    <body name="ball" pos="0 0 1"><freejoint/><geom type="sphere" size="0.1" material="dotted"/></body>
  </worldbody>
</mujoco>
EOF

write "$m/mesh/cup.xml" <<'EOF'
<mujoco>
  <asset>
    <mesh name="tet" file="tet.msh"/>
  </asset>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <body name="cup"><geom type="mesh" mesh="tet"/><geom type="sphere" size="0.1"/></body>
  </worldbody>
</mujoco>
EOF

write "$m/hfield/terrain.xml" <<'EOF'
<mujoco>
  <asset>
    <hfield name="terrain" file="terrain.bin" size="1 1 0.2 0.1"/>
  </asset>
  <worldbody>
    <geom name="ground" type="hfield" hfield="terrain"/>
    <body name="ball" pos="0 0 1"><freejoint/><geom type="sphere" size="0.1"/></body>
  </worldbody>
</mujoco>
EOF
write_binary_files "$m/mesh/tet.msh" "$m/hfield/terrain.bin"

write "$m/attach/parts/gripper.xml" <<'EOF'
<mujoco>
  <worldbody>
    <body name="finger"><geom type="box" size="0.1 0.1 0.1"/></body>
  </worldbody>
</mujoco>
EOF
write "$m/attach/arm.xml" <<'EOF'
<mujoco>
  <asset>
    <model name="gripper" file="parts/gripper.xml"/>
  </asset>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <body name="mount"><geom type="sphere" size="0.1"/>
      <attach model="gripper" body="finger" prefix="g_"/>
    </body>
  </worldbody>
</mujoco>
EOF
write "$m/attach/rest/arm.xml" <<'EOF'
<mujoco>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <body name="mount"><geom type="sphere" size="0.1"/>
    </body>
  </worldbody>
</mujoco>
EOF

write "$m/composite/cable.xml" <<'EOF'
<mujoco>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <composite type="cable" curve="s" count="6 1 1" size="1" prefix="c" initial="none">
      <geom type="capsule" size=".01"/>
    </composite>
    <body name="post" pos="0 0 0.5"><geom type="cylinder" size="0.05 0.5"/></body>
  </worldbody>
</mujoco>
EOF
write "$m/composite/rest/cable.xml" <<'EOF'
<mujoco>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <body name="post" pos="0 0 0.5"><geom type="cylinder" size="0.05 0.5"/></body>
  </worldbody>
</mujoco>
EOF

write "$m/lights/lamps.xml" <<'EOF'
<mujoco>
  <deformable>
    <flex name="cloth" dim="2" body="world world world" vertex="0 0 1 1 0 1 0 1 1" element="0 1 2"/>
    <skin name="wrap" vertex="0 0 0 1 0 0 0 1 0" face="0 1 2"><bone body="post" bindpos="0 0 0" bindquat="1 0 0 0" vertid="0 1 2" vertweight="1 1 1"/></skin>
  </deformable>
  <worldbody>
    <light name="sun" pos="0 0 3" dir="0 0 -1"/>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <body name="post" pos="0 0 0.5"><light pos="0 0 1"/><geom type="cylinder" size="0.05 0.5"/></body>
    <frame pos="0.5 0 0"><light pos="0 0 2"/><light pos="1 0 2"/></frame>
  </worldbody>
</mujoco>
EOF
# What is left of it is what is left of the cable scene, under the model's own name.
mkdir -p "$m/lights/rest" && cp "$m/composite/rest/cable.xml" "$m/lights/rest/lamps.xml"

write "$m/include/parts/leg.xml" <<'EOF'
<mujoco>
  <body name="leg">
    <geom type="capsule" size="0.05 0.2"/>
    <frame name="foot"><geom type="box" size="0.1 0.05 0.02"/></frame>
  </body>
</mujoco>
EOF
write "$m/include/walker.xml" <<'EOF'
<mujoco>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <include file="parts/leg.xml"/>
  </worldbody>
</mujoco>
EOF

write "$m/nested/parts/part.xml" <<'EOF'
<mujoco>
  <frame pos="0 0 1" euler="0 0 90">
    <body name="part"><geom size="0.1"/><joint/></body>
  </frame>
</mujoco>
EOF
write "$m/nested/rig.xml" <<'EOF'
<mujoco>
  <default><default class="red"><geom rgba="1 0 0 1"/></default></default>
  <worldbody>
    <frame pos="0 0 1" quat="1 0 0 1" childclass="red">
      <geom name="floor" type="plane" size="1 1 0.1"/>
      <replicate count="3" offset="0.5 0 0" euler="0 0 30" sep="-">
        <body name="b"><geom size="0.1"/><joint/>
          <replicate count="2" offset="0 0.2 0"><frame axisangle="0 1 0 45"><geom name="g" type="capsule" fromto="0 0 0 0.1 0 0" size="0.01"/></frame></replicate>
        </body>
      </replicate>
      <replicate count="2" offset="0 1 0"><include file="parts/part.xml"/></replicate>
    </frame>
  </worldbody>
  <worldbody><body name="second" pos="0 0 2"><camera name="c"/><freejoint/><geom size="0.1"/></body></worldbody>
</mujoco>
EOF

write "$m/names/joints.xml" <<'EOF'
<mujoco>
  <worldbody>
    <body name="leg">
      <joint name="hinge-a" type="hinge" axis="1 0 0"/><joint name="hinge_a" type="hinge" axis="0 1 0"/>
      <joint name="hinge_a_1" type="slide"/><joint name="左腿" type="hinge"/><joint name="右腿" type="slide" axis="0 1 0"/>
      <joint type="hinge" axis="0 0 1"/><geom type="capsule" size="0.05 0.2"/>
      <body name="foot" pos="0 0 0.3"><joint name="hinge.a" type="hinge"/><geom type="box" size="0.1 0.1 0.1"/></body>
    </body>
  </worldbody>
</mujoco>
EOF

write "$m/plain/plain.xml" <<'EOF'
<mujoco>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <body name="arm"><joint type="hinge"/><geom type="capsule" size="0.05 0.2"/>
      <body name="hand" pos="0 0 0.3"><geom type="box" size="0.1 0.1 0.1"/></body>
    </body>
  </worldbody>
</mujoco>
EOF

# closing_line MODEL COUNT: the line the import ends a model with.
closing_line() {
  if [ "$2" -eq 1 ]; then echo "$1: 1 element left out (see warnings)"; else echo "$1: $2 elements left out (see warnings)"; fi
}

count=0
# run_case WHAT MODEL COUNT CHECKED_MODEL WARNING...: imports MODEL alone; each
# WARNING, with "@" standing for the model's path, must be among the trace
# warnings, which must number COUNT (LINES in the environment when kinds
# counted once per file make them fewer); the stage is compared with CHECKED_MODEL.
run_case() {
  local what="$1" model="$2" expected="$3" checked="$4"
  shift 4
  count=$((count + 1))
  local project output config
  project="$(make_project "case$count")"
  output="$project/Assets/Importer"
  config="$work/configs/case$count.xml"
  write_config "$config" false false true "$model"
  run_tool --project-path="$project" "$config"
  local ok=0
  [ $rc -eq 0 ] || { echo "     exit code $rc: $(tail -3 <<<"$err")"; ok=1; }
  contains "$out" "Import successful." || { echo "     no success line"; ok=1; }
  local closing found
  found="$(grep -c 'left out (see warnings)$' <<<"$out")"
  if [ "$expected" -eq 0 ]; then
    [ "$found" -eq 0 ] || { echo "     a closing line for a model with nothing left out: $(grep 'left out' <<<"$out")"; ok=1; }
  else
    closing="$(closing_line "$model" "$expected")"
    [ "$found" -eq 1 ] && grep -qxF "$closing" <<<"$out" || { echo "     closing line missing or wrong, expected: $closing"; ok=1; }
  fi
  local warnings
  warnings="$(grep -c 'MjcfParser: .* left out' <<<"$err")"
  [ "$warnings" -eq "${LINES:-$expected}" ] || { echo "     $warnings left-out warnings, expected ${LINES:-$expected}"; ok=1; }
  local warning
  for warning in "$@"; do
    contains "$err" "MjcfParser: ${warning/#@/$model}" || { echo "     no warning: ${warning/#@/$model}"; ok=1; }
  done
  [ $ok -eq 0 ] && { check_output "$checked" "$output" || ok=1; }
  expect "$what (${seconds} s)" $ok
}

# Frames and replicates leave nothing out: the stage holds what MuJoCo compiles.
run_case "frames in worldbody and in a body" "$m/frame/frame.xml" 0 "$m/frame/frame.xml"
run_case "replicate of 1000 particle bodies" "$m/replicate/particles.xml" 0 "$m/replicate/particles.xml"
# The checker and the gradient are baked; random marks take MuJoCo's compiled pixels.
run_case "builtin textures, random marks from MuJoCo's compile" "$m/texture/checker.xml" 0 "$m/texture/checker.xml"
[ -s "$work/case$count/Assets/Importer/checker/materials/dots.png" ]
expect "the random-mark texture is written beside the other texture copies" $?
# MuJoCo's binary forms are read: nothing is left out of these two.
run_case "mesh in the binary .msh form, read" "$m/mesh/cup.xml" 0 "$m/mesh/cup.xml"
run_case "height field in the binary .bin form, read" "$m/hfield/terrain.xml" 0 "$m/hfield/terrain.xml"
run_case "attach and its model asset" "$m/attach/arm.xml" 2 "$m/attach/rest/arm.xml" \
  '@:3: model "gripper" left out; it held file "parts/gripper.xml"' \
  '@:8: attach left out; it held model "gripper", body "finger", prefix "g_"'
run_case "composite" "$m/composite/cable.xml" 1 "$m/composite/rest/cable.xml" \
  '@:4: composite left out; it held type "cable", count "6 1 1", 1 geom'
LINES=3 run_case "lights, and a deformable section's flex and skin: one line per kind" "$m/lights/lamps.xml" 6 "$m/lights/rest/lamps.xml" \
  '@:7: 4 lights left out (the first on this line)' '@:3: 1 flex left out' '@:4: 1 skin left out'
run_case "a frame inside an included file" "$m/include/walker.xml" 0 "$m/include/walker.xml"
run_case "nested frames and replicates around an include, in two world bodies" "$m/nested/rig.xml" 0 "$m/nested/rig.xml"
# Joints whose names give one prim name keep a prim each; MuJoCo's names are kept as display names.
run_case "joints whose names collide within one body" "$m/names/joints.xml" 0 "$m/names/joints.xml"
run_case "a model without such content" "$m/plain/plain.xml" 0 "$m/plain/plain.xml"

# One run over several models: one closing line per model that lost content,
# none for the model that lost nothing, and still a success.
project="$(make_project "together")"
write_config "$work/configs/together.xml" false false true "$m/composite/cable.xml" "$m/plain/plain.xml" "$m/attach/arm.xml"
run_tool --project-path="$project" "$work/configs/together.xml"
ok=0
[ $rc -eq 0 ] || { echo "     exit code $rc"; ok=1; }
expected_lines="$(closing_line "$m/composite/cable.xml" 1)"$'\n'"$(closing_line "$m/attach/arm.xml" 2)"
[ "$(grep 'left out (see warnings)$' <<<"$out")" = "$expected_lines" ] || { echo "     closing lines: $(grep 'left out' <<<"$out")"; ok=1; }
# Shut-down reports may follow; the success line comes after the last closing line.
last_closing="$(grep -n 'left out (see warnings)$' <<<"$out" | tail -1 | cut -d: -f1)"
success="$(grep -n '^Import successful\.$' <<<"$out" | tail -1 | cut -d: -f1)"
[ -n "$success" ] && [ "${success:-0}" -gt "${last_closing:-0}" ] || { echo "     the success line does not follow the closing lines"; ok=1; }
expect "three models in one run: one closing line each for the two that lost content" $ok

finish
