# Each source folder is one static library built from every .cpp it holds, so
# that a new file needs no edit here and a folder builds on its own.
function(zelk_folder_library name dir)
  file(GLOB _sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_include_directories(${name} PUBLIC ${ZELK_INCLUDE_ROOTS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
    target_include_directories(${name} INTERFACE ${ZELK_INCLUDE_ROOTS})
  endif()
endfunction()

# One GoogleTest binary per folder under tests/unit.
function(zelk_unit_tests area)
  file(GLOB _tests CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/unit/${area}/*.cpp")
  if(NOT _tests)
    return()
  endif()
  # Every binary also removes the machine's proxy variables before it starts.
  add_executable(unit_${area} ${_tests} ${PROJECT_SOURCE_DIR}/tests/unit/proxy_free_environment.cpp)
  target_link_libraries(unit_${area} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(unit_${area} PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
  # A test that hangs fails at its time-out. The properties go to each test
  # as single values: this CMake splits a list value into separate words.
  gtest_discover_tests(unit_${area}
    PROPERTIES TIMEOUT 120 ENVIRONMENT "ZELK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
