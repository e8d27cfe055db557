# The helpers every test is declared with; how to use them is told at the top
# of tests/CMakeLists.txt.
if(CMAKE_VERSION VERSION_LESS 3.19)
  message(FATAL_ERROR "The tests need CMake 3.19 or newer (-DQUILLOW_BUILD_TESTS=OFF builds without them)")
endif()

# A program started by a test never asks the real release hosts: its engine
# update meets a loopback port where nothing listens (scripts/test.sh sets the
# same for everything it runs).
set(QUILLOW_NO_RELEASE_HOST
  "QUILLOW_ENGINE_RELEASES=http://127.0.0.1:9/no-release-host;QUILLOW_DENO_RELEASES=http://127.0.0.1:9/no-release-host")

# What the tests fetch or make, once per CTest run and before the first test
# that needs it (CTest fixtures run tests/support/test_input.sh), into one
# folder that build trees can share.
set(QUILLOW_TEST_INPUTS "${PROJECT_BINARY_DIR}/test-inputs" CACHE PATH
    "Folder for what the tests fetch (engines, deno) and make once (packed engines, signed releases)")
find_program(QUILLOW_BASH bash)

# The engine versions the engine-facing tests run on besides the system's:
# "other", the other version Debian 12 has (its own 2023.03.04 when the
# system has the backports one, or the other way round), and "newest", the
# newest engine Debian has anywhere. Each is a variant of every such test,
# NAME@other and NAME@newest, in the same CTest run.
if(NOT DEFINED QUILLOW_TEST_ENGINES)
  set(engines "")
  find_program(QUILLOW_APT_CACHE apt-cache)
  if(QUILLOW_BASH AND QUILLOW_APT_CACHE)
    execute_process(COMMAND ${QUILLOW_BASH} -c "source scripts/common.sh && other_engine_version"
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE other
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(other)
      list(APPEND engines other)
    else()
      message(STATUS "apt knows no other yt-dlp version than the installed one: the engine tests have no @other variant")
    endif()
    list(APPEND engines newest)
  endif()
  set(QUILLOW_TEST_ENGINES "${engines}" CACHE STRING
      "Engine versions the engine-facing tests also run on, as variants NAME@VERSION (other, newest; empty: none)")
endif()

# The setup test of one input, added the first time a test needs it.
function(quillow_input_fixture fixture)
  if(TEST input_${fixture})
    return()
  endif()
  set(script ${QUILLOW_BASH} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/support/test_input.sh)
  set(requires "")
  if(fixture MATCHES "^packed_engine(@(.+))?$")
    # The engine a variant runs on, packed as an engine file.
    set(folder "")
    if(CMAKE_MATCH_2)
      set(folder ${QUILLOW_TEST_INPUTS}/${CMAKE_MATCH_2}-engine)
      set(requires ${CMAKE_MATCH_2}_engine)
    endif()
    add_test(NAME input_${fixture} COMMAND ${script} packed-engine ${QUILLOW_TEST_INPUTS}/packed${CMAKE_MATCH_1} ${folder})
  else()
    if(fixture STREQUAL "releases")
      set(requires newest_engine)
    endif()
    string(REPLACE "_" "-" input ${fixture})
    add_test(NAME input_${fixture} COMMAND ${script} ${input} ${QUILLOW_TEST_INPUTS})
  endif()
  set_tests_properties(input_${fixture} PROPERTIES FIXTURES_SETUP ${fixture} LABELS input TIMEOUT 600)
  if(requires)
    quillow_input_fixture(${requires})
    set_tests_properties(input_${fixture} PROPERTIES FIXTURES_REQUIRED ${requires})
  endif()
endfunction()

# The environment and fixtures a test gets for what it NEEDS, on the engine
# of VARIANT ("" for the system's), into ENV_OUT and FIXTURES_OUT.
function(quillow_inputs_of needs variant env_out fixtures_out)
  set(env "")
  set(fixtures "")
  set(suffix "")
  if(variant)
    set(suffix "@${variant}")
    list(APPEND env QUILLOW_ENGINE_PATH=${QUILLOW_TEST_INPUTS}/${variant}-engine)
    list(APPEND fixtures ${variant}_engine)
  endif()
  foreach(input ${needs})
    if(input STREQUAL "deno")
      list(APPEND env QUILLOW_TEST_DENO=${QUILLOW_TEST_INPUTS}/deno/package/deno
                      QUILLOW_TEST_DENO_ZIP=${QUILLOW_TEST_INPUTS}/deno-zip/deno-x86_64-unknown-linux-gnu.zip)
    elseif(input STREQUAL "newest_engine")
      list(APPEND env QUILLOW_TEST_NEWEST_ENGINE=${QUILLOW_TEST_INPUTS}/newest-engine)
    elseif(input STREQUAL "packed_engine")
      set(input packed_engine${suffix})
      list(APPEND env QUILLOW_TEST_PACKED_ENGINE=${QUILLOW_TEST_INPUTS}/packed${suffix}/yt-dlp)
    elseif(input STREQUAL "releases")
      list(APPEND env QUILLOW_TEST_RELEASES=${QUILLOW_TEST_INPUTS}/releases)
    else()
      message(FATAL_ERROR "No test input called '${input}' (deno, newest_engine, packed_engine, releases)")
    endif()
    list(APPEND fixtures ${input})
  endforeach()
  foreach(fixture ${fixtures})
    quillow_input_fixture(${fixture})
  endforeach()
  set(${env_out} "${env}" PARENT_SCOPE)
  set(${fixtures_out} "${fixtures}" PARENT_SCOPE)
endfunction()

# A test that cannot run counts as skipped, never as passed, and says why.
# A QtTest program is skipped when nothing failed and either no case passed
# but some skipped (the two passes are initTestCase and cleanupTestCase), or
# a case skipped for want of something the machine lacks, its reason
# starting "needs NAME: " (tests/support/skips.h): such a case is what the
# program is there for. A program whose other skips are plain (a case run
# elsewhere, another platform's) passes on its passing cases. A script or a
# Python test is skipped when it ends with 77 (tests/support/skip.sh,
# tests/support/run_unittest.py).
set(QUILLOW_QTEST_SKIPPED
  "Totals: [0-2] passed, 0 failed, [1-9][0-9]* skipped"
  "SKIP   : [^\n]*\\) needs [a-z0-9-]+: .*Totals: [0-9]+ passed, 0 failed")
set(QUILLOW_SCRIPT_SKIPPED 77)

# quillow_add_test(NAME COMMAND command args... [options]): see the top of
# tests/CMakeLists.txt. XVFB: the test starts a virtual screen with
# xvfb-run -a, which two at once can give the same display number.
set(QUILLOW_TEST_OPTIONS ENGINE XVFB)
set(QUILLOW_TEST_VALUES TIMEOUT COST)
set(QUILLOW_TEST_LISTS NEEDS LABELS ENVIRONMENT)
function(quillow_add_test name)
  cmake_parse_arguments(T "${QUILLOW_TEST_OPTIONS}" "${QUILLOW_TEST_VALUES}" "COMMAND;${QUILLOW_TEST_LISTS}" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quillow_add_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(name MATCHES "e2e")
    list(APPEND T_LABELS e2e)
  endif()
  if(T_ENGINE)
    list(APPEND T_LABELS engine)
  endif()
  # A cache and data folder of its own; then what the test asked for, which wins.
  set(own "XDG_CACHE_HOME=${CMAKE_CURRENT_BINARY_DIR}/cache-${name}{variant}"
          "XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/data-${name}{variant}" ${T_ENVIRONMENT})
  string(REPLACE "{variant}" "" env "${own}")
  string(REPLACE "{variant}" "" command "${T_COMMAND}")
  quillow_inputs_of("${T_NEEDS}" "" inputs fixtures)
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${QUILLOW_NO_RELEASE_HOST};${inputs};${env}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(fixtures)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
  if(T_COST)
    set_tests_properties(${name} PROPERTIES COST ${T_COST})
  endif()
  list(GET command 0 program)
  if(program MATCHES "\\.sh$" OR program STREQUAL "${Python3_EXECUTABLE}")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${QUILLOW_SCRIPT_SKIPPED})
  else()
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "${QUILLOW_QTEST_SKIPPED}")
  endif()
  if(T_XVFB)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK xvfb)
  endif()
  if(T_ENGINE AND QUILLOW_TEST_ENGINES)
    # The variants are made when this folder's CMakeLists.txt is done, so
    # that they take every property set on the test after this call.
    set_property(GLOBAL APPEND PROPERTY QUILLOW_ENGINE_TESTS ${name})
    set_property(GLOBAL PROPERTY QUILLOW_COMMAND_${name} "${T_COMMAND}")
    set_property(GLOBAL PROPERTY QUILLOW_OWN_ENV_${name} "${own}")
    set_property(GLOBAL PROPERTY QUILLOW_NEEDS_${name} "${T_NEEDS}")
  endif()
endfunction()

# quillow_test(NAME SOURCES ... LIBS ... [ARGS ...] [quillow_add_test's options])
# A QtTest executable NAME, run offscreen with ARGS (say, test functions).
function(quillow_test name)
  cmake_parse_arguments(T "${QUILLOW_TEST_OPTIONS}" "${QUILLOW_TEST_VALUES}" "SOURCES;LIBS;ARGS;${QUILLOW_TEST_LISTS}" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quillow_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    QUILLOW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUILLOW_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  set(forwarded "")
  foreach(option ${QUILLOW_TEST_OPTIONS})
    if(T_${option})
      list(APPEND forwarded ${option})
    endif()
  endforeach()
  foreach(keyword ${QUILLOW_TEST_VALUES} NEEDS LABELS)
    if(DEFINED T_${keyword})
      list(APPEND forwarded ${keyword} ${T_${keyword}})
    endif()
  endforeach()
  quillow_add_test(${name} COMMAND ${name} ${T_ARGS} ${forwarded} ENVIRONMENT QT_QPA_PLATFORM=offscreen ${T_ENVIRONMENT})
endfunction()

# Each engine test again on each engine version of QUILLOW_TEST_ENGINES, with
# every property of the test but its own folders and its engine.
function(quillow_engine_variants)
  get_property(tests GLOBAL PROPERTY QUILLOW_ENGINE_TESTS)
  set(copied TIMEOUT COST RESOURCE_LOCK WORKING_DIRECTORY SKIP_RETURN_CODE SKIP_REGULAR_EXPRESSION PROCESSORS
             RUN_SERIAL PASS_REGULAR_EXPRESSION FAIL_REGULAR_EXPRESSION WILL_FAIL)
  foreach(test ${tests})
    get_property(command GLOBAL PROPERTY QUILLOW_COMMAND_${test})
    get_property(own GLOBAL PROPERTY QUILLOW_OWN_ENV_${test})
    get_property(needs GLOBAL PROPERTY QUILLOW_NEEDS_${test})
    get_test_property(${test} ENVIRONMENT base_env)
    get_test_property(${test} LABELS base_labels)
    get_test_property(${test} FIXTURES_REQUIRED base_fixtures)
    quillow_inputs_of("${needs}" "" base_inputs base_input_fixtures)
    string(REPLACE "{variant}" "" base_own "${own}")
    list(REMOVE_ITEM base_env ${base_own} ${base_inputs})
    if(base_fixtures)
      list(REMOVE_ITEM base_fixtures ${base_input_fixtures})
    else()
      set(base_fixtures "")
    endif()
    foreach(variant ${QUILLOW_TEST_ENGINES})
      set(name ${test}@${variant})
      string(REPLACE "{variant}" "@${variant}" variant_command "${command}")
      string(REPLACE "{variant}" "@${variant}" variant_own "${own}")
      quillow_inputs_of("${needs}" ${variant} inputs fixtures)
      list(APPEND fixtures ${base_fixtures})
      add_test(NAME ${name} COMMAND ${variant_command})
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${base_env};${inputs};${variant_own}"
        LABELS "${base_labels};${variant}-engine" FIXTURES_REQUIRED "${fixtures}")
      foreach(property ${copied})
        get_test_property(${test} ${property} value)
        if(value)
          set_tests_properties(${name} PROPERTIES ${property} "${value}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER CALL quillow_engine_variants)
