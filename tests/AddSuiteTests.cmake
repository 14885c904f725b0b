# Run after a test program is built (cmake -P): lists the program's tests that FILTER selects and
# writes OUTPUT, a ctest file with one test per GoogleTest suite, which runs that suite's tests in
# one process. Each test of a program that needs no desktop of its own costs a process start and
# a leak check at its end, more than most of them take to run: a suite in one process pays it once.
#   -D PROGRAM=<path> -D FILTER=<gtest filter> -D OUTPUT=<file> -D WORKING_DIRECTORY=<dir>
#   -D ENVIRONMENT=<list> -D TIMEOUT=<seconds per test> [-D LABELS=<list>]
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "${PROGRAM}" --gtest_list_tests
    "--gtest_filter=${FILTER}"
  WORKING_DIRECTORY "${WORKING_DIRECTORY}" TIMEOUT 60 RESULT_VARIABLE _result OUTPUT_VARIABLE _listing
  ERROR_VARIABLE _errors)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} did not list its tests (${_result}):\n${_listing}\n${_errors}")
endif()

# "Suite." or "Prefix/Suite.  # TypeParam = ..." at the start of a line, each of its tests below it
# indented by two spaces.
string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_suites)
set(_counts)
set(_suite)
set(_count 0)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    if(_suite)
      list(APPEND _suites "${_suite}")
      list(APPEND _counts ${_count})
    endif()
    set(_suite "${CMAKE_MATCH_1}")
    set(_count 0)
  elseif(_line MATCHES "^  [^ ]" AND NOT _line MATCHES "^  DISABLED_")
    # A disabled test is a helper that another test starts in a process of its own.
    math(EXPR _count "${_count} + 1")
  endif()
endforeach()
if(_suite)
  list(APPEND _suites "${_suite}")
  list(APPEND _counts ${_count})
endif()

# The suite's tests, less those that the filter's negative part leaves out.
set(_excluded "")
if(FILTER MATCHES "-(.*)$")
  set(_excluded "-${CMAKE_MATCH_1}")
endif()

set(_script "")
list(LENGTH _suites _total)
if(_total GREATER 0)
  math(EXPR _last "${_total} - 1")
  foreach(_index RANGE ${_last})
    list(GET _suites ${_index} _name)
    list(GET _counts ${_index} _tests)
    if(_tests EQUAL 0)
      continue()
    endif()
    # A bound that tells a hang from a slow machine: the one of a test, and a minute more for each
    # test of the suite after the first.
    math(EXPR _timeout "${TIMEOUT} + 60 * (${_tests} - 1)")
    string(APPEND _script
      "add_test([==[${_name}.*]==] [==[${PROGRAM}]==] [==[--gtest_filter=${_name}.*${_excluded}]==])\n"
      "set_tests_properties([==[${_name}.*]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] "
      "TIMEOUT ${_timeout} ENVIRONMENT [==[${ENVIRONMENT}]==] RESOURCE_GROUPS cores:1")
    if(LABELS)
      string(APPEND _script " LABELS [==[${LABELS}]==]")
    endif()
    string(APPEND _script ")\n")
  endforeach()
endif()
file(WRITE "${OUTPUT}" "${_script}")
