# Shared by both mingw toolchains. The plain compiler names are the win32 thread model, whose
# runtime runs on Windows XP; the -posix variants pull in Vista-only imports.
set(CMAKE_C_COMPILER ${ZEL_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZEL_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${ZEL_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${ZEL_TRIPLE}-objdump CACHE FILEPATH "objdump for the target")
set(CMAKE_FIND_ROOT_PATH /usr/${ZEL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
