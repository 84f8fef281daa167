# vq_add_module(<name> ROOT <dir> [SOURCE_DIRS <dir>...] [INCLUDE_DIRS <dir>...]
#               [DEPENDS <target>...] [TEST_DEPENDS <target>...])
#
# One static library per framework module. Sources are every .cpp under the
# module's source folders; its tests are the <name>.Tests program of
# vq_add_tests, linked with the module.
function(vq_add_module name)
  cmake_parse_arguments(ARG "" "ROOT" "SOURCE_DIRS;INCLUDE_DIRS;DEPENDS;TEST_DEPENDS" ${ARGN})
  set(root "${ARG_ROOT}")
  set(sources)
  foreach(dir IN LISTS ARG_SOURCE_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${root}/${dir}/*.cpp" "${root}/${dir}/*.c")
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  foreach(dir IN LISTS ARG_INCLUDE_DIRS)
    target_include_directories(${name} PUBLIC "${root}/${dir}")
  endforeach()
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} Threads::Threads)

  vq_add_tests(${name} ROOT "${root}" DEPENDS ${name} ${ARG_TEST_DEPENDS})
endfunction()

# Test programs compiled as unity builds: the files of each are batched into a
# few translation units, where one file's anonymous namespace and using
# directives are seen by the files after it. A test file whose helpers share a
# name with another's keeps them in a namespace named after the file, and shared
# headers name the namespaces they mean. A program joins the list once its files
# compile that way (scripts/build-cost measures what it saves).
option(VQ_UNITY_TESTS "Compile the listed test programs as unity builds" ON)
set(VQ_UNITY_TEST_BATCH 8 CACHE STRING "Test files per unity translation unit")
set(VQ_UNITY_TEST_PROGRAMS
  VqCore.Tests
  VqFramework.Tests
  VqNetworking.Tests
  VqQtComponents.Tests
  VqToolsFramework.Tests
  LumoraRHI.Tests
  LumoraRHIReflect.Tests
  LumoraRPIEdit.Tests
  LumoraRPIPublic.Tests
  LumoraRPIReflect.Tests
  LumoraFeatureCommon.Tests
  SceneCore.Tests
  SceneData.Tests
  Usd.Tests
  UsdImport.Tests
  Mujoco.Tests)

# vq_add_tests(<name> ROOT <dir> [TESTS_DIR <dir>] [DEPENDS <target>...])
#
# The tests of one module or tool: every .cpp under <ROOT>/Tests (or
# <ROOT>/<TESTS_DIR> where two modules share a root), built into
# one GoogleTest program named <name>.Tests whose cases ctest discovers under
# the label <name>. Every test program links the shared test support
# (Code/TestSupport), which holds the helpers that more than one program's
# tests use; a test folder never reaches into another's.
function(vq_add_tests name)
  cmake_parse_arguments(ARG "" "ROOT;TESTS_DIR" "DEPENDS" ${ARGN})
  if(NOT ARG_TESTS_DIR)
    set(ARG_TESTS_DIR Tests)
  endif()
  if(NOT VQ_BUILD_TESTS OR NOT IS_DIRECTORY "${ARG_ROOT}/${ARG_TESTS_DIR}")
    return()
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${ARG_ROOT}/${ARG_TESTS_DIR}/*.cpp")
  if(NOT tests)
    return()
  endif()
  add_executable(${name}.Tests ${tests})
  # Test files are nearly half of the build and mostly instantiate gtest and
  # framework templates: -Og compiles them about a third faster than -O2,
  # while the libraries under test keep the optimisation they ship with.
  target_compile_options(${name}.Tests PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
  target_link_libraries(${name}.Tests PRIVATE ${ARG_DEPENDS} VqTestSupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name}.Tests PRIVATE "${ARG_ROOT}/${ARG_TESTS_DIR}")
  if(VQ_UNITY_TESTS AND "${name}.Tests" IN_LIST VQ_UNITY_TEST_PROGRAMS)
    # Each test file parses the same GoogleTest, Qt and framework headers as
    # its neighbours; compiled in batches they are parsed once per batch.
    set_target_properties(${name}.Tests PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VQ_UNITY_TEST_BATCH})
    # A batch includes its files, so GCC takes each test file for a header
    # and warns that its fixtures in an anonymous namespace have internal
    # linkage; in a translation unit of its own nothing else can see them.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name}.Tests PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  gtest_discover_tests(${name}.Tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    PROPERTIES LABELS "${name}")
endfunction()

# vq_add_benchmark(<name> SOURCES <file>... DEPENDS <target>...)
function(vq_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  add_dependencies(benchmarks ${name})
endfunction()
