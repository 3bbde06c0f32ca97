#include "context/context.hpp"

namespace zelk::context {

Result<quorvan::http::ApiConfiguration> Context::api() {
    if (!api_) {
        auto built = api_factory_(env);
        if (!built) return tl::unexpected(std::move(built.error()));
        api_ = std::move(*built);
    }
    return *api_;
}

}  // namespace zelk::context
