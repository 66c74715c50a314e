# System libraries that are not always loaded (version, winspool.drv, msimg32, crypt32, wininet)
# are linked through delay-import libraries made here from cmake/delay/<name>.def, one entry per
# function the programs call, decorated with its argument size (Name@bytes) as the i686 import
# libraries spell it. A program linking zel_delay_<name> has no static import of the library:
# core/win/DelayLoad.cpp loads it from the system folder by full path on first use, and stands in
# for anything missing (DelayTable.inc, made here too, gives each function's argument size).
# A function called from a new place that is not listed yet fails the link: add it to the .def.
set(ZEL_DELAY_DIR ${CMAKE_BINARY_DIR}/delay)
file(MAKE_DIRECTORY ${ZEL_DELAY_DIR})
find_program(ZEL_DLLTOOL ${ZEL_TRIPLE}-dlltool REQUIRED)
file(GLOB zel_delay_defs ${CMAKE_SOURCE_DIR}/cmake/delay/*.def)
set(zel_delay_table "")
# The libraries named by the .def files, as the allow-list check accepts them delay-loaded.
set(ZEL_DELAY_DLLS "")
foreach(def ${zel_delay_defs})
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  get_filename_component(name ${def} NAME_WE)
  file(STRINGS ${def} lines)
  set(dll "")
  set(def_used ${def})
  set(def64 "")
  set(n 0)
  set(keep_decl "")
  set(keep_refs "")
  foreach(line ${lines})
    if(line MATCHES "^LIBRARY +(.+)$")
      set(dll ${CMAKE_MATCH_1})
      list(APPEND ZEL_DELAY_DLLS ${dll})
      string(APPEND def64 "${line}\n")
    elseif(line MATCHES "^([A-Za-z0-9_]+)@([0-9]+)$")
      string(APPEND zel_delay_table "{\"${dll}\", \"${CMAKE_MATCH_1}\", ${CMAKE_MATCH_2}},\n")
      string(APPEND def64 "${CMAKE_MATCH_1}\n")
      if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(thunk ${CMAKE_MATCH_1})
      else()
        set(thunk _${CMAKE_MATCH_1}@${CMAKE_MATCH_2})
      endif()
      math(EXPR n "${n} + 1")
      string(APPEND keep_decl "extern char zel_thunk${n} __asm__(\"${thunk}\");\n")
      string(APPEND keep_refs "&zel_thunk${n}, ")
    else()
      string(APPEND def64 "${line}\n")
    endif()
  endforeach()
  set(lib ${ZEL_DELAY_DIR}/libzel_delay_${name}.a)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    # No argument sizes in 64-bit names.
    set(def_used ${ZEL_DELAY_DIR}/${name}64.def)
    file(WRITE ${def_used} "${def64}")
    set(kill_at "")
  else()
    set(kill_at -k)
  endif()
  execute_process(COMMAND ${ZEL_DLLTOOL} -d ${def_used} -y ${lib} -D ${dll} ${kill_at}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dlltool could not make the delay-import library of ${def}")
  endif()
  # ld (2.40) drops the .text of an import-library member whose only user is a dllimport call
  # (__imp_Name), leaving the delay IAT slot pointing at 0. A plain reference to each delay
  # thunk, in an object linked whole into every program that links the library, keeps them.
  set(keep ${ZEL_DELAY_DIR}/keep_${name}.c)
  file(WRITE ${keep}.tmp "/* Generated from ${def}. */\n${keep_decl}"
             "__attribute__((used)) void* const zel_keep_${name}[] = {${keep_refs}0};\n")
  configure_file(${keep}.tmp ${keep} COPYONLY)
  add_library(zel_delay_keep_${name} OBJECT ${keep})
  add_library(zel_delay_${name} INTERFACE)
  target_link_libraries(zel_delay_${name} INTERFACE zel_delay_keep_${name}
                        $<TARGET_OBJECTS:zel_delay_keep_${name}> ${lib})
endforeach()
set(zel_delay_inc ${ZEL_DELAY_DIR}/DelayTable.inc)
file(WRITE ${zel_delay_inc}.tmp "${zel_delay_table}")
configure_file(${zel_delay_inc}.tmp ${zel_delay_inc} COPYONLY)
