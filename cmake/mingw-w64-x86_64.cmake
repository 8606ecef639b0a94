# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers (posix threads,
# which std::thread and std::mutex need). Libraries, headers and packages come only
# from the mingw-w64 root and from the prefixes that scripts/windows-deps builds,
# given as ENSAYOS_WINDOWS_PREFIXES (a ;-list) on the first configure.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ENSAYOS_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ENSAYOS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ENSAYOS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ENSAYOS_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${ENSAYOS_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ENSAYOS_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(DEFINED ENV{ENSAYOS_WINDOWS_PREFIXES})
  set(ENSAYOS_WINDOWS_PREFIXES "$ENV{ENSAYOS_WINDOWS_PREFIXES}" CACHE STRING
      "Prefixes of the Windows dependencies")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ENSAYOS_WINDOWS_PREFIXES)

set(CMAKE_FIND_ROOT_PATH /usr/${ENSAYOS_MINGW_TRIPLE} ${ENSAYOS_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
