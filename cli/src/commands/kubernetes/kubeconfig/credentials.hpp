#pragma once
// What a kubeconfig fetched from a cluster's control node may make this
// machine do. Programs its users name for kubectl to run (`exec`,
// `auth-provider`) are kept, since the cluster may need them, but zelk runs
// none of them: validation is skipped and the user is told which program
// kubectl will run, and for an OIDC `auth-provider` the host of its issuer
// (`idp-issuer-url`), which kubectl contacts itself; nothing from the file
// runs before the user has seen it. What the file may not do at all is
// refused by the checks below and those of `rename` and `yaml_merge_keys`:
// `fetched_refusals` lists them all, says why each is refused and how a
// field is looked for, and holds the one form of their messages.

#include <string>
#include <vector>

#include "commands/kubernetes/kubeconfig/model.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// Fails, before anything is written or backed up, naming the first entry
// and field of the document that names a local file.
Result<void> refuse_local_file_fields(const KubeConfig& fetched);

// Fails, before anything is written or backed up, naming the first context
// of the document and the cluster or user it names that the document lacks.
Result<void> refuse_missing_entries(const KubeConfig& fetched);

// Fails, before anything is written or backed up, naming the first cluster
// of the document whose server is missing, empty or null (read alike).
Result<void> refuse_clusters_without_server(const KubeConfig& fetched);

// Fails, before anything is written or backed up, naming the first cluster
// of the document whose server has "://" but does not read as a URL
// (`read_server_url`), and why.
Result<void> refuse_unreadable_servers(const KubeConfig& fetched);

// Fails, before anything is written or backed up, naming the first cluster
// of the document that sets `proxy-url` (not null, not empty).
Result<void> refuse_proxied_clusters(const KubeConfig& fetched);

// Fails, before anything is written or backed up, unless the written
// document would define `context`, the current context it is given: the
// renamed fetched document defines a context of that name, or `local`
// (null: there is no local file) does, which the merge keeps when the
// fetched document has none.
Result<void> refuse_undefined_context(const KubeConfig* local, const KubeConfig& renamed, const std::string& context);

// The programs that the document's users name, one text each, the words
// quoted and escaped, each cut to an excerpt (`quoted_excerpt`):
// `exec "get-token" "--profile" "x"`, `auth-provider "oidc"`, and with the
// host an OIDC issuer has kubectl contact:
// `auth-provider "oidc" (kubectl would contact "idp.example:8443")`.
std::vector<std::string> credential_programs(const KubeConfig& fetched);

// The programs that kubectl runs for `--context {context}` when it reads
// `written` alone: those of the users that its contexts of that name name,
// wherever those entries came from (a user's own file keeps the entries the
// cluster's file does not replace). Nothing when no such context or user
// exists.
std::vector<std::string> context_credential_programs(const KubeConfig& written, const std::string& context);

// What the warning names: `fetched_programs` (every program of the cluster's
// file, also one that no written context names, since a later context may),
// then each program of `context_credential_programs(written, context)` that
// is not among them yet.
std::vector<std::string> programs_to_name(std::vector<std::string> fetched_programs, const KubeConfig& written,
                                          const std::string& context);

// The warning shown on standard error instead of validating a context whose
// user names programs.
std::string format_credential_program_warning(const std::vector<std::string>& programs, const std::string& context);

}  // namespace zelk::commands::kubernetes
