# Helpers that keep the per-component CMakeLists short.
#
#   qan_add_library(tarn_comm STATIC
#     SOURCES src/a.cpp src/b.cpp
#     PUBLIC_INCLUDE include
#     LIBS PUBLIC Threads::Threads PRIVATE ZLIB::ZLIB)
#
#   qan_add_test(tarn_comm_tests LABELS lowlevel tarn
#     SOURCES tests/a_test.cpp
#     LIBS tarn_comm qan_testsupport)
#
# Tests labelled "lowlevel" are run a second time under the sanitizer preset.

function(qan_add_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_INCLUDE;LIBS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  if(ARG_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDE})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${name} ${ARG_LIBS})
  endif()
endfunction()

function(qan_add_test name)
  if(NOT QAN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
endfunction()

function(qan_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
