#include "context/context.hpp"

#include <utility>

#include "support/expected.hpp"

namespace zelk::context {

Result<quorvan::http::ApiConfiguration> Context::api() {
    if (!api_) {
        ZELK_TRY_ASSIGN(auto built, api_factory_(env));
        // Platform calls are timed on the run's clock, like everything else.
        built.now = clock.now;
        api_ = std::move(built);
    }
    return *api_;
}

}  // namespace zelk::context
