#pragma once
// application/x-www-form-urlencoded serialisation, used for path
// parameters and for every query key and value.

#include <string>
#include <string_view>

namespace quorvan::http {

// Letters, digits and "*-._" stay; a space becomes "+"; every other byte
// becomes "%" and two upper-case hex digits.
std::string encode_path_parameter(std::string_view text);

// Builds "?k=v&k=v" in the order the pairs are added; nothing at all when
// no pair was added.
class QueryBuilder {
  public:
    void add(std::string_view key, std::string_view value);
    // The query with its leading "?", or the empty text.
    std::string text() const;

  private:
    std::string pairs_;
};

}  // namespace quorvan::http
