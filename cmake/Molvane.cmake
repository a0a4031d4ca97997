# Helpers shared by every component's CMakeLists: tests, fuzz targets, benchmarks.

# molvane_test(NAME SOURCES a.cpp b.cpp LIBS lib...)
# One GoogleTest executable, registered with CTest as one test.
function(molvane_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT MOLVANE_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "MOLVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};MOLVANE_CORPUS_DIR=${PROJECT_SOURCE_DIR}/../shared/corpus")
endfunction()

# molvane_fuzz(NAME SOURCE file.cpp LIBS lib... CORPUS dir)
# A libFuzzer target (LLVMFuzzerTestOneInput). In the fuzz build it links
# libFuzzer; in the test build it links a replay driver and CTest runs it over
# its seed corpus and the saved regression inputs, so every crash once found
# stays fixed.
function(molvane_fuzz name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  if(MOLVANE_FUZZ)
    add_executable(${name} ${F_SOURCE})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets ${name})
    set_property(GLOBAL APPEND PROPERTY MOLVANE_FUZZ_TARGETS "${name}|${F_CORPUS}")
  elseif(MOLVANE_TESTS)
    add_executable(${name} ${F_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_test(NAME ${name} COMMAND ${name} ${F_CORPUS})
  endif()
endfunction()

# molvane_bench(NAME SOURCES ... LIBS ...)
function(molvane_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# The translation units that see the edit-command type (146 kinds in one
# variant) take 2 to 5 GB each to compile under the sanitizers. They compile
# in their own Ninja pool of one job per 5 GiB of memory (the largest, the
# command reader, peaks near 5 GB), so a build with as
# many jobs as cores never runs out of memory; every other file keeps the full
# parallelism. A component joins the pool with molvane_heavy_compiles().
cmake_host_system_information(RESULT _molvane_mem_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR _molvane_heavy_jobs "${_molvane_mem_mib} / 5120")
if(_molvane_heavy_jobs LESS 1)
  set(_molvane_heavy_jobs 1)
endif()
# Several builds sharing one machine each take a smaller share.
set(MOLVANE_HEAVY_JOBS "" CACHE STRING "jobs in the heavy compile pool (empty: memory / 5 GiB)")
if(MOLVANE_HEAVY_JOBS)
  set(_molvane_heavy_jobs ${MOLVANE_HEAVY_JOBS})
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS molvane_heavy=${_molvane_heavy_jobs})
macro(molvane_heavy_compiles)
  set(CMAKE_JOB_POOL_COMPILE molvane_heavy)
endmacro()
# Test files over the command type build at -O0 in the sanitizer build: at
# -O1 the inliner expands every command built or dropped into a switch over
# all kinds, and a test file took 5 GB and 5 minutes; at -O0 it takes less
# than half of both. The library code those tests run keeps -O1. Called at
# the top of a test folder's CMakeLists.txt.
macro(molvane_heavy_tests)
  molvane_heavy_compiles()
  add_compile_options($<$<CONFIG:Debug>:-O0>)
endmacro()
