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

# molvane_corpus_required(TEST COUNT)
# The corpus tests of the test program TEST (COUNT of them, named "*Corpus*")
# run once more where no corpus can be found, and must all fail there: CI
# always has the corpus, so its absence may never pass as a skip.
function(molvane_corpus_required name count)
  if(NOT TARGET ${name})
    return()
  endif()
  add_test(NAME ${name}_without_corpus COMMAND ${name} --gtest_filter=*Corpus*)
  set_tests_properties(${name}_without_corpus PROPERTIES
    WORKING_DIRECTORY /
    ENVIRONMENT "MOLVANE_SOURCE_DIR=/;MOLVANE_CORPUS_DIR=/nonexistent"
    PASS_REGULAR_EXPRESSION " ${count} FAILED TESTS?")
endfunction()

# molvane_fuzz(NAME SOURCE file.cpp [more.cpp...] LIBS lib... CORPUS dir)
# A libFuzzer target (LLVMFuzzerTestOneInput). In the fuzz build it links
# libFuzzer; in the test build it links a replay driver and CTest runs it over
# its seed corpus and the saved regression inputs, so every crash once found
# stays fixed.
function(molvane_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCE;LIBS" ${ARGN})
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
