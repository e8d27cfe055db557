# The Windows program's icon, version information and manifest, compiled into
# quillow.exe. The portable zip and the installer are made from the build by
# scripts/windows.sh (installer.nsi).
set(QUILLOW_PUBLISHER "The Quillow Video Downloader developers")
set(QUILLOW_COPYRIGHT "Copyright (c) 2026 ${QUILLOW_PUBLISHER}")
set(QUILLOW_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
set(QUILLOW_VERSION_FOUR "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(windows ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(QUILLOW_ICON ${windows}/quillow.ico)
set(QUILLOW_MANIFEST ${windows}/quillow.manifest)
set(icon_images "")
foreach(size 16 24 32 48 64 128 256)
  list(APPEND icon_images ${PROJECT_SOURCE_DIR}/resources/icons/app-icon-${size}.png)
endforeach()
add_custom_command(OUTPUT ${QUILLOW_ICON}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/make_ico.py ${QUILLOW_ICON} ${icon_images}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/make_ico.py ${icon_images}
  COMMENT "Making the program's icon")
configure_file(windows/quillow.manifest ${QUILLOW_MANIFEST} @ONLY)
configure_file(windows/quillow.rc.in ${windows}/quillow.rc @ONLY)
# The program is made in another folder, where the icon counts as no output
# of a command: a target of its own makes it first.
add_custom_target(quillow_icon DEPENDS ${QUILLOW_ICON})
target_sources(quillow PRIVATE ${windows}/quillow.rc)
add_dependencies(quillow quillow_icon)
