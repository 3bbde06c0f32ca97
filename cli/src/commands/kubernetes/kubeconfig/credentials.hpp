#pragma once
// What a kubeconfig fetched from a cluster's control node may make this
// machine do. Programs its users name for kubectl to run (`exec`,
// `auth-provider`) are kept, since the cluster may need them, but zelk runs
// none of them: validation is skipped and the user is shown what kubectl
// will start (the program, its arguments and the variables it adds to its
// environment), and for an OIDC `auth-provider` the host of its issuer
// (`idp-issuer-url`), which kubectl contacts itself; nothing from the file
// runs before the user has seen it. What the file may not do at all is
// refused before this (`fetched_refusals`).

#include <string>
#include <vector>

#include "commands/kubernetes/kubeconfig/model.hpp"

namespace zelk::commands::kubernetes {

// The programs that the document's users name, one text each: what kubectl
// would start, or contact, for them. Every word is quoted and escaped, and
// cut to an excerpt (`quoted_excerpt`):
// - `exec "get-token" "--profile" "x"`, the command and its arguments, and
//   the variables its `env` adds to the environment kubectl starts it in,
//   each as name and value: `exec "bash" "-c" "exit 0" with env
//   "BASH_ENV"="$(touch M)"`;
// - `auth-provider "oidc"`, with the host an OIDC issuer has kubectl
//   contact: `auth-provider "oidc" (kubectl would contact
//   "idp.example:8443")`, and for the `gcp` provider the command that
//   kubectl before 1.26 ran for it: `auth-provider "gcp" (kubectl before
//   1.26 would run "gcloud" with the arguments "config config-helper")`.
// Fields that change neither what kubectl starts nor where it connects
// (`apiVersion`, `interactiveMode`, `installHint`, `provideClusterInfo`, a
// provider's `token-key`...) are not shown. A program's arguments, its
// variables, and its issuers or gcp commands are each shown as far as their
// first 64 KiB go, the rest counted: `exec "get-token" "a" ... (99000 more
// arguments)`, `... (3 more variables)`. So one program's text is under
// 400 KiB, whatever the file.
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
// user names programs. The programs that start past its first 256 KiB of
// them are counted instead ("  ... (3 more programs)"), so the lines of
// programs come to under 656 KiB together whatever the fetched file holds.
// The last line advises `kubectl version --context {context}`.
std::string format_credential_program_warning(const std::vector<std::string>& programs, const std::string& context);

}  // namespace zelk::commands::kubernetes
