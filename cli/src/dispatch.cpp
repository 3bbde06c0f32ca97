#include "dispatch.hpp"

namespace zelk {

Result<std::int32_t> dispatch_command(std::vector<std::string>) { return -1; }

}  // namespace zelk
