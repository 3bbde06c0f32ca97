#pragma once
// URL checks of our own, so that curl never guesses a scheme and no
// password written into a URL reaches a message.

#include <string>
#include <string_view>

namespace quorvan::http {

// Whether the text is an absolute http or https URL that curl parses as it
// stands.
bool is_absolute_http_url(const std::string& url);

// The URL with any user name and password removed, for messages.  In text
// that does not parse as a URL, everything before its last "@" goes, except
// a scheme written in front.
std::string redact_url(std::string_view url);

}  // namespace quorvan::http
