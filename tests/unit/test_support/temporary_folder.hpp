#pragma once
// A folder of a test's own under the system's temporary folder, made new and
// private by util::TemporaryDirectory and gone, with everything the test put
// in it, when the test lets go of it.

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "util/exit_cleanup.hpp"
#include "util/temporary_file.hpp"

namespace zelk_test {

class TemporaryFolder {
  public:
    // "{temporary folder}/{prefix}XXXXXX".
    explicit TemporaryFolder(std::string_view prefix) : folder_(make(prefix)) {}
    // The directory removes one level only; tests make folders inside theirs.
    ~TemporaryFolder() {
        std::error_code ignored;
        std::vector<std::filesystem::path> inside;
        for (std::filesystem::directory_iterator it(path(), ignored), end; it != end; it.increment(ignored)) {
            inside.push_back(it->path());
        }
        for (const auto& entry : inside) std::filesystem::remove_all(entry, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

  private:
    static zelk::util::TemporaryDirectory make(std::string_view prefix) {
        auto made = zelk::util::TemporaryDirectory::create_unique(std::filesystem::temp_directory_path() / prefix);
        if (!made) throw std::system_error(made.error(), "cannot make a temporary folder");
        // The exit clean-up belongs to a run, not to the test around it: a
        // child the test forks and ends by a signal would take the test's
        // folder, and what the test reads back from it, on its way out.
        zelk::util::unregister_temp_file(made->path().native());
        return std::move(*made);
    }

    zelk::util::TemporaryDirectory folder_;
};

}  // namespace zelk_test
