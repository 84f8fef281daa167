#!/usr/bin/env bash
# Models whose compiled values MuJoCo 3 derives from more than the element
# itself: a geom's own rgba over its class's material, primitive geoms fitted
# to meshes (the box of the same inertia, fitaabb, fitscale, a shell mesh),
# discardvisual, cameras turned by their default class, free bodies aligned
# with their inertial frames (freejoint align, compiler alignfree), cameras
# aimed at a body or its centre of mass, keys that only size's nkey gives,
# shapes along fromto segments, strippath, inertiafromgeom and materials of
# default classes:
#   compiled_values.sh <path of the MujocoImporter binary>
# Each import must succeed, and its stage must hold what MuJoCo compiles, as
# check_stage.mjs compares it, with split_usd and generate_lod each off and on.
set -uo pipefail

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: compiled_values.sh <MujocoImporter binary>" >&2
  exit 2
fi
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/acceptance_lib.sh"
make_sandbox

m="$work/models"

# An L-shaped prism, whose principal axes lie askew to the file's axes.
write "$m/fit/ell.obj" <<'EOF'
v 0.3 -0.2 0.1
v 2.3 -0.2 0.1
v 2.3 0.8 0.1
v 1.3 0.8 0.1
v 1.3 1.8 0.1
v 0.3 1.8 0.1
v 0.3 -0.2 1.1
v 2.3 -0.2 1.1
v 2.3 0.8 1.1
v 1.3 0.8 1.1
v 1.3 1.8 1.1
v 0.3 1.8 1.1
f 1 3 2
f 1 4 3
f 1 5 4
f 1 6 5
f 7 8 9
f 7 9 10
f 7 10 11
f 7 11 12
f 1 2 8
f 1 8 7
f 2 3 9
f 2 9 8
f 3 4 10
f 3 10 9
f 4 5 11
f 4 11 10
f 5 6 12
f 5 12 11
f 6 1 7
f 6 7 12
EOF
fitted() {
  cat <<EOF
<mujoco>$1
  <asset><mesh name="ell" file="ell.obj"/><mesh name="shell" file="ell.obj" inertia="shell"/><mesh name="scaled" file="ell.obj" scale="1 2 0.5"/></asset>
  <worldbody>
    <geom name="floor" type="plane" size="5 5 0.1"/>
    <body name="b" pos="1 1 1" euler="0 10 0"><freejoint/>
      <geom name="box" type="box" mesh="ell" pos="0.1 0 0" euler="0 0 30"/>
      <geom name="sphere" type="sphere" mesh="ell"/>
      <geom name="capsule" type="capsule" mesh="ell"/>
      <geom name="cylinder" type="cylinder" mesh="ell"/>
      <geom name="ellipsoid" type="ellipsoid" mesh="ell" fitscale="1.5"/>
      <geom name="shellbox" type="box" mesh="shell"/>
      <geom name="scaledbox" type="box" mesh="scaled"/>
      <geom name="mesh" type="mesh" mesh="ell"/>
    </body>
  </worldbody>
</mujoco>
EOF
}
fitted "" | write "$m/fit/inertia.xml"
fitted '<compiler fitaabb="true"/>' | write "$m/fit/aabb.xml"

write "$m/colour/colour.xml" <<'EOF'
<mujoco>
  <asset><material name="red" rgba="1 0 0 1"/><material name="blue" rgba="0 0 1 1"/></asset>
  <default><default class="red"><geom material="red"/></default><default class="green"><geom material="red" rgba="0 1 0 1"/></default></default>
  <worldbody>
    <geom name="ownRgba" class="red" size="0.1" rgba="0 1 0 0.5"/>
    <geom name="classMaterial" class="red" size="0.1" pos="1 0 0"/>
    <geom name="ownMaterialOwnRgba" material="blue" size="0.1" rgba="0 1 0 1" pos="2 0 0"/>
    <geom name="bothFromClass" class="green" size="0.1" pos="3 0 0"/>
    <geom name="defaultGrey" class="red" size="0.1" rgba="0.5 0.5 0.5 1" pos="4 0 0"/>
  </worldbody>
</mujoco>
EOF

write "$m/discard/visual.xml" <<'EOF'
<mujoco>
  <compiler discardvisual="true"/>
  <default><default class="visual"><geom contype="0" conaffinity="0" group="2"/></default></default>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <geom name="worldVisual" class="visual" size="0.1"/>
    <body name="a" pos="0 0 1"><freejoint/>
      <geom name="visual" class="visual" size="0.2"/><geom name="collides" size="0.1"/>
      <geom name="wrapped" class="visual" type="cylinder" size="0.05 0.1"/><geom name="measured" class="visual" size="0.1" pos="0.3 0 0"/>
      <geom name="tupled" class="visual" size="0.1" pos="-0.3 0 0"/>
      <site name="s1" pos="0 0.2 0"/><site name="s2" pos="0 -0.2 0"/>
    </body>
  </worldbody>
  <tendon><spatial><site site="s1"/><geom geom="wrapped"/><site site="s2"/></spatial></tendon>
  <sensor><distance geom1="measured" geom2="floor"/></sensor>
  <custom><tuple name="t"><element objtype="geom" objname="tupled" prm="1"/></tuple></custom>
</mujoco>
EOF

write "$m/cameras/cameras.xml" <<'EOF'
<mujoco>
  <default><camera pos="1 2 3" fovy="30" euler="0 90 0"/>
    <default class="quat"><camera quat="0 0 0 1"/></default>
    <default class="zaxis"><camera zaxis="0 1 0"/></default>
  </default>
  <worldbody>
    <geom name="floor" type="plane" size="5 5 0.1"/>
    <camera name="fromMain"/>
    <camera name="ownQuat" quat="0 1 0 0"/>
    <camera name="classQuat" class="quat"/>
    <camera name="ownEuler" class="quat" euler="90 0 0"/>
    <camera name="aimed" pos="2 0 2" mode="targetbody" target="ball"/>
    <camera name="aimedCentre" pos="2 2 2" mode="targetbodycom" target="ball"/>
    <body name="ball" pos="0 0 0.5"><freejoint/><geom size="0.1" pos="0.1 0 0"/><geom type="box" size="0.1 0.2 0.3" pos="0 0.1 0"/></body>
    <body name="arm" pos="0 -3 1" euler="0 0 90" childclass="zaxis"><joint type="hinge"/><geom type="capsule" size="0.05 0.3"/>
      <camera name="childclass"/>
      <camera name="fromArm" pos="0.5 0 0.5" mode="targetbodycom" target="ball"/>
      <camera name="above" pos="0 0 3" mode="targetbody" target="arm"/>
    </body>
  </worldbody>
</mujoco>
EOF

write "$m/align/align.xml" <<'EOF'
<mujoco>
  <compiler alignfree="true"/>
  <worldbody>
    <geom name="floor" type="plane" size="10 10 0.1"/>
    <body name="parent" pos="0 0 1"><freejoint/><geom type="box" size="0.3 0.2 0.1" pos="0.1 0.2 0"/><body name="child"><geom size="0.1"/></body></body>
    <body name="one" pos="2 0 1" euler="0 0 30"><freejoint/><geom type="box" size="0.3 0.2 0.1" pos="0.1 0.2 0"/><site name="s" pos="0.3 0 0"/><camera name="rider" pos="0 0 1"/></body>
    <body name="two" pos="4 0 1"><freejoint/><geom size="0.1" pos="0.1 0 0" quat="0.9 0.1 0.3 0.2"/><geom type="capsule" fromto="0 0 0 0.3 0.1 0.2" size="0.05"/></body>
    <body name="full" pos="6 0 1"><freejoint/><inertial pos="0.1 0.2 0.3" mass="2" fullinertia="0.3 0.25 0.2 0.01 0.02 0.03"/><geom size="0.05"/></body>
    <body name="kept" pos="8 0 1"><freejoint align="false"/><geom type="box" size="0.3 0.2 0.1" pos="0.1 0.2 0"/></body>
  </worldbody>
</mujoco>
EOF
sed -e 's|<compiler alignfree="true"/>||' -e 's|<freejoint/>|<freejoint align="true"/>|g' -e 's|<freejoint align="false"/>|<freejoint/>|' "$m/align/align.xml" >"$m/align/freejoint.xml"

write "$m/keys/nkey.xml" <<'EOF'
<mujoco>
  <size nkey="3"/>
  <worldbody><body name="a" pos="0 0 1"><joint name="h" type="hinge" ref="0.3"/><geom size="0.1"/></body></worldbody>
  <actuator><motor joint="h"/></actuator>
  <keyframe><key name="k" qpos="0.5" ctrl="1"/></keyframe>
</mujoco>
EOF

# Boxes and ellipsoids laid along segments show their twist about the segment;
# sites of every shape take the segment's middle.
write "$m/fromto/fromto.xml" <<'EOF'
<mujoco>
  <worldbody>
    <body name="b" pos="0 0 1" euler="0 0 20">
      <geom name="box" type="box" size="0.05 0.07" fromto="0 0 0 0.1 -0.2 0.3"/>
      <geom name="ellipsoid" type="ellipsoid" size="0.05 0.07" fromto="0.1 0 0 0.1 0 0.4"/>
      <geom name="down" type="box" size="0.05" fromto="0 0 0 0 0 -0.5"/>
      <geom name="alongX" type="box" size="0.05 0.03" fromto="0 0 0 0.5 0 0"/>
      <geom name="capsule" type="capsule" size="0.05" fromto="0 0 0 0.3 0.2 0.1"/>
      <geom name="cylinder" type="cylinder" size="0.05" fromto="0 0 0 -0.3 0.2 0.1"/>
      <site name="boxSite" type="box" size="0.02 0.03" fromto="0 0 0 -0.1 0.1 0.1"/>
      <site name="ellipsoidSite" type="ellipsoid" size="0.02 0.03" fromto="0.2 0 0 0.2 0.3 0.1"/>
      <site name="capsuleSite" type="capsule" size="0.02" fromto="0 0 0 0.1 0.1 0.1"/>
    </body>
  </worldbody>
</mujoco>
EOF

# Mesh files named by folders of another machine, read beside the model.
write "$m/strip/strip.xml" <<'EOF'
<mujoco>
  <compiler strippath="true" meshdir="../fit"/>
  <asset><mesh name="unix" file="/home/someone/robot/meshes/ell.obj"/><mesh name="windows" file="C:\robot\meshes\ell.obj"/></asset>
  <worldbody><body name="b" pos="0 0 1"><freejoint/><geom type="mesh" mesh="unix"/><geom type="mesh" mesh="windows" pos="3 0 0"/></body></worldbody>
</mujoco>
EOF

# inertiafromgeom="true": the geoms' masses over the body's inertial element.
write "$m/fromgeoms/fromgeoms.xml" <<'EOF'
<mujoco>
  <compiler inertiafromgeom="true"/>
  <worldbody>
    <body name="a" pos="0 0 1"><freejoint/><inertial pos="1 0 0" mass="5" diaginertia="1 1 1"/>
      <geom size="0.1" mass="2"/><geom type="box" size="0.1 0.2 0.1" pos="0.3 0 0" mass="1"/>
      <body name="b" pos="0 1 0"><joint type="hinge"/><inertial pos="0 0 0" mass="7" diaginertia="1 1 1"/><geom type="capsule" size="0.05 0.2" density="500"/></body>
    </body>
  </worldbody>
</mujoco>
EOF

# Materials take their attributes from their default classes, nested ones too.
write "$m/materials/classes.xml" <<'EOF'
<mujoco>
  <default><material rgba="0.9 0.8 0.7 1"/>
    <default class="blue"><material rgba="0 0 1 1" specular="0.1"/><default class="deeper"><material emission="0.5"/></default></default>
    <default class="red"><geom material="own"/></default>
  </default>
  <asset><material name="plain"/><material name="blue" class="blue"/><material name="deep" class="deeper"/><material name="own" class="blue" rgba="1 0 0 1"/></asset>
  <worldbody>
    <geom name="plain" material="plain" size="0.1"/>
    <geom name="blue" material="blue" size="0.1" pos="1 0 0"/>
    <geom name="deep" material="deep" size="0.1" pos="2 0 0"/>
    <geom name="own" class="red" size="0.1" pos="3 0 0"/>
  </worldbody>
</mujoco>
EOF

count=0
# run_case WHAT MODEL: imports MODEL alone in the four configurations; each
# import must succeed and its stage must match what MuJoCo compiles.
run_case() {
  local what="$1" model="$2" split lod
  for split in false true; do
    for lod in false true; do
      count=$((count + 1))
      local project output config ok=0
      project="$(make_project "case$count")"
      output="$project/Assets/Importer"
      config="$work/configs/case$count.xml"
      write_config "$config" "$split" "$lod" true "$model"
      run_tool --project-path="$project" "$config"
      [ $rc -eq 0 ] || { echo "     exit code $rc: $(tail -3 <<<"$err")"; ok=1; }
      local flags=()
      [ "$split" = true ] && flags+=(--split)
      [ "$lod" = true ] && flags+=(--lod)
      [ $ok -eq 0 ] && { check_output "$model" "$output" "${flags[@]}" || ok=1; }
      expect "$what (split_usd $split, generate_lod $lod, ${seconds} s)" $ok
      rm -rf "$project"
    done
  done
}

run_case "a geom's own rgba over the material of its class" "$m/colour/colour.xml"
run_case "primitive geoms fitted to meshes: the box of the same inertia" "$m/fit/inertia.xml"
run_case "primitive geoms fitted to meshes: fitaabb" "$m/fit/aabb.xml"
run_case "discardvisual leaves out the geoms nothing names" "$m/discard/visual.xml"
run_case "cameras turned by their default class, cameras aimed at a body and its centre" "$m/cameras/cameras.xml"
run_case "free bodies aligned by compiler alignfree" "$m/align/align.xml"
run_case "free bodies aligned by freejoint align" "$m/align/freejoint.xml"
run_case "keys that only size's nkey gives" "$m/keys/nkey.xml"
run_case "boxes, ellipsoids and sites laid along fromto segments" "$m/fromto/fromto.xml"
run_case "strippath reads mesh files beside the model, whatever their folders" "$m/strip/strip.xml"
run_case "inertiafromgeom takes the geoms' masses over the inertial element" "$m/fromgeoms/fromgeoms.xml"
run_case "materials take their default classes' attributes" "$m/materials/classes.xml"
finish
