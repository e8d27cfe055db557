# Cross-builds the Windows program with Debian's mingw-w64 (the POSIX
# threads flavour, which std::thread needs). Pass the Qt for Windows as
# CMAKE_PREFIX_PATH; scripts/windows.sh does all of it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLOW_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLOW_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLOW_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLOW_MINGW}-windres)

# Headers and libraries from the cross tree and the given prefixes only;
# programs (moc, rcc, and the like) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILLOW_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Tests run under wine, through our wrapper that hands it the environment Qt
# needs, Qt's DLLs and plugins, and the plugins of this build
# (scripts/wine_test.sh).
get_filename_component(QUILLOW_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(CMAKE_PREFIX_PATH)
  list(GET CMAKE_PREFIX_PATH 0 QUILLOW_QT_PREFIX)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLOW_SOURCE_ROOT}/scripts/wine_test.sh ${QUILLOW_QT_PREFIX}/bin
      ${CMAKE_BINARY_DIR}/plugins)
endif()
