# Helpers of the acceptance scripts, sourced by them (bash).
#
# Every run of the importer happens in a sandbox folder of its own: projects,
# configurations and models live there, and HOME and TMPDIR point into it, so
# that what a run writes can be seen and nothing outside the sandbox is touched.
# Processes that a run leaves behind (an asset processor the importer launched)
# carry the sandbox's marker in their environment and are stopped by their ids.

acceptance_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo_root="$(cd "$acceptance_dir/../../../../.." && pwd)"
checker="$acceptance_dir/check_stage.mjs"
pavane_port=45663

passed=0
failed=0

pass() {
  echo "ok   $1"
  passed=$((passed + 1))
}

fail() {
  echo "FAIL $1"
  failed=$((failed + 1))
}

# expect NAME CONDITION-RESULT: pass when the condition (an exit status) is 0.
expect() {
  if [ "$2" -eq 0 ]; then pass "$1"; else fail "$1"; fi
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# make_sandbox: sets $work and the environment of the importer runs.
make_sandbox() {
  work="$(cd "$(mktemp -d "${TMPDIR:-/tmp}/mujoco-acceptance.XXXXXX")" && pwd -P)"
  mkdir -p "$work/home" "$work/tmp" "$work/cwd" "$work/models" "$work/configs"
  export HOME="$work/home" TMPDIR="$work/tmp" VQ_ACCEPTANCE_RUN="$work"
  trap 'stop_left_processes; rm -rf "$work"' EXIT
  # A script stopped from outside (a test time-out) still cleans up.
  trap 'exit 143' TERM
  trap 'exit 130' INT
}

# Stops the processes that runs in this sandbox left behind, by their ids.
stop_left_processes() {
  local pid stopped=()
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$pid" = "$$" ] && continue
    if tr "\0" "\n" 2>/dev/null <"/proc/$pid/environ" | grep -qxF "VQ_ACCEPTANCE_RUN=$work"; then
      # Only what the importer started: not this script nor its own helpers.
      case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in
        "$(dirname "$tool")"/*) kill "$pid" 2>/dev/null && stopped+=("$pid") ;;
      esac
    fi
  done
  # Wait until they are gone, so that the port they held is free again.
  local _
  for _ in $(seq 50); do
    local alive=0
    for pid in "${stopped[@]}"; do [ -d "/proc/$pid" ] && alive=1; done
    [ $alive -eq 0 ] && break
    sleep 0.1
  done
}

# write FILE: the standard input becomes the file, its folders created.
write() {
  mkdir -p "$(dirname "$1")"
  cat >"$1"
}

# make_project NAME: a project folder with project.json and Assets.
make_project() {
  local project="$work/$1"
  mkdir -p "$project/Assets"
  printf '{\n    "project_name": "%s",\n    "project_id": "{6C1B3E8A-0F4D-4B57-9E21-7A5D2C9B4E11}",\n    "version": "1.0.0"\n}\n' "$1" >"$project/project.json"
  echo "$project"
}

# write_config FILE SPLIT LOD USE_HUB_CLI MODEL...: an importer configuration.
write_config() {
  local file="$1" split="$2" lod="$3" hub="$4"
  shift 4
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<config split_usd=\"$split\" smooth_mesh=\"false\" smooth_ratio=\"1\" generate_global_config=\"false\" generate_lod=\"$lod\" use_hub_cli=\"$hub\">"
    echo '    <mjcf_files>'
    local model
    for model in "$@"; do
      # Quoted replacements: bash 5.2 reads a bare & there as the matched text.
      local text="${model//&/"&amp;"}"
      text="${text//</"&lt;"}"
      echo "        <file>$text</file>"
    done
    echo '    </mjcf_files>'
    echo '</config>'
  } >"$file"
}

# run_tool ARG...: runs the importer in $work/cwd; sets $rc, $out, $err,
# $seconds and $peak_kb (the importer's peak resident memory in kB, by GNU
# time of the package "time"). A run that does not end within 10 minutes is
# stopped.
run_tool() {
  local started=$SECONDS
  (cd "$work/cwd" && /usr/bin/time -q -f '%M' -o "$work/peak" timeout 600 "$tool" "$@" >"$work/stdout" 2>"$work/stderr")
  rc=$?
  seconds=$((SECONDS - started))
  out="$(cat "$work/stdout")"
  err="$(cat "$work/stderr")"
  peak_kb="$(tail -1 "$work/peak")"
}

# MuJoCo 3's own message for a model it refuses, the model path taken as the
# importer takes it (relative to $work/cwd); empty when MuJoCo compiles it.
mujoco_message() {
  (cd "$work/cwd" && node "$checker" compile "$1") |
    node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{const r=JSON.parse(s);process.stdout.write(r.compiled?"":r.message)})'
}

# contains TEXT PART: status 0 when PART occurs in TEXT.
contains() {
  [[ "$1" == *"$2"* ]]
}

# sanitizer_memory_factor TOOL: how many times the memory of a plain build a
# tool built with a sanitizer takes for the same work, for the memory bounds.
# ThreadSanitizer keeps shadow memory beside every byte touched (two to three
# times as much again); AddressSanitizer puts guard zones around every block
# and holds freed blocks in a quarantine of up to 256 MB before reusing them.
sanitizer_memory_factor() {
  local libraries program="$1"
  # The launcher is never instrumented; the importer it starts beside it is.
  if [ -x "$(dirname "$1")/MujocoImporterCore" ]; then
    program="$(dirname "$1")/MujocoImporterCore"
  fi
  libraries="$(ldd "$program")"
  if contains "$libraries" libtsan; then
    echo 3
  elif contains "$libraries" libasan; then
    echo 4
  else
    echo 1
  fi
}

# Whether anything listens on the asset processor's port.
port_in_use() {
  ss -Hltn "sport = :$pavane_port" 2>/dev/null | grep -q .
}

# check_output MODEL OUTPUT_DIR FLAGS...: runs the stage checker, showing its
# failures; status 0 when every comparison holds.
check_output() {
  local model="$1" dir="$2"
  shift 2
  local report
  report="$(cd "$work/cwd" && node "$checker" check "$model" "$dir" "$@" 2>&1)"
  local status=$?
  if [ $status -ne 0 ]; then
    grep -v '^ok ' <<<"$report" | sed 's/^/     /'
  fi
  return $status
}
