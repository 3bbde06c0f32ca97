/*
 * Picks out which registered SSH keys a bid authorises. Keys are split into required and optional
 * by their flag. A local public key file under the home directory's .ssh is matched against the
 * registered keys after both are reduced to key type and body. The optional keys are offered in a
 * multi-select prompt. Words are split on Unicode White_Space, decoded character by character from
 * UTF-8, and results are pointers into the given key list.
 */
#include "platform_access/ssh_keys_selection.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "support/expected.hpp"
#include "support/utf8.hpp"
#include "term/outside_text.hpp"
#include "term/prompts.hpp"
#include "util/file.hpp"
#include "util/try_context.hpp"

namespace zelk::platform_access {

namespace models = quorvan::models;

namespace {

bool is_white_space(char32_t c) noexcept {
    // Codes at or above ill_formed_code_base never reach ICU and never count as white space, so
    // they stay inside their word.
    return c < quorvan::support::ill_formed_code_base && u_isUWhiteSpace(static_cast<UChar32>(c));
}

// The words of the text, split at runs of White_Space, none empty.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    std::size_t word_start = std::string_view::npos;
    while (pos < text.size()) {
        // The character's start is saved before decoding moves pos past its bytes, because a word
        // ends just before the white space that closes it.
        const std::size_t at = pos;
        const char32_t c = quorvan::support::next_character_code(text, pos);
        if (is_white_space(c)) {
            if (word_start != std::string_view::npos) words.push_back(text.substr(word_start, at - word_start));
            word_start = std::string_view::npos;
        } else if (word_start == std::string_view::npos) {
            word_start = at;
        }
    }
    // A word that runs to the end of the text has no white space after it and is added here.
    if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
    return words;
}

// The whole file, or nothing when it cannot be read (absent, not
// permitted, a directory) or is not UTF-8.
std::optional<std::string> read_text_file(const std::string& path) {
    auto read = util::read_file(path);
    if (!read) return std::nullopt;
    std::string text = std::move(*read);
    // A file that is not valid UTF-8 is treated like an unreadable one, so its key is never
    // compared.
    if (!quorvan::support::is_valid_utf8(text)) return std::nullopt;
    return text;
}

std::string key_directory(std::string_view home) {
    // An empty home gives the relative ".ssh", and a trailing slash is not doubled: "/home/u/" and
    // "/home/u" both give "/home/u/.ssh".
    if (home.empty()) return ".ssh";
    if (home.ends_with('/')) return std::string(home) + ".ssh";
    return std::string(home) + "/.ssh";
}

}  // namespace

SshKeyRefs collect_required_ssh_keys(const SshKeyList& keys) {
    SshKeyRefs out;
    for (const auto& key : keys) {
        if (key.required) out.push_back(&key);
    }
    return out;
}

SshKeyRefs collect_optional_ssh_keys(const SshKeyList& keys) {
    SshKeyRefs out;
    for (const auto& key : keys) {
        if (!key.required) out.push_back(&key);
    }
    return out;
}

std::string normalize_public_key(std::string_view text) {
    const auto words = split_words(text);
    // "ssh-ed25519 AAAAC3 me@host" reduces to "ssh-ed25519 AAAAC3", so keys that differ only in
    // comment or spacing compare equal.
    if (words.size() >= 2) return fmt::format("{} {}", words[0], words[1]);
    if (words.size() == 1) return std::string(words[0]);
    return std::string();
}

const models::NewSshKeyModel* find_matching_local_ssh_key(const SshKeyList& keys,
                                                          std::optional<std::string_view> home) {
    if (!home) return nullptr;
    const std::string directory = key_directory(*home);
    // The outer loop runs over files, so a match for an earlier file in probe order wins over a
    // key listed earlier that matches a later file.
    for (std::string_view base : local_key_base_names) {
        const auto text = read_text_file(fmt::format("{}/{}.pub", directory, base));
        if (!text) continue;
        const std::string local = normalize_public_key(*text);
        for (const auto& key : keys) {
            // Every registered key is normalised again for each readable file.
            if (normalize_public_key(key.public_key) == local) return &key;
        }
    }
    return nullptr;
}

const models::NewSshKeyModel* find_matching_local_ssh_key(const SshKeyList& keys,
                                                          const std::optional<std::string>& home) {
    // A home that is not valid UTF-8 gives no match, so no path is built from it.
    if (!home || !quorvan::support::is_valid_utf8(*home)) return nullptr;
    return find_matching_local_ssh_key(keys, std::string_view(*home));
}

std::vector<std::string> format_ssh_key_items(const SshKeyRefs& keys) {
    std::vector<std::string> items;
    items.reserve(keys.size());
    for (const auto* key : keys) {
        const auto words = split_words(key->public_key);
        // Both the key name and the key type are outside text and are written through visible; a
        // blank public key shows "unknown".
        items.push_back(fmt::format("{} ({})", term::visible(key->name),
                                    term::visible(words.empty() ? std::string_view("unknown") : words[0])));
    }
    return items;
}

Result<SshKeyRefs> select_ssh_keys(context::Prompts& prompts, const SshKeyList& keys) {
    auto offered = collect_optional_ssh_keys(keys);
    // With no optional keys there is nothing to choose, so no prompt is shown even when required
    // keys exist.
    if (offered.empty()) return SshKeyRefs{};
    ZELK_TRY_ASSIGN_CONTEXT(auto marked,
                            prompts.select_many("Select SSH key(s) to authorize", format_ssh_key_items(offered)),
                            "Failed to get user selection");
    if (marked.empty()) return fail("At least one SSH key must be selected");
    SshKeyRefs chosen;
    // Positions index the offered list in the order its items were formatted; at() throws
    // std::out_of_range for a position outside it.
    for (std::size_t position : marked) chosen.push_back(offered.at(position));
    return chosen;
}

}  // namespace zelk::platform_access
