# Run by CMake in script mode once the integration tests are built: lists the
# cases FILTER selects and writes to CTEST_FILE one CTest test for each of
# their suites, which runs just those cases of the suite in one process (a
# large suite in parts). The test is named after the suite, with SUFFIX
# appended; PROPERTIES (a list of
# names and values, each ended by "|") go to set_tests_properties. A suite of
# more than MOST_CASES cases (when above 0) is split into parts of about
# equal size, so that they can run side by side.
#   -D EXECUTABLE=... -D FILTER=... -D SUFFIX=... -D MOST_CASES=... -D CTEST_FILE=... -D PROPERTIES=...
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
# A test's cost, until CTest has timed it, is its number of cases: a fresh
# build starts the largest parts first.
macro(add_test_of name filter)
  string(REGEX MATCHALL "[^:]+" named "${filter}")
  list(LENGTH named cost)
  string(APPEND script
    "add_test([==[${name}${SUFFIX}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}${SUFFIX}]==] PROPERTIES${properties} COST ${cost})\n")
endmacro()
macro(add_suite)
  list(LENGTH cases count)
  if(count GREATER 0)
    set(parts 1)
    if(MOST_CASES GREATER 0)
      math(EXPR parts "(${count} + ${MOST_CASES} - 1) / ${MOST_CASES}")
    endif()
    if(parts EQUAL 1)
      list(JOIN cases ":" filter)
      add_test_of("${suite}" "${filter}")
    else()
      foreach(part RANGE 1 ${parts})
        set(filter "")
        set(index 0)
        foreach(case IN LISTS cases)
          math(EXPR owner "${index} % ${parts} + 1")
          if(owner EQUAL part)
            list(APPEND filter "${case}")
          endif()
          math(EXPR index "${index} + 1")
        endforeach()
        list(JOIN filter ":" filter)
        add_test_of("${suite} (${part} of ${parts})" "${filter}")
      endforeach()
    endif()
  endif()
  set(cases "")
endmacro()

string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(next "${CMAKE_MATCH_1}")
    add_suite()
    set(suite "${next}")
  elseif(line MATCHES "^  ([^ ]+)")
    list(APPEND cases "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
add_suite()
file(WRITE "${CTEST_FILE}" "${script}")
