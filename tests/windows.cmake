# The tests of a build without the engine besides the core ones: the window,
# its rows and the dialogs, offscreen. On Windows they run under wine.

# The installer that scripts/windows.sh made, installed and removed under wine.
if(QUILLOW_WINDOWS_SETUP)
  add_test(NAME windows_installer
    COMMAND ${QUILLOW_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_installer.sh ${QUILLOW_WINDOWS_SETUP})
  set_tests_properties(windows_installer PROPERTIES TIMEOUT 300 RESOURCE_LOCK user_profile)
endif()
