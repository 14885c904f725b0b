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
# Each suite's tests are also kept by name ("Suite.Test:Suite.Other"), in _named_<index>.
set(_suites)
set(_counts)
set(_suite)
set(_count 0)
set(_named "")
set(_index 0)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    if(_suite)
      list(APPEND _suites "${_suite}")
      list(APPEND _counts ${_count})
      set(_named_${_index} "${_named}")
      math(EXPR _index "${_index} + 1")
    endif()
    set(_suite "${CMAKE_MATCH_1}")
    set(_count 0)
    set(_named "")
  elseif(_line MATCHES "^  DISABLED_")
    # A disabled test is a helper that another test starts in a process of its own.
  elseif(_line MATCHES "^  ([^ ]+)")
    math(EXPR _count "${_count} + 1")
    if(_named)
      string(APPEND _named ":")
    endif()
    string(APPEND _named "${_suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
if(_suite)
  list(APPEND _suites "${_suite}")
  list(APPEND _counts ${_count})
  set(_named_${_index} "${_named}")
endif()

# The suite's tests, less those that the filter's negative part leaves out. A filter that selects
# some tests (a positive part other than "*") may take only some of a suite's: its tests are then
# named one by one.
set(_excluded "")
if(FILTER MATCHES "-(.*)$")
  set(_excluded "-${CMAKE_MATCH_1}")
endif()
string(REGEX REPLACE "-.*$" "" _selected "${FILTER}")
set(_by_name OFF)
if(_selected AND NOT _selected STREQUAL "*")
  set(_by_name ON)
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
    set(_run "${_name}.*${_excluded}")
    if(_by_name)
      set(_run "${_named_${_index}}")
    endif()
    set(_test "${PREFIX}${_name}.*")
    string(APPEND _script
      "add_test([==[${_test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${_run}]==])\n"
      "set_tests_properties([==[${_test}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] "
      "TIMEOUT ${_timeout} ENVIRONMENT [==[${ENVIRONMENT}]==] RESOURCE_GROUPS cores:1")
    if(LABELS)
      string(APPEND _script " LABELS [==[${LABELS}]==]")
    endif()
    string(APPEND _script ")\n")
  endforeach()
endif()
file(WRITE "${OUTPUT}" "${_script}")
