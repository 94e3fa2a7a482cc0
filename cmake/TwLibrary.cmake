# Layering: a library links only to libraries of its own layer or an earlier one. The order
# lives in layers.txt, which the include check of the tests reads too.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/layers.txt TW_LAYER_LINES REGEX "^[a-z]")
set(TW_LAYERS "")
foreach(line IN LISTS TW_LAYER_LINES)
  string(REGEX MATCH "^[a-z_]+" layer "${line}")
  list(APPEND TW_LAYERS ${layer})
endforeach()

# tw_add_library(NAME LAYER layer SOURCES ... [DEPS tw_x ...] [LIBS system libs ...])
function(tw_add_library name)
  cmake_parse_arguments(A "" "LAYER" "SOURCES;DEPS;LIBS" ${ARGN})
  list(FIND TW_LAYERS "${A_LAYER}" own)
  if(own EQUAL -1)
    message(FATAL_ERROR "${name}: unknown layer '${A_LAYER}'")
  endif()
  foreach(dep IN LISTS A_DEPS)
    get_property(dep_layer GLOBAL PROPERTY TW_LAYER_${dep})
    if(NOT dep_layer)
      message(FATAL_ERROR "${name}: dependency ${dep} is not defined yet (define lower layers first)")
    endif()
    list(FIND TW_LAYERS "${dep_layer}" other)
    if(other GREATER own)
      message(FATAL_ERROR "${name} (${A_LAYER}) may not link to ${dep} (${dep_layer})")
    endif()
  endforeach()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_LIBS})
  set_property(GLOBAL PROPERTY TW_LAYER_${name} ${A_LAYER})
endfunction()

# tw_add_test(NAME SOURCES ... DEPS ...): one GoogleTest executable, discovered by ctest.
function(tw_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(TW_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} tw_test_support GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${TW_TEST_OPTIMIZE})
  if(TW_TEST_PCH)
    # GoogleTest and the standard headers make up most of what each test file parses: the
    # first test program precompiles them and the others reuse its header (same flags).
    # -pthread (which most test programs get from their libraries) defines _REENTRANT, which
    # the standard headers read: every program compiles with it so that one header serves all.
    target_compile_options(${name} PRIVATE -pthread)
    get_property(pch_owner GLOBAL PROPERTY TW_TEST_PCH_OWNER)
    if(pch_owner)
      target_precompile_headers(${name} REUSE_FROM ${pch_owner})
    else()
      target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <string> <vector> <memory>
        <filesystem> <functional> <map> <algorithm> <fstream>)
      set_property(GLOBAL PROPERTY TW_TEST_PCH_OWNER ${name})
    endif()
  endif()
  set(env "TW_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(TW_TEST_PER_SUITE)
    # One ctest entry per suite: a process start per suite instead of per test.
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${name}> -DOUT=${list_file} -DENV=${env}
        -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/tw_suite_tests.cmake
      VERBATIM)
    # Until the executable is built its suites are unknown: ctest then shows it as not built.
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
    file(WRITE ${include_file} "if(EXISTS \"${list_file}\")\n  include(\"${list_file}\")\n"
      "else()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()

# tw_unity_apart(files ...): sources of the current folder that keep file-local helpers under
# the same names as their neighbours (or include X11, whose macros clash) compile on their own,
# outside the unity batches.
function(tw_unity_apart)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Puts `src` into unity batch number (count of `key` so far) / `size` of that key.
# The counts live in the caller's scope, one variable per key.
macro(tw_unity_group_count src key size)
  if(NOT DEFINED tw_count_${key})
    set(tw_count_${key} 0)
  endif()
  math(EXPR tw_batch "${tw_count_${key}} / ${size}")
  math(EXPR tw_count_${key} "${tw_count_${key}} + 1")
  set_source_files_properties(${src} PROPERTIES UNITY_GROUP "${key}_${tw_batch}")
endmacro()

# tw_unity_by_alias(target size): unity batches of at most `size` sources of the current folder
# that agree on their file-local commander alias ("using C = ...;"): files that name a different
# class C cannot share a batch. Sources kept apart by tw_unity_apart stay alone.
function(tw_unity_by_alias target size)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  get_target_property(sources ${target} SOURCES)
  foreach(src IN LISTS sources)
    get_source_file_property(apart ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(apart)
      continue()
    endif()
    file(STRINGS ${src} alias REGEX "^using C = " LIMIT_COUNT 1)
    string(REGEX REPLACE "^using C = ([A-Za-z0-9_:]*).*" "\\1" alias "${alias}")
    string(MAKE_C_IDENTIFIER "c${alias}" key)
    tw_unity_group_count(${src} ${key} ${size})
  endforeach()
endfunction()

# tw_unity_by_folder(target size): unity batches of at most `size` sources of one subfolder each
# (the files of a subfolder share their fixtures, so a batch parses them once). Sources kept apart
# by tw_unity_apart, and sources other than .cpp, stay alone.
function(tw_unity_by_folder target size)
  if(NOT TW_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  get_target_property(sources ${target} SOURCES)
  foreach(src IN LISTS sources)
    get_source_file_property(apart ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(apart OR NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(dir ${src} DIRECTORY)
    file(RELATIVE_PATH dir ${CMAKE_CURRENT_SOURCE_DIR} ${dir})
    string(MAKE_C_IDENTIFIER "d${dir}" key)
    tw_unity_group_count(${src} ${key} ${size})
  endforeach()
endfunction()
