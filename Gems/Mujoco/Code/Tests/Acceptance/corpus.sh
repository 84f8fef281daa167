#!/usr/bin/env bash
# The corpus run: the models of Tests/Corpus, laid out as public collections
# lay theirs out (task models in sibling folders that include
# ../scene/basic_scene.xml and ../common.xml and take meshes from ../objects,
# a robot included from its sibling folder, compiler folders outside the
# model's, skins in asset and deformable, a six-file cube texture, open
# meshes, every builtin mesh, replicate of count 0 and more, a site and a child
# body of one name, deep includes, unnamed world geoms), imported as one batch:
#   corpus.sh <path of the MujocoImporter binary>
# - every model MuJoCo 3 compiles imports, and the first one it refuses ends
#   the batch with MuJoCo's message and no stage;
# - the batch validated on one MuJoCo worker ends, prints and writes byte for
#   byte what it does on every core;
# - every stage matches the model MuJoCo compiles (check_stage.mjs);
# - standard error holds no warning but the counted lines of what the
#   importer leaves out (lights, skins, flexcomp chains of dim 1), counting
#   what MuJoCo compiles of each, and the model's closing line counts them;
# - each model imported alone gives byte for byte the files of the batch, or
#   is refused with MuJoCo's message.
# The last line gives the run's figures.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: corpus.sh <MujocoImporter binary>" >&2
  exit 2
fi
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/acceptance_lib.sh"
make_sandbox
started="$(date +%s%N)"

corpus="$work/models/corpus"
cp -r "$acceptance_dir/../Corpus" "$corpus"
node "$corpus/make_files.mjs" "$corpus" || { echo "corpus: cannot write the corpus's images and meshes" >&2; exit 2; }
mapfile -t models < <(cd "$corpus" && find . -mindepth 2 -maxdepth 2 -name '*.xml' -printf "$corpus/%P\n" | LC_ALL=C sort)

# MuJoCo's verdict on each model, one line each: compiled (1 or 0), the
# lights, skins and flexcomp chains it compiles, and its message (newlines
# written as \n) for a model it refuses.
mapfile -t verdicts < <(node "$checker" compile "${models[@]}" | node -e '
  let text = "";
  process.stdin.on("data", (d) => (text += d)).on("end", () => {
    for (const line of text.split("\n").filter(Boolean)) {
      const r = JSON.parse(line);
      const chains = r.compiled ? r.flexes.filter((f) => f.dim === 1).length : 0;
      console.log([r.compiled ? 1 : 0, r.counts?.lights ?? 0, r.counts?.skins ?? 0, chains, (r.message ?? "").replace(/\n/g, "\\n")].join("\t"));
    }
  });')
if [ ${#verdicts[@]} -ne ${#models[@]} ]; then
  echo "corpus: MuJoCo gave ${#verdicts[@]} verdicts for ${#models[@]} models" >&2
  exit 2
fi
declare -A compiles lights skins chains message
compiled=()
refused=()
for i in "${!models[@]}"; do
  model="${models[$i]}"
  IFS=$'\t' read -r compiles[$model] lights[$model] skins[$model] chains[$model] text <<<"${verdicts[$i]}"
  message[$model]="${text//\\n/$'\n'}"
  if [ "${compiles[$model]}" = 1 ]; then compiled+=("$model"); else refused+=("$model"); fi
done
stem() {
  local name
  name="$(basename "$1")"
  echo "${name%.xml}"
}

# ---- the batch ----------------------------------------------------------------

# The models MuJoCo compiles, then those it refuses: the first failure ends a
# batch, so only the first of them is reached.
project="$(make_project batch)"
batch="$project/Assets/Importer"
write_config "$work/configs/batch.xml" false false true "${compiled[@]}" "${refused[@]}"
run_tool --project-path="$project" ../configs/batch.xml
batch_seconds=$seconds
ok=0
expected_rc=0
[ ${#refused[@]} -gt 0 ] && expected_rc=1
[ $rc -eq $expected_rc ] || { echo "     exit code $rc, expected $expected_rc: $(tail -3 <<<"$err")"; ok=1; }
for model in "${compiled[@]}"; do
  contains "$out" "Pelorus: import successful: $model" || { echo "     not imported: $model"; ok=1; }
  [ -f "$batch/$(stem "$model").usda" ] || { echo "     no stage: $model"; ok=1; }
done
if [ ${#refused[@]} -gt 0 ]; then
  first="${refused[0]}"
  contains "$err" "$first: ${message[$first]}" || { echo "     standard error lacks MuJoCo's message for $first: ${message[$first]%%$'\n'*}"; ok=1; }
  [ ! -e "$batch/$(stem "$first").usda" ] || { echo "     a stage for $first"; ok=1; }
fi
expect "the batch imports the ${#compiled[@]} models MuJoCo compiles and stops at the first it refuses" $ok

# The same batch validated on one MuJoCo worker writes, prints and ends as the
# batch on every core: what a refused model prints does not depend on when
# MuJoCo's answer came, nor does where any other line stands.
every_out="$out"
every_err="$err"
every_rc=$rc
project_one="$(make_project batch_one)"
run_tool --project-path="$project_one" --regset=/ZENO/Mujoco/Validation/MaxWorkers=1 ../configs/batch.xml
ok=0
[ $rc -eq $every_rc ] || { echo "     exit code $rc on one worker, $every_rc on every core"; ok=1; }
[ "${out//"$project_one"/"$project"}" = "$every_out" ] ||
  { echo "     standard output differs:"; diff <(echo "$every_out") <(echo "${out//"$project_one"/"$project"}") | head -6 | sed 's/^/     | /'; ok=1; }
[ "${err//"$project_one"/"$project"}" = "$every_err" ] ||
  { echo "     standard error differs:"; diff <(echo "$every_err") <(echo "${err//"$project_one"/"$project"}") | head -6 | sed 's/^/     | /'; ok=1; }
diff -r "$batch" "$project_one/Assets/Importer" >/dev/null || { echo "     the files written differ"; ok=1; }
expect "the batch on one worker writes and prints what it does on every core" $ok
out="$every_out"
err="$every_err"
rc=$every_rc

# What the importer leaves out, one counted line of a kind per file, and a
# flexcomp chain a line of its own.
left_out_line='^Warning: MjcfParser: .+:[0-9]+: ([0-9]+ (light|skin)s? left out( \(the first on this line\))?|flexcomp "[^"]*" left out; it held dim "1", .*)$'
ok=0
while IFS= read -r line; do
  # The refused model's failure and the notes it explains end the batch.
  [ ${#refused[@]} -gt 0 ] && [ "$line" = "${refused[0]}: ${message[${refused[0]}]%%$'\n'*}" ] && break
  [[ "$line" =~ $left_out_line ]] || { echo "     on standard error: $line"; ok=1; }
done <<<"$err"
expect "standard error holds only the counted lines of what is left out" $ok

pairs=()
for model in "${compiled[@]}"; do pairs+=("$model" "$batch"); done
report="$(cd "$work/cwd" && node "$checker" check "${pairs[@]}" 2>&1)"
status=$?
[ $status -eq 0 ] || grep -v '^ok ' <<<"$report" | sed 's/^/     /'
expect "every stage of the batch holds what MuJoCo compiles" $status

# ---- each model alone -----------------------------------------------------------

# The sum of the counts of the left-out lines of one kind ("light", "skin").
counted() {
  grep -E "$left_out_line" <<<"$2" | sed -nE "s/.*: ([0-9]+) $1s? left out.*/\1/p" | awk '{ sum += $1 } END { print sum + 0 }'
}
# Four imports at a time, each into a project of its own; a stage names no
# path of its project, so the projects' places do not matter.
for model in "${models[@]}"; do
  name="$(stem "$model")"
  project="$(make_project "alone_$name")"
  write_config "$work/configs/alone_$name.xml" false false true "$model"
  while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
  (cd "$work/cwd" && timeout 600 "$tool" --project-path="$project" "../configs/alone_$name.xml" \
    >"$work/alone_$name.out" 2>"$work/alone_$name.err"; echo $? >"$work/alone_$name.rc") &
done
wait
for model in "${models[@]}"; do
  name="$(stem "$model")"
  alone="$work/alone_$name/Assets/Importer"
  rc="$(cat "$work/alone_$name.rc")"
  out="$(cat "$work/alone_$name.out")"
  err="$(cat "$work/alone_$name.err")"
  shown="${model#"$corpus/"}"
  ok=0
  if [ "${compiles[$model]}" = 1 ]; then
    [ $rc -eq 0 ] || { echo "     exit code $rc: $(tail -3 <<<"$err")"; ok=1; }
    cmp -s "$alone/$name.usda" "$batch/$name.usda" || { echo "     the stage differs from the batch's"; ok=1; }
    diff -r "$alone/$name" "$batch/$name" >/dev/null || { echo "     the files beside the stage differ from the batch's"; ok=1; }
    found_lights="$(counted light "$err")"
    found_skins="$(counted skin "$err")"
    found_chains="$(grep -cE '^Warning: MjcfParser: .+:[0-9]+: flexcomp "[^"]*" left out; it held dim "1", ' <<<"$err")"
    [ "$found_lights $found_skins $found_chains" = "${lights[$model]} ${skins[$model]} ${chains[$model]}" ] ||
      { echo "     left out: $found_lights lights, $found_skins skins, $found_chains chains; MuJoCo compiles ${lights[$model]}, ${skins[$model]}, ${chains[$model]}"; ok=1; }
    total=$((found_lights + found_skins + found_chains))
    closing="$model: $total element$([ $total -eq 1 ] || echo s) left out (see warnings)"
    if [ $total -gt 0 ]; then
      contains "$out" "$closing" || { echo "     no line \"$closing\""; ok=1; }
    else
      contains "$out" "left out (see warnings)" && { echo "     a left-out line for nothing left out"; ok=1; }
    fi
    expect "alone as in the batch, its left-out content counted: $shown" $ok
  else
    [ $rc -eq 1 ] || { echo "     exit code $rc, expected 1"; ok=1; }
    contains "$err" "$model: ${message[$model]}" || { echo "     standard error lacks MuJoCo's message: ${message[$model]%%$'\n'*}"; ok=1; }
    [ ! -e "$alone/$name.usda" ] || { echo "     a stage was written"; ok=1; }
    expect "refused alone as MuJoCo refuses it: $shown" $ok
  fi
done

elapsed_ms=$((($(date +%s%N) - started) / 1000000))
echo "corpus: ${#models[@]} models, ${#compiled[@]} imported, ${#refused[@]} refused by both; the batch ${batch_seconds} s, the whole run $((elapsed_ms / 1000)).$(printf '%03d' $((elapsed_ms % 1000))) s"
finish
