# Compile settings shared by every Windows target of the project.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/DelayLoad.cmake)

# Static runtime so no MinGW DLL has to ship beside the programs.
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501 UNICODE _UNICODE NOMINMAX)

# Warnings as errors for our own code only; third-party targets are left alone.
function(zel_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# A console program whose entry point is wmain.
function(zel_console_exe target)
  add_executable(${target} ${ARGN})
  zel_defaults(${target})
  target_link_options(${target} PRIVATE -municode)
endfunction()

# A test that fails when a program meant for Windows XP imports what XP SP3 lacks.
function(zel_xp_import_check target)
  add_test(NAME ${target}.xp_imports
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-xp-imports.sh ${CMAKE_OBJDUMP}
                   $<TARGET_FILE:${target}>)
endfunction()

# zel_app_manifest(<target> NAME <assembly name> [LEVEL asInvoker|requireAdministrator])
# The application manifest every shipped program carries. Its supportedOS list is what makes
# Windows 8.1 and later report their real version to the program instead of 6.2.
function(zel_app_manifest target)
  cmake_parse_arguments(M "" "NAME;LEVEL" "" ${ARGN})
  set(ZM_NAME ${M_NAME})
  set(ZM_LEVEL asInvoker)
  if(M_LEVEL)
    set(ZM_LEVEL ${M_LEVEL})
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ZM_ARCH amd64)
  else()
    set(ZM_ARCH x86)
  endif()
  set(ZM_FILE ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/resources/app.manifest.in ${ZM_FILE} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest.rc)
  configure_file(${CMAKE_SOURCE_DIR}/resources/app-manifest.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ZM_FILE})
  target_sources(${target} PRIVATE ${rc})
endfunction()
