# GoogleTest from Debian's source package, built with the same cross compiler as the tests.
set(ZEL_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${ZEL_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# The win32 thread model has no std::mutex: GoogleTest gets an event-based Notification.
target_compile_options(gtest PUBLIC -include ${CMAKE_SOURCE_DIR}/cmake/gtest-notification.h)

# zel_wine_test(NAME <name> SOURCES ... [LIBS ...] [ARGS ...] [DISPLAY])
# A GoogleTest program run under Wine in the test prefix; one CTest entry per program.
function(zel_wine_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ARGS;DEPENDS;FIXTURES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  zel_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zel_testsupport gmock gtest_main gtest)
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS})
  set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "wine;${T_FIXTURES}" TIMEOUT 600)
endfunction()
