#pragma once
// What a kubeconfig fetched from a cluster's control node may make this
// machine do. The file comes from a machine the user does not control, so:
//
// - programs its users name for kubectl to run (`exec`, `auth-provider`)
//   are kept, since the cluster may need them, but zelk runs none of them:
//   validation is skipped and the user is told which program kubectl will
//   run, so nothing from the file runs before the user has seen it;
// - a context that names a cluster or a user the file does not define is
//   refused: renamed after the cluster, it would take whatever the user's
//   own kubeconfig holds under that name, credentials included;
// - fields that name files on this machine (`tokenFile`, and
//   `client-certificate`, `client-key`, `certificate-authority` as paths)
//   are refused: flattening would copy the named file into the kubeconfig
//   and validation would send it to the cluster;
// - a cluster that sets `proxy-url` is refused: kubectl, zelk's validation
//   included, would reach the cluster through the host it names, which sees
//   every request (and with `insecure-skip-tls-verify` its credentials);
//   the server, pinned to the cluster's host, is the one place kubectl
//   connects to. Of the other fields kubectl reads, none sends it elsewhere
//   (`tls-server-name` changes the name checked, not the address), except
//   through a user's `auth-provider`: an OIDC issuer (`idp-issuer-url`),
//   which the warning names by its host beside the provider;
// - a cluster without a server, or with a server that kubectl reads as
//   null, is refused: kubectl would send that cluster's requests,
//   credentials included, unencrypted to http://localhost:8080, where any
//   local user may listen;
// - a cluster whose server has "://" but does not read as a URL is
//   refused: the server is pointed at the cluster's host by replacing its
//   whole authority, and where that ends must not be a guess;
// - a file after which the written kubeconfig would make current a context
//   that neither it nor the user's own kubeconfig defines is refused: every
//   kubectl command would then fail with "context was not found".
//
// Fields are looked for as kubectl reads the document: aliases followed
// (the reader copies what they name), every key that reads as the field's
// name counted whatever its quoting, tag or `!!binary` form, also when the
// same name appears twice. Merge keys, which would hide a field from any
// such look, are refused earlier (`yaml_merge_keys`).

#include <string>
#include <string_view>
#include <vector>

#include "commands/kubernetes/kubeconfig/model.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// The refusal of a fetched file made before the user's file is backed up
// or written, so that its message can say nothing was: "The cluster's
// kubeconfig was refused: {what}. Nothing was written or backed up."
tl::unexpected<CommandError> refused_before_writing(std::string_view what);

// Fails, before anything is written, naming the first entry and field of the
// document that names a local file.
Result<void> refuse_local_file_fields(const KubeConfig& fetched);

// Fails, before anything is written, naming the first context of the
// document and the cluster or user it names that the document lacks.
Result<void> refuse_missing_entries(const KubeConfig& fetched);

// Fails, before anything is written, naming the first cluster of the
// document whose server is missing, empty or null (read alike).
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
// quoted and escaped: `exec "get-token" "--profile" "x"`, `auth-provider "oidc"`,
// and with the host an OIDC issuer has kubectl contact:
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
