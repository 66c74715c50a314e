# The file system's upper-case table for the pure name code (install/formats/SafeNames.cpp),
# generated at build time from Unicode's character data (Debian's unicode-data package).
set(ZEL_UNICODE_DATA /usr/share/unicode/UnicodeData.txt CACHE FILEPATH "Unicode character data")
if(NOT EXISTS ${ZEL_UNICODE_DATA})
  message(FATAL_ERROR "${ZEL_UNICODE_DATA} is missing: install unicode-data (tools/install-deps.sh)")
endif()
find_program(ZEL_PYTHON3 NAMES python3 REQUIRED)
set(ZEL_UPCASE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../install/formats/upcase-table.py)

# Adds the command that writes <root>/install/formats/UpcaseTable.inc; out_var names the file.
# The code includes it as "install/formats/UpcaseTable.inc", so <root> goes on its include path.
function(zel_upcase_table root out_var)
  set(out ${root}/install/formats/UpcaseTable.inc)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/install/formats
    COMMAND ${ZEL_PYTHON3} ${ZEL_UPCASE_SCRIPT} ${ZEL_UNICODE_DATA} ${out}
    DEPENDS ${ZEL_UPCASE_SCRIPT} ${ZEL_UNICODE_DATA}
    COMMENT "Upper-case table from ${ZEL_UNICODE_DATA}"
    VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()
