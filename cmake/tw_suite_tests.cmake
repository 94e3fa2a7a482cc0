# Writes a ctest file with one test per GoogleTest suite of an executable: each suite runs in one
# process (its tests share no state across suites), instead of one process per test.
# Called after the executable is built: -DEXE= -DOUT= -DENV= -DWORKDIR=
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}" OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(body "")
foreach(line IN LISTS lines)
  # A suite line starts in column 0 and ends with "." (a comment on typed suites may follow).
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_")
      string(APPEND body "add_test([=[${suite}]=] \"${EXE}\" [=[--gtest_filter=${suite}.*]=])\n")
      string(APPEND body "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY \"${WORKDIR}\" ENVIRONMENT [=[${ENV}]=])\n")
    endif()
  endif()
endforeach()
file(WRITE "${OUT}.new" "${body}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
