# The two interface fonts that Windows XP lacks, taken at build time from Debian's Open Sans
# (fonts-open-sans, Apache License 2.0), a humanist sans close to the interface font the layouts
# were drawn for. They are embedded as "segoeui" and "segoeuib"; the licence ships beside the
# program (zel_ship_font_licence).
set(ZEL_FONT_REGULAR /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf CACHE FILEPATH "regular interface font")
set(ZEL_FONT_BOLD /usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf CACHE FILEPATH "bold interface font")
set(ZEL_FONT_LICENCE /usr/share/doc/fonts-open-sans/copyright CACHE FILEPATH "licence of the interface fonts")
foreach(f ${ZEL_FONT_REGULAR} ${ZEL_FONT_BOLD} ${ZEL_FONT_LICENCE})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: install the Debian package fonts-open-sans (tools/install-deps.sh)")
  endif()
endforeach()

if(NOT TARGET zel_fonts)
  set(dir ${CMAKE_BINARY_DIR}/resources/fonts)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/fonts.rc.tmp "segoeui RCDATA \"${ZEL_FONT_REGULAR}\"\nsegoeuib RCDATA \"${ZEL_FONT_BOLD}\"\n")
  configure_file(${dir}/fonts.rc.tmp ${dir}/fonts.rc COPYONLY)
  add_library(zel_fonts OBJECT ${dir}/fonts.rc)
  set_source_files_properties(${dir}/fonts.rc PROPERTIES OBJECT_DEPENDS "${ZEL_FONT_REGULAR};${ZEL_FONT_BOLD}")
endif()

# Copies the fonts' licence beside a program that embeds them.
function(zel_ship_font_licence target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${ZEL_FONT_LICENCE} $<TARGET_FILE_DIR:${target}>/LICENSE-OpenSans.txt)
endfunction()
