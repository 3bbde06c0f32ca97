# One static library per source folder, its sources listed where it is
# declared, so that the build says exactly what goes into each library.
#
#   zelk_library(name SOURCES a.cpp b.cpp LINKS dependency...)
#
# A folder without sources of its own (headers only) is an interface library.
function(zelk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    target_include_directories(${name} PUBLIC ${ZELK_INCLUDE_ROOTS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    target_include_directories(${name} INTERFACE ${ZELK_INCLUDE_ROOTS})
  endif()
endfunction()

# One GoogleTest binary per folder under tests/unit.
#
#   zelk_unit_tests(area SOURCES tests/unit/area/x_test.cpp... LINKS library...)
function(zelk_unit_tests area)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  # Every binary also removes the machine's proxy variables before it starts.
  add_executable(unit_${area} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/unit/proxy_free_environment.cpp)
  target_link_libraries(unit_${area} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(unit_${area} PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
  # A test that hangs fails at its time-out. The properties go to each test
  # as single values: this CMake splits a list value into separate words.
  # A parametrised case is named by its suite's name generator alone: the
  # printed parameter (bytes and heap addresses, for a struct) stays out of
  # the test's name.
  gtest_discover_tests(unit_${area}
    PROPERTIES TIMEOUT 120 ENVIRONMENT "ZELK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()
