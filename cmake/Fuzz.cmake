# The libFuzzer harnesses of fuzz/ as a nested native build with clang (build/fuzz), and their
# CTest entries: "fuzz.<name>.replay" runs the seed corpus and every regression input once,
# "fuzz.<name>" fuzzes for ZEL_FUZZ_SECONDS (20 by default; tools/fuzz.sh runs them longer).
find_program(ZEL_CLANGXX NAMES clang++ clang++-14)
file(GLOB zel_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
if(NOT ZEL_CLANGXX OR NOT zel_fuzz_sources)
  return()
endif()
find_program(ZEL_CLANG NAMES clang clang-14)
set(ZEL_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
set(ZEL_FUZZ_SECONDS 20 CACHE STRING "Seconds each harness fuzzes in the test run")
ExternalProject_Add(fuzz
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/fuzz
  BINARY_DIR ${ZEL_FUZZ_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=
             -DCMAKE_C_COMPILER=${ZEL_CLANG} -DCMAKE_CXX_COMPILER=${ZEL_CLANGXX}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
foreach(src ${zel_fuzz_sources})
  get_filename_component(name ${src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${name})
  add_test(NAME fuzz.${name}.replay
           COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run-one.sh replay ${ZEL_FUZZ_DIR} ${name})
  add_test(NAME fuzz.${name}
           COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run-one.sh fuzz ${ZEL_FUZZ_DIR} ${name}
                   ${ZEL_FUZZ_SECONDS})
  set_tests_properties(fuzz.${name}.replay PROPERTIES TIMEOUT 120 LABELS fuzz)
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 180 LABELS fuzz)
endforeach()
