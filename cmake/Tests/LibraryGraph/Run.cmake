# cmake -DCASE=<case> -DVQ_SOURCE_DIR=<project> -DWORK_DIR=<folder> -DEXPECT=<regex>
#       [-DPYTHON=<interpreter>] -P Run.cmake
#
# Configures the fixture beside this file with one CASE into WORK_DIR. CASE
# "down" must configure and write the level list; every other case must fail,
# with output that matches EXPECT: the configure step for the links it adds,
# and for CASE "symbol" and "definition-above" (whose links all point down)
# the symbol check of scripts/library-check over the built libraries. CASE
# "definitions-in-place" must pass that check, with output matching EXPECT.
foreach(required CASE VQ_SOURCE_DIR WORK_DIR EXPECT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "Run.cmake needs -D${required}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${WORK_DIR}" -G Ninja
    "-DVQ_SOURCE_DIR=${VQ_SOURCE_DIR}" "-DCASE=${CASE}"
  RESULT_VARIABLE configured
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
message("${output}")

if(CASE STREQUAL "down")
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "links that all point down were refused")
  endif()
  file(READ "${WORK_DIR}/LibraryLevels.txt" output)
  message("${output}")
  if(output MATCHES "Program")
    message(FATAL_ERROR "the level list names a program")
  endif()
elseif(CASE MATCHES "^(symbol|definition-above|definitions-in-place)$")
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "links that all point down were refused")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}" --target Base Middle Beside Top
    RESULT_VARIABLE built
    OUTPUT_VARIABLE build_output
    ERROR_VARIABLE build_output)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "the fixture's libraries did not build:\n${build_output}")
  endif()
  execute_process(
    COMMAND "${PYTHON}" "${VQ_SOURCE_DIR}/scripts/library-check" symbols "${WORK_DIR}/LibraryLevels.txt"
    RESULT_VARIABLE checked
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  message("${output}")
  if(CASE STREQUAL "definitions-in-place")
    if(NOT checked EQUAL 0)
      message(FATAL_ERROR "the symbol check refused libraries whose functions are all in place")
    endif()
  elseif(checked EQUAL 0)
    message(FATAL_ERROR "the symbol check passed case '${CASE}'")
  endif()
elseif(configured EQUAL 0)
  message(FATAL_ERROR "the configure step accepted case '${CASE}'")
endif()

if(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not match: ${EXPECT}")
endif()
