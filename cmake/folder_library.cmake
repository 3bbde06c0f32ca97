# One static library per source folder, its sources listed where it is
# declared, so that the build says exactly what goes into each library.
#
#   zelk_library(name FOLDER cli/src/util [HEADERS cli/src/x.hpp...]
#                SOURCES a.cpp b.cpp LINKS dependency...)
#
# A folder without sources of its own (headers only) is an interface library.
#
# Headers are included by their path below their tree's src/ ("util/file.hpp").
# Each library publishes an include root of its own in the build tree that
# holds only a link to its folder (and to any HEADERS beside it), never the
# whole src/: code sees a folder's headers only through the libraries it links,
# so an include that skips the layering does not compile. (A file directly in
# src/, beside the folders, still finds them by the compiler's lookup next to
# the including file; only the top library has such files, and it links every
# folder of its tree.)
set(ZELK_INCLUDE_TREE ${PROJECT_BINARY_DIR}/include)
# Links of a folder that was renamed or removed must not linger.
file(REMOVE_RECURSE ${ZELK_INCLUDE_TREE})

function(zelk_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "HEADERS;SOURCES;LINKS" ${ARGN})
  if(NOT ARG_FOLDER)
    message(FATAL_ERROR "zelk_library(${name}) names no FOLDER")
  endif()
  set(root ${ZELK_INCLUDE_TREE}/${name})
  foreach(path IN LISTS ARG_FOLDER ARG_HEADERS)
    if(NOT path MATCHES "/src/(.+)$")
      message(FATAL_ERROR "zelk_library(${name}): ${path} is not below a src/ folder")
    endif()
    set(link ${root}/${CMAKE_MATCH_1})
    get_filename_component(link_parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${link_parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${link} SYMBOLIC)
  endforeach()
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE zelk_warnings)
    target_include_directories(${name} PUBLIC ${root})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    target_include_directories(${name} INTERFACE ${root})
  endif()
endfunction()

set(ZELK_TEST_INCLUDE_ROOT ${ZELK_INCLUDE_TREE}/unit_tests)
file(MAKE_DIRECTORY ${ZELK_TEST_INCLUDE_ROOT})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/tests/unit/test_support ${ZELK_TEST_INCLUDE_ROOT}/test_support SYMBOLIC)

# One GoogleTest binary per folder under tests/unit.
#
#   zelk_unit_tests(area SOURCES tests/unit/area/x_test.cpp... LINKS library...)
function(zelk_unit_tests area)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  # Every binary also removes the machine's proxy variables before it starts.
  add_executable(unit_${area} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/unit/proxy_free_environment.cpp)
  target_link_libraries(unit_${area} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main zelk_warnings)
  # The tests' shared helpers are included as "test_support/...", a prefix no
  # library uses, through an include root that holds that folder alone: a
  # helper can never stand in for a library header of the same name, and a
  # test folder (tests/unit/http, ...) never answers for a library's prefix.
  # A helper of one folder only sits beside its tests and is included by its
  # bare name. The code under test comes through LINKS only.
  target_include_directories(unit_${area} PRIVATE ${ZELK_TEST_INCLUDE_ROOT})
  target_compile_definitions(unit_${area} PRIVATE ZELK_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # A test that hangs fails at its time-out. The properties go to each test
  # as single values: this CMake splits a list value into separate words.
  # A parametrised case is named by its suite's name generator alone: the
  # printed parameter (bytes and heap addresses, for a struct) stays out of
  # the test's name.
  gtest_discover_tests(unit_${area}
    PROPERTIES TIMEOUT 120 ENVIRONMENT "ZELK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()
