// Linked into every unit-test binary. The tests talk to stand-ins on
// 127.0.0.1; a proxy set on the machine must not steer their requests, so
// its variables are gone before main runs, while no other thread exists.

#include <cstdlib>
#include <initializer_list>

namespace {

[[maybe_unused]] const bool proxy_variables_removed = [] {
    for (const char* name :
         {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "http_proxy", "https_proxy", "all_proxy", "no_proxy"})
        ::unsetenv(name);
    return true;
}();

}  // namespace
