# cmake -DCASE=<case> -DVQ_SOURCE_DIR=<project> -DWORK_DIR=<folder> -DEXPECT=<regex>
#       -P Run.cmake
#
# Configures the fixture beside this file with one CASE into WORK_DIR. CASE
# "down" must configure; every other case must fail. The output must match
# EXPECT.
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
elseif(configured EQUAL 0)
  message(FATAL_ERROR "the configure step accepted case '${CASE}'")
endif()

if(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not match: ${EXPECT}")
endif()
