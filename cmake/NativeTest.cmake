# Pure code that reads bytes from outside is also tested natively, with AddressSanitizer and
# UBSan, by the host's compiler. The cross build has no host compiler of its own, so these
# tests are custom commands: one object per source, each with the compiler's own list of the
# headers it read (a depfile), so that a changed header rebuilds what includes it.
#
# zel_native_sanitized_test(NAME <test> SOURCES <files...> [INCLUDES <dirs...>]
#                           [LIBS <link flags...>] [OPT <level>] [DEPENDS <files or targets...>])
# Adds the target <test>_build (built by default) and the test <test>.
find_program(ZEL_HOST_CXX NAMES g++)
function(zel_native_sanitized_test)
  cmake_parse_arguments(N "" "NAME;OPT" "SOURCES;INCLUDES;LIBS;DEPENDS" ${ARGN})
  if(NOT ZEL_HOST_CXX)
    return()
  endif()
  if(NOT N_OPT)
    set(N_OPT 0)
  endif()
  set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=all)
  set(includes -I${CMAKE_SOURCE_DIR})
  foreach(dir ${N_INCLUDES})
    list(APPEND includes -I${dir})
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/native/${N_NAME}.dir)
  file(MAKE_DIRECTORY ${dir})
  set(objects "")
  foreach(src ${N_SOURCES})
    get_filename_component(src ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(MAKE_C_IDENTIFIER ${rel} id)
    set(obj ${dir}/${id}.o)
    add_custom_command(
      OUTPUT ${obj}
      COMMAND ${ZEL_HOST_CXX} -std=c++17 -O${N_OPT} -g -Wall -Wextra -Werror ${sanitize}
              ${includes} -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src} ${N_DEPENDS}
      DEPFILE ${obj}.d
      COMMENT "Native sanitized build of ${rel}"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(exe ${CMAKE_CURRENT_BINARY_DIR}/native/${N_NAME})
  add_custom_command(
    OUTPUT ${exe}
    COMMAND ${ZEL_HOST_CXX} ${sanitize} ${objects} -lgtest -lgtest_main ${N_LIBS} -pthread
            -o ${exe}
    DEPENDS ${objects}
    COMMENT "Native sanitized link of ${N_NAME}"
    VERBATIM)
  add_custom_target(${N_NAME}_build ALL DEPENDS ${exe})
  add_test(NAME ${N_NAME} COMMAND ${exe})
endfunction()
