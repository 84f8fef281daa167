#!/usr/bin/env bash
# Acceptance of the batch importer on models that would keep MuJoCo's
# validation busy for minutes, run against the built tool:
#   hangs.sh <path of the MujocoImporter binary>
# - each hostile model (201 nested includes, a replicate of 100 around an
#   included replicate of 1000, includes that include the next file
#   twice 20 levels deep, a replicate of 100000, a flex grid of 1000 by 1000, an
#   OBJ face of 100000 corners) ends with exit 1 and a message naming the cause
#   within 20 s, and nothing is written to the output folder;
# - chains of bodies (a hinge and a capsule each) import as deep as MuJoCo's
#   own XML reader takes them (496 bodies in one file); deeper ones fail with
#   MuJoCo's message, the depth and the limit;
# - a model of 2.6 million plain geoms (131 MB) is refused for its size at
#   once, within twice its size and 150 MB of memory, and one whose files are
#   each within the element limit, but not together, is refused too;
# - a model MuJoCo compiles for minutes fails once the validation time limit
#   given on the command line (the settings registry) has passed, with a
#   message naming the limit and its setting;
# - a FIFO named as the model, an include, a mesh or the configuration ends the
#   run with exit 1 within the bound instead of holding it in open();
# - a run ended by SIGTERM or SIGHUP leaves no temporary folder behind;
# - a run that ends (with 0, with 1, or by SIGTERM, SIGINT or SIGHUP while
#   MuJoCo compiles) leaves no process of its tree running.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: hangs.sh <MujocoImporter binary>" >&2
  exit 2
fi
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/acceptance_lib.sh"
make_sandbox

bound=20
project="$(make_project proj)"
output="$project/Assets/Importer"

# hostile NAME: writes the model NAME into $work/models/NAME/model.xml.
hostile() {
  mkdir -p "$work/models/$1"
  node - "$1" "$work/models/$1" <<'EOF'
const fs = require('node:fs');
const path = require('node:path');
const [kind, dir] = process.argv.slice(2);
const write = (name, text) => fs.writeFileSync(path.join(dir, name), text);
const includes = (levels, fanOut) => {
  for (let level = 1; level <= levels; level++) {
    const next = level < levels ? `<include file="inc${level + 1}.xml"/>`.repeat(fanOut) : '<size memory="1M"/>';
    write(`inc${level}.xml`, `<mujoco>${next}</mujoco>`);
  }
  write('model.xml', '<mujoco><include file="inc1.xml"/><worldbody><geom size="1"/></worldbody></mujoco>');
};
const worldbody = (body) => write('model.xml', `<mujoco><worldbody>${body}</worldbody></mujoco>`);
if (kind === 'chain') includes(201, 1);
if (kind === 'doubled') includes(20, 2);
if (kind === 'replicate') worldbody('<replicate count="100000" offset="0.1 0 0"><geom size="0.01"/></replicate>');
if (kind === 'replinc') {
  // Each replicate within the limit; together, through the include, 100 times past it.
  write('inner.xml', '<mujoco><replicate count="1000" offset="0.1 0 0"><geom size="0.01"/></replicate></mujoco>');
  worldbody('<replicate count="100" offset="0 0.1 0"><include file="inner.xml"/></replicate>');
}
if (kind === 'manygeoms') {
  // 2.6 million plain geoms, 131 MB of text.
  const geoms = Array.from({ length: 2600000 }, (_, i) => `<geom type="sphere" size="0.1" pos="${i} 0 0"/>`);
  write('model.xml', `<mujoco model="g"><worldbody>\n${geoms.join('\n')}\n</worldbody></mujoco>\n`);
}
if (kind === 'manyparts') {
  // Each file within the element limit, the model past it.
  const part = `<mujoco><worldbody>${'<geom size="0.01"/>'.repeat(8000)}</worldbody></mujoco>`;
  for (const name of ['a', 'b', 'c']) write(`${name}.xml`, part);
  write('model.xml', '<mujoco><include file="a.xml"/><include file="b.xml"/><include file="c.xml"/></mujoco>');
}
if (kind === 'flexgrid') worldbody('<flexcomp name="f" type="grid" count="1000 1000 1" spacing=".01 .01 .01" dim="2"/>');
const chain = (depth) =>
  worldbody('<body><joint type="hinge"/><geom type="capsule" size=".01" fromto="0 0 0 0 0 .1"/>'.repeat(depth) + '</body>'.repeat(depth));
const deep = /^deep(\d+)$/.exec(kind);
if (deep) chain(Number(deep[1]));
if (kind === 'slowflex') worldbody('<flexcomp name="f" type="grid" count="60 60 1" spacing=".01 .01 .01" dim="2"/>');
if (kind === 'polygon' || kind === 'indented') {
  const n = 100000;
  const lines = ['v 0 0 1'];
  for (let i = 0; i < n; i++) lines.push(`v ${Math.cos(2 * Math.PI * i / n)} ${Math.sin(2 * Math.PI * i / n)} 0`);
  lines.push((kind === 'indented' ? ' \t f ' : 'f ') + Array.from({ length: n }, (_, i) => n + 1 - i).join(' '));
  for (let i = 0; i < n; i++) lines.push(`f 1 ${i + 2} ${(i + 1) % n + 2}`);
  write('cone.obj', lines.join('\n') + '\n');
  write('model.xml', '<mujoco><asset><mesh name="cone" file="cone.obj"/></asset><worldbody><geom type="mesh" mesh="cone"/></worldbody></mujoco>');
}
EOF
}

# refused NAME EXPECTED-TEXT [IMPORTER ARG...]: the import of the model ends
# with 1 within the bound, the text on standard error, and no stage written.
refused() {
  local name="$1" message="$2"
  shift 2
  hostile "$name"
  write_config "$work/configs/$name.xml" false false true "../models/$name/model.xml"
  run_tool --project-path="$project" "$@" "../configs/$name.xml"
  local ok=0
  [ $rc -eq 1 ] || { echo "     exit code $rc"; ok=1; }
  [ "$seconds" -le $bound ] || { echo "     took $seconds s"; ok=1; }
  contains "$err" "$message" || { echo "     standard error: $(tail -3 <<<"$err")"; ok=1; }
  [ ! -e "$output/model.usda" ] || { echo "     a stage was written"; ok=1; }
  expect "$name: exit 1 within $bound s ($seconds s) with: $message" $ok
}

refused chain "/models/chain/inc200.xml:1: includes nest 201 deep; MuJoCo validation takes at most 200"
refused doubled "the model's includes open more than 10000 files; MuJoCo validation takes at most 10000"
refused replicate "/models/replicate/model.xml:1: replicate makes 100000 copies; MuJoCo validation takes at most 10000"
refused replinc "/models/replinc/inner.xml:1: replicate makes 100000 copies; MuJoCo validation takes at most 10000"
# A model of millions of plain geoms is refused at once for its size, and its
# reading takes no more memory than twice its text and the tool's own (times
# what a sanitizer build takes more).
refused manygeoms "/models/manygeoms/model.xml:20000: the model has more than 20000 elements; MuJoCo validation takes at most 20000"
size_kb=$(( $(stat -c %s "$work/models/manygeoms/model.xml") / 1024 ))
memory_bound_kb=$(((2 * size_kb + 150000) * $(sanitizer_memory_factor "$tool")))
expect "manygeoms: peak memory $peak_kb kB for a model of $size_kb kB (at most $memory_bound_kb kB)" $([ "$peak_kb" -le "$memory_bound_kb" ]; echo $?)
rm -rf "$work/models/manygeoms"
refused manyparts "/models/manyparts/c.xml:1: the model has more than 20000 elements; MuJoCo validation takes at most 20000"
refused flexgrid "/models/flexgrid/model.xml:1: flexcomp makes 1000000 points; MuJoCo validation takes at most 100000"
refused polygon "/models/polygon/cone.obj:100002: a face has 100000 corners; MuJoCo validation takes at most 10000"
refused indented "/models/indented/cone.obj:100002: a face has 100000 corners; MuJoCo validation takes at most 10000"

# A grid within the limits that MuJoCo compiles for minutes: the time limit
# of the command line ends it.
refused slowflex "/models/slowflex/model.xml did not finish within 2 s; the limit is the setting /ZENO/Mujoco/Validation/TimeLimitSeconds" \
  --regset=/ZENO/Mujoco/Validation/TimeLimitSeconds=2

# fifo NAME FILE MODEL-TEXT: FILE of the model's folder is a FIFO that nobody
# writes; the model's text (none: the model file itself is the FIFO) names it.
fifo() {
  local name="$1" file="$2" text="$3"
  mkdir -p "$work/models/$name"
  [ -n "$text" ] && printf '%s' "$text" >"$work/models/$name/model.xml"
  mkfifo "$work/models/$name/$file"
  write_config "$work/configs/$name.xml" false false true "../models/$name/model.xml"
  run_tool --project-path="$project" "../configs/$name.xml"
  local ok=0
  [ $rc -eq 1 ] || { echo "     exit code $rc"; ok=1; }
  [ "$seconds" -le $bound ] || { echo "     took $seconds s"; ok=1; }
  contains "$err" "$name/" || { echo "     standard error: $(tail -3 <<<"$err")"; ok=1; }
  [ ! -e "$output/model.usda" ] || { echo "     a stage was written"; ok=1; }
  expect "$name: a FIFO as $file ends with exit 1 within $bound s ($seconds s)" $ok
}
fifo fifo-model model.xml ''
fifo fifo-include part.xml '<mujoco><include file="part.xml"/><worldbody><geom size="1"/></worldbody></mujoco>'
fifo fifo-mesh m.obj '<mujoco><asset><mesh name="m" file="m.obj"/></asset><worldbody><geom type="mesh" mesh="m"/></worldbody></mujoco>'
mkfifo "$work/configs/fifo-config.xml"
run_tool --project-path="$project" ../configs/fifo-config.xml
expect "a FIFO as the configuration: exit $rc within $bound s ($seconds s)" \
  $([ $rc -eq 1 ] && [ "$seconds" -le $bound ] && contains "$err" "Failed to load config file"; echo $?)

# A run stopped from outside while MuJoCo compiles leaves no temporary folder.
# (A background job of a script ignores SIGINT, so SIGHUP stands in for a closed terminal.)
for signal_name in TERM HUP; do
  hostile slowflex
  write_config "$work/configs/killed.xml" false false true ../models/slowflex/model.xml
  (cd "$work/cwd" && exec "$tool" --project-path="$project" ../configs/killed.xml >/dev/null 2>&1) &
  pid=$!
  for _ in $(seq 200); do
    compgen -G "$work/tmp/MorvaStudio_*" >/dev/null && break
    sleep 0.05
  done
  seen=$(compgen -G "$work/tmp/MorvaStudio_*" | wc -l)
  kill -s "$signal_name" "$pid"
  wait "$pid" 2>/dev/null
  left=$(compgen -G "$work/tmp/MorvaStudio_*" | wc -l)
  expect "a run ended by SIG$signal_name removes its temporary folder ($seen made, $left left)" \
    $([ "$seen" -eq 1 ] && [ "$left" -eq 0 ]; echo $?)
done

# The README's bound on nested bodies: the importer reads one file's elements
# as deep as MuJoCo's own reader, 499 levels (on a stack it is given for the purpose).
for depth in 61 70 96 97 200 496; do
  hostile "deep$depth"
  write_config "$work/configs/deep$depth.xml" false false true "../models/deep$depth/model.xml"
  run_tool --project-path="$project" "../configs/deep$depth.xml"
  expect "a chain of $depth bodies imports (exit $rc)" $([ $rc -eq 0 ] && [ -f "$output/model.usda" ]; echo $?)
  rm -f "$output/model.usda"; rm -rf "$output/model"
done
refused deep500 "/models/deep500/model.xml:1: elements nest 503 deep; MuJoCo's XML reader takes at most 499)"
expect "deep500: MuJoCo's own reason comes first" $(contains "$err" "Element nesting is too deep. ("; echo $?)

# tree_left SIGNAL COMMAND...: runs the command as a child subreaper's child,
# so that what it leaves behind is adopted; with a signal other than "none",
# sends it to the command once a temporary folder of an import exists. Prints
# the command's exit status and how many processes of its tree were left the
# moment it ended, then ends and reaps those.
tree_left() {
  perl -e '
    use POSIX ();
    require "syscall.ph";
    my ($signal, $folders) = splice(@ARGV, 0, 2);
    syscall(&SYS_prctl, 36, 1) == 0 or die "PR_SET_CHILD_SUBREAPER: $!\n";
    my $pid = fork // die "fork: $!\n";
    if (!$pid) {
      $SIG{$_} = "DEFAULT" for qw(INT TERM HUP);
      open(STDOUT, ">", "/dev/null"); open(STDERR, ">", "/dev/null");
      exec { $ARGV[0] } @ARGV or POSIX::_exit(127);
    }
    if ($signal ne "none") {
      for (1 .. 400) { last if glob("$folders/MorvaStudio_*"); select(undef, undef, undef, 0.05) }
      kill $signal, $pid;
    }
    waitpid($pid, 0);
    my $status = $? & 127 ? "signal " . ($? & 127) : "exit " . ($? >> 8);
    sub parent_of { open(my $f, "<", "/proc/$_[0]/stat") or return 0; return (split / /, scalar <$f>)[3] }
    my @left = grep { parent_of($_) == $$ } grep { /^\d+$/ } map { s{^/proc/}{}r } glob("/proc/*");
    print "$status, " . scalar(@left) . " left\n";
    kill "KILL", @left;
    1 while wait() != -1;
  ' "$@"
}
hostile slowflex
write_config "$work/configs/slow.xml" false false true ../models/slowflex/model.xml
mkdir -p "$work/models/broken"
echo '<mujoco><worldbody><gem/></worldbody></mujoco>' >"$work/models/broken/model.xml"
write_config "$work/configs/refused.xml" false false true ../models/broken/model.xml
mkdir -p "$work/models/fine"
echo '<mujoco><worldbody><body><joint/><geom size=".1"/></body></worldbody></mujoco>' >"$work/models/fine/model.xml"
write_config "$work/configs/fine.xml" false false true ../models/fine/model.xml
for run in "none fine" "none refused" "TERM slow" "INT slow" "HUP slow"; do
  read -r signal config <<<"$run"
  left="$(cd "$work/cwd" && tree_left "$signal" "$work/tmp" "$tool" --project-path="$project" "../configs/$config.xml")"
  expect "a run of $config.xml ended by ${signal/none/itself} leaves nothing running ($left)" $([[ "$left" == *", 0 left" ]]; echo $?)
done
rm -f "$output/model.usda"; rm -rf "$output/model"

# The importer goes on to the next run as before.
mkdir -p "$work/models/good"
echo '<mujoco><worldbody><body><joint/><geom size=".1"/></body></worldbody></mujoco>' >"$work/models/good/good.xml"
write_config "$work/configs/good.xml" false false true ../models/good/good.xml
run_tool --project-path="$project" ../configs/good.xml
expect "a plain model still imports (exit $rc)" $([ $rc -eq 0 ] && [ -f "$output/good.usda" ]; echo $?)

finish
