# Where the milliseconds of one start go, from `perf script -F pid,tid,time,event,trace`
# of a run recorded with the events sched:sched_process_exec,
# sched:sched_process_exit, syscalls:sys_enter_rt_sigaction and
# syscalls:sys_enter_openat (run_startup_benchmark.sh, STAGES=1). Prints one
# line of stage=ms pairs:
#   main         the first program's exec until its main: the launcher's first
#                call sets up SIGINT; an importer started directly first
#                ignores SIGXFSZ
#   node_exec    main until node's exec
#   core_exec    main until the importer proper's exec (started by the
#                launcher once node runs; "-" when the tree has no launcher)
#   core_main    that exec until the importer proper's main, which runs
#                while node loads
#   node_wasm    node's exec until it opens MuJoCo's WebAssembly binary
#   node_rest    from there until node's last thread has ended
#   after_node   node's end until the whole tree's (the importer's exit)
#   total        the first exec (the importer's, or node's alone) until the end
# A run of node alone has no importer: its first stages are left out.
{
  split($1, ids, "/")
  pid = ids[1]
  t = $2 + 0
  event = $3
  if (event ~ /sched_process_exec/) {
    file = $4
    sub(/^filename=/, "", file)
    if (file ~ /\/node$/) {
      if (!nodePid) { nodePid = pid; nodeExec = t }
    } else if (file ~ /\/taskset$/ || file ~ /\/perl$/) {
    } else if (!toolPid) {
      toolPid = pid
      toolExec = t
    } else if (!corePid && file ~ /\/MujocoImporterCore$/) {
      corePid = pid
      coreExec = t
    }
  } else if (event ~ /rt_sigaction/ && pid == toolPid && !mainAt && $0 ~ /sig: 0x0*(2|19),/) {
    mainAt = t
  } else if (event ~ /rt_sigaction/ && corePid && pid == corePid && !coreMainAt && $0 ~ /sig: 0x0*19,/) {
    coreMainAt = t
  } else if (event ~ /openat/ && pid == nodePid && !wasmAt && $0 ~ /mujoco_wasm\.wasm"/) {
    wasmAt = t
  } else if (event ~ /sched_process_exit/) {
    if (pid == nodePid) nodeEnd = t
    last = t
  }
}
END {
  start = toolPid ? toolExec : nodeExec
  if (!nodePid || !wasmAt || !nodeEnd || (toolPid && !mainAt) || (corePid && !coreMainAt)) {
    print "incomplete"
    exit
  }
  if (toolPid) printf "main=%.1f node_exec=%.1f ", (mainAt - start) * 1000, (nodeExec - mainAt) * 1000
  if (corePid) printf "core_exec=%.1f core_main=%.1f ", (coreExec - mainAt) * 1000, (coreMainAt - coreExec) * 1000
  printf "node_wasm=%.1f node_rest=%.1f after_node=%.1f total=%.1f\n", (wasmAt - nodeExec) * 1000, (nodeEnd - wasmAt) * 1000, (last - nodeEnd) * 1000, (last - start) * 1000
}
