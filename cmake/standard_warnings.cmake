# The compiler warnings of zelk's own code, in one place: the interface
# target `zelk_warnings`, which every library of the tree, the module, the
# unit tests, the fuzzers and the benchmarks link privately. Being private,
# the flags stay with the code that asks for them: they never reach what
# links one of these targets, nor code of other projects.
#
#   target_link_libraries(name PRIVATE zelk_warnings)
#
# A warning fails the Debug build (the one scripts/build, scripts/test and
# CI make), so none is left behind; other builds only print them.
add_library(zelk_warnings INTERFACE)
target_compile_options(zelk_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused
  -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion -Wformat=2
  $<$<CONFIG:Debug>:-Werror>)

# g++ runs these four over the optimised code, after inlining, and there
# they fire inside the standard library and GoogleTest on code that is
# fine: std::variant's storage "maybe uninitialized", std::string's copies
# "overlapping", a vector's growth and gtest's printers "dereferencing
# null", a string's destructor "freeing a non-heap object" (g++ 12's
# Release build: 53 warnings, every one in a line of /usr/include). They
# are left out where g++ optimises, and stay on in its Debug build and in
# clang's builds.
target_compile_options(zelk_warnings INTERFACE
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:
    -Wno-maybe-uninitialized -Wno-restrict -Wno-null-dereference -Wno-free-nonheap-object>)
