#include "context/context.hpp"

#include "support/expected.hpp"

namespace zelk::context {

Result<quorvan::http::ApiConfiguration> Context::api() {
    if (!api_) {
        ZELK_TRY_ASSIGN(api_, api_factory_(env));
    }
    return *api_;
}

}  // namespace zelk::context
