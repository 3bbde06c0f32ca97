#pragma once
// A fetched kubeconfig's texts as zelk's messages quote them. The file may
// be 16 MiB and comes from a machine the user does not control: a name, a
// command or a server quoted whole would make a message of that size, and
// several times it once escaped. Each quote is escaped as it always was,
// then cut as kubectl's and the platform's texts are
// (`support/text_excerpt`): at most `shown_text_limit` bytes of its escaped
// form, the rest counted as "... (N more bytes)" in bytes of that form, the
// cut never splitting an escape or a character. Neither form is ever made
// whole: only its start is kept while its length is counted.

#include <string>
#include <string_view>

namespace zelk::commands::kubernetes {

// `text` in fmt's escaped debug form ("{:?}"), in double quotes. Cut, the
// quote closes after the excerpt: "aaa"... (N more bytes).
std::string quoted_excerpt(std::string_view text);

// `term::visible(text)`, cut: fetched text shown without quotes (a server,
// a path into the document).
std::string visible_excerpt(std::string_view text);

// `visible_excerpt(text)` in single quotes. Cut, the quote closes after the
// excerpt: 'aaa'... (N more bytes).
std::string single_quoted_excerpt(std::string_view text);

}  // namespace zelk::commands::kubernetes
