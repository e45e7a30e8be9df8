# Run by CMake in script mode once the integration tests are built: lists the
# cases FILTER selects and writes to CTEST_FILE one CTest test for each of
# their suites, which runs just those cases of the suite in one process. The
# test is named after the suite, with SUFFIX appended; PROPERTIES (a list of
# names and values, each ended by "|") go to set_tests_properties.
#   -D EXECUTABLE=... -D FILTER=... -D SUFFIX=... -D CTEST_FILE=... -D PROPERTIES=...
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests "--gtest_filter=${FILTER}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${EXECUTABLE} failed: ${result}\n${listing}")
endif()

set(properties "")
string(REPLACE "|" ";" words "${PROPERTIES}")
foreach(word IN LISTS words)
  string(APPEND properties " [==[${word}]==]")
endforeach()

set(script "")
set(suite "")
set(cases "")
macro(add_suite)
  if(NOT suite STREQUAL "" AND NOT cases STREQUAL "")
    string(APPEND script
      "add_test([==[${suite}${SUFFIX}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${cases}]==])\n"
      "set_tests_properties([==[${suite}${SUFFIX}]==] PROPERTIES${properties})\n")
  endif()
  set(cases "")
endmacro()

string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    add_suite()
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)")
    if(cases STREQUAL "")
      set(cases "${suite}.${CMAKE_MATCH_1}")
    else()
      string(APPEND cases ":${suite}.${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
add_suite()
file(WRITE "${CTEST_FILE}" "${script}")
