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

# Hardening of every program: a stack protector (GCC's libssp, linked statically by -static),
# checked string and memory calls where the size is known (mingw-w64 honours _FORTIFY_SOURCE
# only when optimising, so Debug builds go without), a relocatable image loaded at a random base
# (ld 2.36 and later keep .reloc for such images; older ones dropped it unless told
# otherwise), and no code run from data pages.
add_compile_options(-fstack-protector-strong $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_link_options(-Wl,--high-entropy-va)
endif()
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

# A test that fails when a program meant for Windows XP imports what XP SP3 lacks, statically
# or through a delay-import library.
function(zel_xp_import_check target)
  add_test(NAME ${target}.xp_imports
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-xp-imports.sh $<TARGET_FILE:${target}>)
endfunction()

# A program that ships: its linker map is kept beside it (<program>.map), where the hardening
# check finds the stack protector. The checks themselves are in tests/loader.
function(zel_shipped_program target)
  target_link_options(${target} PRIVATE -Wl,-Map=$<TARGET_FILE:${target}>.map)
endfunction()

# zel_app_manifest(<target> NAME <assembly name> [LEVEL asInvoker|requireAdministrator]
#                  [NO_COMMON_CONTROLS] [GDIPLUS])
# The application manifest every program that ships carries, attached as its resource. Its
# supportedOS list is what makes Windows 8.1 and later report their real version to the program
# instead of 6.2. Version 6 of the common controls unless NO_COMMON_CONTROLS (a program without
# windows); GDIPLUS adds the side-by-side GDI+ assembly.
function(zel_app_manifest target)
  cmake_parse_arguments(M "NO_COMMON_CONTROLS;GDIPLUS" "NAME;LEVEL" "" ${ARGN})
  if(NOT M_NAME)
    message(FATAL_ERROR "zel_app_manifest(${target}): NAME is required")
  endif()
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
  set(assemblies "")
  if(NOT M_NO_COMMON_CONTROLS)
    list(APPEND assemblies "Microsoft.Windows.Common-Controls@6.0.0.0")
  endif()
  if(M_GDIPLUS)
    list(APPEND assemblies "Microsoft.Windows.GdiPlus@1.0.0.0")
  endif()
  set(ZM_DEPENDENCIES "")
  foreach(a ${assemblies})
    string(REGEX MATCH "^(.+)@(.+)$" a "${a}")
    set(name ${CMAKE_MATCH_1})
    set(version ${CMAKE_MATCH_2})
    string(APPEND ZM_DEPENDENCIES
      "  <dependency>\n"
      "    <dependentAssembly>\n"
      "      <assemblyIdentity type=\"win32\" name=\"${name}\" version=\"${version}\"\n"
      "                        processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
      "    </dependentAssembly>\n"
      "  </dependency>\n")
  endforeach()
  set(ZM_FILE ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/resources/app.manifest.in ${ZM_FILE} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest.rc)
  configure_file(${CMAKE_SOURCE_DIR}/resources/app-manifest.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ZM_FILE})
  target_sources(${target} PRIVATE ${rc})
endfunction()
