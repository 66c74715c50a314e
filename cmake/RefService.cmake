# The reference driver service as a CTest fixture: "refservice.start" runs it on a loopback
# port of this build before the first test that needs it, "refservice.stop" ends it after the
# last. A test opts in with
#   zel_use_refservice(<test> ...)
# (after any set_tests_properties(... ENVIRONMENT ...) of its own, which would replace ours),
# and finds in its environment:
#   ZEL_REFSERVICE_URL      http://127.0.0.1:<port>
#   ZEL_REFSERVICE_PORT     <port>
#   ZEL_REFSERVICE_STATE    the state folder (Linux path; zel::test::EnvPath gives Z:\...):
#                           "faults" to write, requests/ and access.log to read
#   ZEL_REFSERVICE_CATALOG  the catalog folder the service serves
# Tests that use the service hold the resource lock "refservice", so the faults one test
# writes never reach another.
set(ZEL_REFSERVICE_EXE ${ZEL_NATIVE_DIR}/refservice/zel-refservice)
set(ZEL_REFSERVICE_CATALOG ${ZEL_NATIVE_DIR}/catalog/sample)
set(ZEL_REFSERVICE_STATE ${CMAKE_BINARY_DIR}/refservice-state)
set(ZEL_REFSERVICE_KEY ${ZEL_PROFILE_DIR}/service-private.pem CACHE FILEPATH
    "Private key of the reference service (PEM)")

# One port per build folder, away from the ephemeral range, so that two builds on one machine
# do not meet; picked once at configure time among ports that were free then.
if(NOT ZEL_REFSERVICE_PORT)
  string(MD5 zel_dir_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${zel_dir_hash}" 0 4 zel_dir_hash)
  math(EXPR zel_port "20000 + 0x${zel_dir_hash} % 10000")
  find_program(ZEL_PYTHON3 python3)
  foreach(zel_try RANGE 20)
    if(NOT ZEL_PYTHON3)
      break()
    endif()
    execute_process(
      COMMAND ${ZEL_PYTHON3} -c
        "import socket,sys; s=socket.socket(); s.bind(('127.0.0.1', int(sys.argv[1])))" ${zel_port}
      RESULT_VARIABLE zel_busy OUTPUT_QUIET ERROR_QUIET)
    if(zel_busy EQUAL 0)
      break()
    endif()
    math(EXPR zel_port "${zel_port} + 1")
  endforeach()
  set(ZEL_REFSERVICE_PORT ${zel_port} CACHE STRING "Loopback port of the reference service in tests")
endif()

add_test(NAME refservice.start
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/refservice/fixture.sh start ${ZEL_REFSERVICE_EXE}
                 ${ZEL_REFSERVICE_KEY} ${ZEL_REFSERVICE_CATALOG} ${ZEL_REFSERVICE_STATE}
                 ${ZEL_REFSERVICE_PORT} ${CMAKE_BINARY_DIR}/tools/partner)
add_test(NAME refservice.stop
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/refservice/fixture.sh stop ${ZEL_REFSERVICE_STATE})
set_tests_properties(refservice.start PROPERTIES FIXTURES_SETUP refservice TIMEOUT 60)
# Ordered even when no test asks for the service, so a run never leaves it behind.
set_tests_properties(refservice.stop PROPERTIES FIXTURES_CLEANUP refservice TIMEOUT 60
                                                DEPENDS refservice.start)

function(zel_use_refservice)
  foreach(t ${ARGN})
    set_property(TEST ${t} APPEND PROPERTY FIXTURES_REQUIRED refservice)
    set_property(TEST ${t} APPEND PROPERTY RESOURCE_LOCK refservice)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT
      "ZEL_REFSERVICE_URL=http://127.0.0.1:${ZEL_REFSERVICE_PORT}"
      "ZEL_REFSERVICE_PORT=${ZEL_REFSERVICE_PORT}"
      "ZEL_REFSERVICE_STATE=${ZEL_REFSERVICE_STATE}"
      "ZEL_REFSERVICE_CATALOG=${ZEL_REFSERVICE_CATALOG}")
  endforeach()
endfunction()

# The fixture as the tests see it: the address in the environment answers.
add_test(NAME refservice.smoke
         COMMAND bash -c "curl -sf \"$ZEL_REFSERVICE_URL/site/\" | grep -q Zelmarine")
zel_use_refservice(refservice.smoke)
