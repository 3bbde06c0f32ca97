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
