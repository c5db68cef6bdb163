# One CTest entry per GoogleTest suite, so that a failure names its suite and one suite can be run
# by name. GoogleTest's own discovery (gtest_discover_tests) lists the tests by running the
# binary while the build runs, which for the Windows tests would need Wine in the build; here the
# suites are read from the test sources at configure time instead. A test source that changes
# makes the next build configure again, so a new suite gets its entry.
#
#   fw_add_gtest_suites(TARGET
#     SOURCES <file>...             the binary's test sources (the glob that builds it)
#     [NAME <prefix>]               entries are named <prefix>.<Suite> (default: TARGET)
#     [EXCLUDE <pattern>...]        GoogleTest filter patterns of the tests other entries run
#     [WORKING_DIRECTORY <folder>]
#     [ENTRIES <variable>]          receives the names of the entries made
#     [PROPERTIES <name> <value>...])  what every entry takes (labels, fixtures, locks, time-out)
#
# Besides the suites' entries, <prefix>.suites_cover_every_test lists the binary's tests and
# fails when a test is in no entry (a suite the scan missed, say one made by a macro) or in two,
# or when an entry selects no test. Each entry also fails when its filter selects no test, since
# this GoogleTest passes a run of nothing.

# Suites of TEST, TEST_F, TYPED_TEST and the instantiations of TEST_P and TYPED_TEST_P suites, as
# pairs "<entry suffix>|<filter>" in the order the sources declare them.
function(fw_gtest_suites_of_sources result)
  set(suites)
  set(identifier "[A-Za-z_][A-Za-z0-9_]*")
  set(macros "TEST|TEST_F|TYPED_TEST|INSTANTIATE_TEST_SUITE_P|INSTANTIATE_TYPED_TEST_SUITE_P")
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} lines REGEX "^[ \t]*(${macros})[ \t]*\\(")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*(${macros})[ \t]*\\([ \t]*(${identifier})[ \t]*(,[ \t]*(${identifier}))?")
        continue()
      endif()
      set(macro ${CMAKE_MATCH_1})
      set(first ${CMAKE_MATCH_2})
      set(second ${CMAKE_MATCH_4})
      if(macro STREQUAL "INSTANTIATE_TEST_SUITE_P" AND second)
        list(APPEND suites "${first}/${second}|${first}/${second}.*")
      elseif(macro STREQUAL "INSTANTIATE_TYPED_TEST_SUITE_P" AND second)
        list(APPEND suites "${first}/${second}|${first}/${second}/*")
      elseif(macro STREQUAL "TYPED_TEST")
        list(APPEND suites "${first}|${first}/*")
      elseif(macro MATCHES "^TEST")
        list(APPEND suites "${first}|${first}.*")
      endif()
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${result} ${suites} PARENT_SCOPE)
endfunction()

# The regular expression of one GoogleTest filter pattern (* any text, ? one character).
function(fw_gtest_pattern_regex result pattern)
  string(REGEX REPLACE "([][.+^$(){}|\\\\])" "\\\\\\1" regex "${pattern}")
  string(REPLACE "*" ".*" regex "${regex}")
  string(REPLACE "?" "." regex "${regex}")
  set(${result} "^${regex}$" PARENT_SCOPE)
endfunction()

function(fw_add_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;WORKING_DIRECTORY;ENTRIES" "SOURCES;EXCLUDE;PROPERTIES")
  if(NOT arg_NAME)
    set(arg_NAME ${target})
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  fw_gtest_suites_of_sources(suites ${arg_SOURCES})
  set(entries)
  set(entry_filters)
  foreach(suite IN LISTS suites)
    string(REPLACE "|" ";" suite "${suite}")
    list(GET suite 0 suffix)
    list(GET suite 1 filter)
    # The suite's name as a test name begins (for a typed suite, before its "/<type index>").
    string(REGEX REPLACE "(/\\*|\\.\\*)$" "" suite_name "${filter}")
    # Tests other entries run: a whole suite has no entry here, single tests leave this one.
    set(run_elsewhere FALSE)
    set(negative)
    foreach(pattern IN LISTS arg_EXCLUDE)
      string(FIND "${pattern}" "." dot)
      string(SUBSTRING "${pattern}" 0 ${dot} pattern_suite)
      fw_gtest_pattern_regex(suite_regex "${pattern_suite}")
      if(NOT suite_name MATCHES "${suite_regex}")
        continue()
      endif()
      math(EXPR after "${dot} + 1")
      string(SUBSTRING "${pattern}" ${after} -1 pattern_test)
      if(pattern_test STREQUAL "*")
        set(run_elsewhere TRUE)
      else()
        list(APPEND negative "${pattern}")
      endif()
    endforeach()
    if(run_elsewhere)
      continue()
    endif()
    if(negative)
      list(JOIN negative ":" negative)
      set(filter "${filter}-${negative}")
    endif()
    set(entry "${arg_NAME}.${suffix}")
    add_test(NAME ${entry} COMMAND ${target} --gtest_filter=${filter} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    if(arg_PROPERTIES)
      set_tests_properties(${entry} PROPERTIES ${arg_PROPERTIES})
    endif()
    fw_gtest_entry_must_select_tests(${entry})
    list(APPEND entries ${entry})
    list(APPEND entry_filters "${filter}")
  endforeach()

  # The check, which lists the tests and runs none: it takes the entries' environment (the
  # binary's static set-up may read it) and labels, none of their fixtures.
  # Lists go to the script joined by commas, which neither test names nor filters hold.
  list(JOIN entries "," entry_names)
  list(JOIN entry_filters "," entry_filters)
  list(JOIN arg_EXCLUDE "," excluded)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "," emulator)
  set(check ${arg_NAME}.suites_cover_every_test)
  add_test(NAME ${check}
    COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${target}>" "-DEMULATOR=${emulator}"
            "-DENTRIES=${entry_names}" "-DFILTERS=${entry_filters}" "-DEXCLUDED=${excluded}"
            -P ${CMAKE_SOURCE_DIR}/cmake/check_gtest_suites.cmake
    WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  set_tests_properties(${check} PROPERTIES TIMEOUT 300)
  if(entries)
    list(GET entries 0 first)
    foreach(name ENVIRONMENT LABELS)
      get_test_property(${first} ${name} value)
      if(value)
        set_tests_properties(${check} PROPERTIES ${name} "${value}")
      endif()
    endforeach()
  endif()
  list(APPEND entries ${check})
  if(arg_ENTRIES)
    set(${arg_ENTRIES} ${entries} PARENT_SCOPE)
  endif()
endfunction()

# A GoogleTest entry whose filter selects no test fails: this GoogleTest passes a run of nothing
# (it has no --gtest_fail_if_no_test_selected), so a renamed suite would pass unseen.
function(fw_gtest_entry_must_select_tests)
  set_property(TEST ${ARGN} APPEND PROPERTY FAIL_REGULAR_EXPRESSION "\\[==========\\] Running 0 tests from 0 test suites")
endfunction()
