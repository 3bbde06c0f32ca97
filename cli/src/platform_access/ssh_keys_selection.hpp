#pragma once
// Which of a project's registered SSH keys a new bid authorises: the
// required ones, the one matching the user's own public key file under
// ~/.ssh, or those picked on the terminal. Nothing here prints or asks the
// platform; results point into the caller's key list, which must outlive
// them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/prompter.hpp"
#include "models/account_models.hpp"
#include "util/command_error.hpp"

namespace zelk::platform_access {

using SshKeyList = std::vector<quorvan::models::NewSshKeyModel>;
using SshKeyRefs = std::vector<const quorvan::models::NewSshKeyModel*>;

SshKeyRefs collect_required_ssh_keys(const SshKeyList& keys);
SshKeyRefs collect_optional_ssh_keys(const SshKeyList& keys);

// The form in which two public keys are compared: key type and body joined
// by one space, the comment dropped; a text of fewer than two words is only
// trimmed. Words are split at Unicode White_Space.
std::string normalize_public_key(std::string_view text);

// The public key files probed, in this order, under ~/.ssh.
inline constexpr std::string_view local_key_base_names[] = {"id_ed25519", "id_rsa", "id_ecdsa", "id_dsa"};

// The first registered key matching the first local key file (in probe
// order) that matches any; null when none does. A file that is missing,
// unreadable or not UTF-8 is skipped. No private key is opened.
const quorvan::models::NewSshKeyModel* find_matching_local_ssh_key(const SshKeyList& keys,
                                                                   std::optional<std::string_view> home);
// The same with the home directory of HOME (of the run's environment, as
// given); unset or not UTF-8: no match.
const quorvan::models::NewSshKeyModel* find_matching_local_ssh_key(const SshKeyList& keys,
                                                                   const std::optional<std::string>& home);

// "{name} ({key type})", the key type "unknown" for a blank public key.
std::vector<std::string> format_ssh_key_items(const SshKeyRefs& keys);

// The optional keys the user marks in a multi-select picker on the terminal
// (none offered: an empty list without asking). Fails when there is no
// terminal or nothing was marked.
Result<SshKeyRefs> select_ssh_keys(context::Prompts& prompts, const SshKeyList& keys);

}  // namespace zelk::platform_access
