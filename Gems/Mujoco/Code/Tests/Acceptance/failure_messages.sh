#!/usr/bin/env bash
# Acceptance of what the batch importer prints when an import fails, and of
# the height fields that used to fail with a standard-library message:
#   failure_messages.sh <path of the MujocoImporter binary>
# - a height field declared by size and grid alone imports as a flat field
#   and its stage matches the model MuJoCo 3 compiles;
# - a model MuJoCo refuses (malformed XML, an elevation list too short for its
#   grid) ends the run with 1; the failure's first line is the model file and
#   MuJoCo's reason, MuJoCo's further lines follow, then the trace's
#   "import failed";
# - a model the importer's own reader refuses ends the run the same way, with
#   "<model>:<line>: <element> '<name>': <reason>" as the first line;
# - the notes the reading made on the way to a refusal of the importer's own
#   (elements left out before it) come after the failure, one line per kind,
#   and no line of them names a source file or a C++ function; a model MuJoCo
#   refuses shows none (how far its reading got before the refusal came is a
#   matter of timing), the same on every run; after an import that succeeded
#   a repeated note is one line, counted;
# - a NaN that MuJoCo compiles (a body's or geom's pos, a replicate's offset)
#   is refused naming the model file, line, attribute and value;
# - without a usable temporary directory the run fails with a message, not a
#   crash;
# - no run lets the text of a standard-library exception reach standard error,
#   nor a report's source file, line or C++ function (those go to the log
#   file), nor a warning for each MuJoCo plug-in library not beside the tool.
# Every run uses use_hub_cli, so no asset processor is involved.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: failure_messages.sh <MujocoImporter binary>" >&2
  exit 2
fi
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/acceptance_lib.sh"
make_sandbox

project="$(make_project proj)"
output="$project/Assets/Importer"
all_errors="$work/all_stderr"
: >"$all_errors"

# import NAME MODEL: runs the importer on one model, named as the configuration names it.
import() {
  write_config "$work/configs/$1.xml" false false true "$2"
  run_tool --project-path="$project" "../configs/$1.xml"
  cat "$work/stderr" >>"$all_errors"
}

# The lines of standard error that are not trace reports (the framework's own
# start-up reports, the trace's "import failed"), in order.
failure_lines() {
  grep -v -E '^(Error|Warning|Assert): |^$' <<<"$err"
}

# check_failure NAME MODEL MESSAGE: exit 1; the failure's first line is
# "<model>: <first line of message>", the message's other lines follow, and
# the trace's "import failed" comes after them.
check_failure() {
  local name="$1" model="$2" message="$3"
  local ok=0 expected
  expected="$model: $message"
  [ $rc -eq 1 ] || { echo "     exit code $rc, expected 1"; ok=1; }
  [ "$(failure_lines)" = "$expected" ] || {
    echo "     the failure's lines are not the model file and the reason:"
    failure_lines | head -5 | sed 's/^/     | /'
    ok=1
  }
  [ "$(grep -c -F "$model:" <<<"$err")" -eq 1 ] || { echo "     the model file is not named on exactly one line"; ok=1; }
  local reason_at trace_at
  reason_at="$(grep -n -F -m1 "$model: ${message%%$'\n'*}" <<<"$err" | cut -d: -f1)"
  trace_at="$(grep -n -m1 ': Mujoco: import failed$' <<<"$err" | cut -d: -f1)"
  [ -n "$trace_at" ] && [ -n "$reason_at" ] && [ "$trace_at" -gt "$reason_at" ] ||
    { echo "     the trace's 'import failed' does not follow the reason (lines ${reason_at:-none}, ${trace_at:-none})"; ok=1; }
  contains "$out" "Import successful." && { echo "     reports success"; ok=1; }
  expect "$name" $ok
}

mkdir -p "$work/models/terrain" "$work/models/bad"

# ---- a height field of size and grid only: a flat field --------------------

cat >"$work/models/terrain/flat.xml" <<'EOF'
<mujoco model="flat">
  <asset>
    <hfield name="terrain" nrow="201" ncol="201" size="30 30 5 .1"/>
  </asset>
  <worldbody>
    <geom name="ground" type="hfield" hfield="terrain"/>
    <body name="ball" pos="0 0 1"><freejoint/><geom type="sphere" size="0.2"/></body>
  </worldbody>
</mujoco>
EOF
model=../models/terrain/flat.xml
if [ -n "$(mujoco_message "$model")" ]; then
  fail "MuJoCo 3 compiles $model: $(mujoco_message "$model" | head -1)"
else
  import flat "$model"
  ok=0
  [ $rc -eq 0 ] || { echo "     exit code $rc: $(failure_lines | head -3)"; ok=1; }
  contains "$out" "Import successful." || { echo "     no success line"; ok=1; }
  [ $ok -eq 0 ] && { check_output "$model" "$output" || ok=1; }
  # The stage's elevation: 201 x 201 samples, all zero.
  elevation="$(grep -m1 'float\[\] elevation = ' "$output/flat.usda" 2>/dev/null | sed 's/.*= \[//; s/\].*//')"
  samples="$(tr ',' '\n' <<<"$elevation" | grep -c .)"
  nonzero="$(tr ',' '\n' <<<"$elevation" | tr -d ' ' | grep -v -c -x '0')"
  [ "$samples" -eq 40401 ] && [ "$nonzero" -eq 0 ] ||
    { echo "     elevation has $samples samples, $nonzero of them not zero (expected 40401 zeros)"; ok=1; }
  expect "a height field of size and grid only imports as a flat field matching MuJoCo's model" $ok
fi

# ---- models MuJoCo refuses ------------------------------------------------

printf '<mujoco model="broken">\n  <worldbody>\n    <body name="b">\n  </worldbody>\n</mujoco>\n' >"$work/models/bad/malformed.xml"
cat >"$work/models/bad/short.xml" <<'EOF'
<mujoco model="short">
  <asset>
    <hfield name="terrain" nrow="3" ncol="3" size="1 1 1 .1" elevation="1 2 3"/>
  </asset>
  <worldbody><geom type="hfield" hfield="terrain"/></worldbody>
</mujoco>
EOF
for case in "malformed:malformed XML" "short:an elevation list too short for its grid"; do
  stem="${case%%:*}"
  model="../models/bad/$stem.xml"
  message="$(mujoco_message "$model")"
  if [ -z "$message" ]; then
    fail "MuJoCo 3 refuses $model"
    continue
  fi
  import "$stem" "$model"
  check_failure "${case#*:}: the model file and MuJoCo's reason first, then the trace" "$model" "$message"
done
# The refused height field is named by its element and line.
contains "$err" "Element 'hfield', line 3"
expect "the short elevation list is refused naming its height field element and line" $?

# ---- a model MuJoCo compiles and the importer's reader refuses -------------

# A mesh flex component of a model named by a relative path resolves to no
# absolute mesh path; the reader's refusal names the file, line and element.
mkdir -p "$work/models/flex"
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n' >"$work/models/flex/tet.obj"
cat >"$work/models/flex/skin.xml" <<'EOF'
<mujoco model="skin">
  <worldbody>
    <flexcomp name="skin" type="mesh" file="tet.obj" dim="2" mass="1"/>
  </worldbody>
</mujoco>
EOF
# check_reader_refusal NAME MODEL LINE: MuJoCo compiles MODEL and the importer's
# reader refuses it: exit 1, LINE is the failure's one line, the trace's
# "import failed" follows it, and no stage is written.
check_reader_refusal() {
  local name="$1" model="$2" line="$3"
  if [ -n "$(mujoco_message "$model")" ]; then
    fail "MuJoCo 3 compiles $model: $(mujoco_message "$model" | head -1)"
    return
  fi
  import "$(basename "$model" .xml)" "$model"
  local ok=0
  [ $rc -eq 1 ] || { echo "     exit code $rc, expected 1"; ok=1; }
  [ "$(failure_lines)" = "$line" ] ||
    { echo "     unexpected failure lines:"; failure_lines | head -5 | sed 's/^/     | /'; ok=1; }
  grep -A1 -F "$line" <<<"$err" | tail -1 | grep -q ': Mujoco: import failed$' ||
    { echo "     the trace's 'import failed' does not follow the reason"; ok=1; }
  [ ! -e "$output/$(basename "$model" .xml).usda" ] || { echo "     a stage was written"; ok=1; }
  expect "$name" $ok
}

model=../models/flex/skin.xml
check_reader_refusal "a refusal of the importer's reader names the model file, line and element" "$model" "$model:3: flexcomp 'skin': invalid mesh"

# ---- a NaN MuJoCo compiles: refused with file and line, as an infinity is ----

# Written into the stage it would be "nan", which USD readers reject.
mkdir -p "$work/models/nan"
cat >"$work/models/nan/body.xml" <<'EOF'
<mujoco model="body">
  <worldbody>
    <body name="b" pos="0 nan 1"><freejoint/><geom size="0.1"/></body>
  </worldbody>
</mujoco>
EOF
cat >"$work/models/nan/geom.xml" <<'EOF'
<mujoco model="geom">
  <worldbody>
    <body name="b"><freejoint/>
      <geom name="g" pos="nan 0 0" size="0.1"/>
    </body>
  </worldbody>
</mujoco>
EOF
cat >"$work/models/nan/offset.xml" <<'EOF'
<mujoco model="offset">
  <worldbody>
    <replicate count="2" offset="0 0 NaN">
      <body><freejoint/><geom size="0.1"/></body>
    </replicate>
  </worldbody>
</mujoco>
EOF
for case in "body:3: body 'b': pos value 'nan'" "geom:4: geom 'g': pos value 'nan'" "offset:3: replicate: offset value 'NaN'"; do
  model="../models/nan/${case%%:*}.xml"
  check_reader_refusal "a NaN MuJoCo compiles is refused naming the model file, line and value (${case%%:*}.xml)" \
    "$model" "$model:${case#*:} is not a finite number"
done

# ---- notes on the way: after the failure, counted, without source lines -----

# A binary STL of a tetrahedron with two more faces on one of its edges, which
# the mesh library will not add (MuJoCo reads it), and geoms of a mesh whose
# file is missing (MuJoCo refuses the model): a model MuJoCo refuses prints
# MuJoCo's reason and none of the notes its reading and conversion made before
# the refusal arrived, the same on every run. A model the importer refuses
# itself (a NaN that MuJoCo compiles, after two chains the reading leaves out)
# prints the notes made before its refusal after the failure, one line per
# kind, and no line names a source file.
mkdir -p "$work/models/notes"
node -e '
const [A, B, C, D] = [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]];
const faces = [[A, C, B], [A, B, D], [A, D, C], [B, C, D], [A, B, [0.5, -1, 0.2]], [A, B, [0.5, -1, -0.2]]];
const bytes = Buffer.alloc(84 + 50 * faces.length);
bytes.writeUInt32LE(faces.length, 80);
faces.forEach((face, i) => face.forEach((v, j) => v.forEach((x, k) => bytes.writeFloatLE(x, 84 + 50 * i + 12 + 12 * j + 4 * k))));
require("fs").writeFileSync(process.argv[1], bytes);' "$work/models/notes/fins.stl"
{
  echo '<mujoco model="notes">'
  echo '  <asset><mesh name="fins" file="fins.stl"/><mesh name="gone" file="absent.obj"/></asset>'
  echo '  <worldbody>'
  echo '    <body name="b"><freejoint/><geom type="mesh" mesh="fins"/></body>'
  for i in 1 2 3 4 5; do echo "    <body name=\"b$i\"><freejoint/><geom name=\"g$i\" type=\"mesh\" mesh=\"gone\"/></body>"; done
  echo '  </worldbody>'
  echo '</mujoco>'
} >"$work/models/notes/refused.xml"
sed -e '/absent\.obj/s/<mesh name="gone" file="absent.obj"\/>//' -e '/mesh="gone"/d' "$work/models/notes/refused.xml" >"$work/models/notes/fins.xml"
cat >"$work/models/notes/own.xml" <<'EOF'
<mujoco model="own">
  <worldbody>
    <flexcomp name="chain1" type="grid" count="4 1 1" spacing="0.1 0.1 0.1" dim="1"/>
    <flexcomp name="chain2" type="grid" count="3 1 1" spacing="0.1 0.1 0.1" dim="1"/>
    <body name="b" pos="nan 0 0"><geom size="0.1"/></body>
  </worldbody>
</mujoco>
EOF

# The lines of standard error that are notes of the reading or the conversion.
note_lines() {
  grep -E 'has no geometry|face left out|complex (edge|vertex)| left out' <<<"$err"
}

model=../models/notes/refused.xml
message="$(mujoco_message "$model")"
if [ -z "$message" ]; then
  fail "MuJoCo 3 refuses $model"
else
  import notes "$model"
  check_failure "notes on a model MuJoCo refuses: the model file and MuJoCo's reason first" "$model" "$message"
  first_err="$err"
  ok=0
  [ -z "$(note_lines)" ] || { echo "     notes of a model MuJoCo refuses:"; note_lines | head -3 | sed 's/^/     | /'; ok=1; }
  import notes "$model"
  [ "$err" = "$first_err" ] || { echo "     a second run printed other lines:"; diff <(echo "$first_err") <(echo "$err") | head -5 | sed 's/^/     | /'; ok=1; }
  expect "a model MuJoCo refuses prints none of the notes its reading made, the same on every run" $ok
fi

model=../models/notes/own.xml
if [ -n "$(mujoco_message "$model")" ]; then
  fail "MuJoCo 3 compiles $model: $(mujoco_message "$model" | head -1)"
else
  check_reader_refusal "notes on a model the importer refuses: the failure first" "$model" "$model:5: body 'b': pos value 'nan' is not a finite number"
  ok=0
  reason_at="$(grep -n -F -m1 "$model:5: " <<<"$err" | cut -d: -f1)"
  first_note="$(grep -n -m1 -E ' left out' <<<"$err" | cut -d: -f1)"
  [ -n "$first_note" ] && [ "${reason_at:-0}" -lt "$first_note" ] || { echo "     a note comes before the failure (lines ${reason_at:-none}, ${first_note:-none})"; ok=1; }
  [ "$(note_lines)" = "Warning: MjcfParser: $model:3: flexcomp \"chain1\" left out; it held dim \"1\", type \"grid\", count \"4 1 1\" (a chain of bodies and slide joints in MuJoCo, no surface) (and 1 more like it)" ] ||
    { echo "     the reading's notes:"; note_lines | head -3 | sed 's/^/     | /'; ok=1; }
  leaked="$(note_lines | grep -E '\.cpp:|PolyMeshT|\(void |\(int ')"
  [ -z "$leaked" ] || { echo "     a note with a source line or C++ signature: $(head -1 <<<"$leaked")"; ok=1; }
  expect "notes on a model the importer refuses come after its failure, one line per kind, without source lines" $ok
fi

model=../models/notes/fins.xml
if [ -n "$(mujoco_message "$model")" ]; then
  fail "MuJoCo 3 compiles $model: $(mujoco_message "$model" | head -1)"
else
  import fins "$model"
  ok=0
  [ $rc -eq 0 ] || { echo "     exit code $rc: $(failure_lines | head -3)"; ok=1; }
  [ "$(grep -E 'face left out|complex (edge|vertex)' <<<"$err")" = "Warning: Mesh: mesh file ../models/notes/fins.stl: a face left out (complex vertex) (2 times)" ] ||
    { echo "     the mesh library's notes:"; grep -i 'face\|complex' <<<"$err" | head -3 | sed 's/^/     | /'; ok=1; }
  expect "notes on an imported model: a repeated note is one line, counted" $ok
fi

# ---- no temporary directory -------------------------------------------------

model=../models/terrain/flat.xml
write_config "$work/configs/notemp.xml" false false true "$model"
TMPDIR="$work/absent" run_tool --project-path="$project" ../configs/notemp.xml
cat "$work/stderr" >>"$all_errors"
ok=0
[ $rc -eq 1 ] || { echo "     exit code $rc, expected 1"; ok=1; }
[ "$(failure_lines)" = "$model: cannot find the temporary directory: No such file or directory" ] ||
  { echo "     unexpected failure lines:"; failure_lines | head -5 | sed 's/^/     | /'; ok=1; }
expect "no temporary directory: a failure naming the model, not a crash" $ok

# ---- no standard-library exception text on standard error ------------------

leaked="$(grep -n -E 'terminate called|what\(\):|\bstof\b|_M_range_check|vector::|basic_string::|filesystem error:' "$all_errors" | head -3)"
[ -z "$leaked" ] || echo "$leaked" | sed 's/^/     | /'
expect "no run printed the text of a standard-library exception" $([ -z "$leaked" ]; echo $?)

# ---- no source locations on standard error ----------------------------------

located="$(grep -n -E '^(Error|Warning): [^ ]*\.(cpp|h):[0-9]+ \(|plugin not found|MujocoPluginLoader' "$all_errors" | head -3)"
[ -z "$located" ] || echo "$located" | sed 's/^/     | /'
expect "no run printed a source file, line or function, or a warning per plug-in library" $([ -z "$located" ]; echo $?)

finish
