# The Wine test bench: every Windows test program runs through tools/wine-run.sh in a prefix of
# this build (never ~/.wine). A CTest fixture makes or reuses the prefix, starts Xvfb and one
# persistent wineserver before the first test, and ends them after the last.
set(ZEL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix of the test bench")
set(ZEL_BENCH_STATE ${CMAKE_BINARY_DIR}/bench-state)
configure_file(${CMAKE_SOURCE_DIR}/tools/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

enable_testing()
add_test(NAME bench.start
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/wine-bench.sh start ${ZEL_WINEPREFIX} ${ZEL_BENCH_STATE})
add_test(NAME bench.stop
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/wine-bench.sh stop ${ZEL_WINEPREFIX} ${ZEL_BENCH_STATE})
set_tests_properties(bench.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
set_tests_properties(bench.stop PROPERTIES FIXTURES_CLEANUP wine)

# Windows paths for Linux files, as a program under Wine sees them (drive Z: is the root).
function(zel_winpath out path)
  string(REPLACE "/" "\\" p "${path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()
