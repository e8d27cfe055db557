# What a build without the engine tests besides the tests every build runs.

quillow_test(tst_noengine SOURCES analysis/tst_noengine.cpp LIBS quillow_gui quillow_windowdriver)
# The real program twice, in a wine prefix of its own (its kept jobs, its pipe).
quillow_test(tst_handover SOURCES desktop/tst_handover.cpp LIBS Qt::Core TIMEOUT 300)
target_compile_definitions(tst_handover PRIVATE QUILLOW_PROGRAM="$<TARGET_FILE:quillow>")
add_dependencies(tst_handover quillow)
if(WIN32)
  set_property(TEST tst_handover APPEND PROPERTY ENVIRONMENT "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/handover-wine")
endif()

if(WIN32)
  quillow_test(tst_usersettings SOURCES platform/tst_usersettings_win.cpp LIBS quillow_core)
  # Wine takes the locale of the programs of a prefix from the first one that
  # starts: the test of digits in another locale has a prefix of its own.
  set_property(TEST tst_outputtemplate APPEND PROPERTY ENVIRONMENT "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/locale-wine")
  # The proxy test writes the user's connection settings in the registry,
  # which every thumbnail fetch reads: a prefix, and so a registry, of its own.
  set_property(TEST tst_proxyport APPEND PROPERTY ENVIRONMENT "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/proxy-wine")
endif()

# The installer that scripts/windows.sh made, installed and removed under wine.
if(QUILLOW_WINDOWS_SETUP)
  add_test(NAME windows_installer
    COMMAND ${QUILLOW_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_installer.sh ${QUILLOW_WINDOWS_SETUP})
  # A wine prefix of its own: it waits for every program in its prefix to end.
  set_tests_properties(windows_installer PROPERTIES TIMEOUT 300
    ENVIRONMENT "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/installer-wine")
endif()

# The Windows program's screenshots (packaging/windows/take_screenshots.sh).
add_executable(screenshots app/screenshots.cpp)
target_link_libraries(screenshots PRIVATE quillow_gui)
target_include_directories(screenshots PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
