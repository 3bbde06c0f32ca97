#pragma once
// What zelk refuses in a kubeconfig fetched from a cluster's control node,
// and the one form of those refusals. The file comes from a machine the user
// does not control. Each refusal is made before the user's kubeconfig is
// backed up or written, so each says that nothing was:
//
// 1. A YAML merge key anywhere (`refuse_merge_keys`): kubectl's reader
//    copies the entries of the mapping under it (`<<: {tokenFile: ...}`)
//    into the mapping that holds it, so a field written that way reaches
//    kubectl without ever being a key of its own, where no other check
//    looks. A kubeconfig has no need of them.
// 2. A mapping or a sequence used as a key anywhere
//    (`refuse_collection_keys`): kubectl's reader takes no key but a
//    scalar, so it would refuse the file only once the user's kubeconfig
//    had been backed up and handed over for the merge.
// 3. A field that names a file on this machine (`refuse_local_file_fields`:
//    `tokenFile`, and `client-certificate`, `client-key`,
//    `certificate-authority` as paths): flattening would copy the named file
//    into the kubeconfig and validation would send it to the cluster.
// 4. A cluster that sets `proxy-url` (`refuse_proxied_clusters`): kubectl,
//    zelk's validation included, would reach the cluster through the host
//    it names, which sees every request (and with `insecure-skip-tls-verify`
//    its credentials); the server, pinned to the cluster's host, is the one
//    place kubectl connects to. Of the other fields kubectl reads, none sends
//    it elsewhere (`tls-server-name` changes the name checked, not the
//    address), except through a user's `auth-provider`: an OIDC issuer,
//    which the credential-program warning names by its host instead.
// 5. A context that names a cluster or a user the file does not define
//    (`refuse_missing_entries`): renamed after the cluster, it would take
//    whatever the user's own kubeconfig holds under that name, credentials
//    included.
// 6. A cluster without a server, or with a server that kubectl reads as
//    null (`refuse_clusters_without_server`): kubectl would send that
//    cluster's requests, credentials included, unencrypted to
//    http://localhost:8080, where any local user may listen.
// 7. A cluster whose server has "://" but does not read as a URL, or names
//    a port kubectl cannot dial (`refuse_unreadable_servers`, over
//    `read_server_url`): the server is pointed at the cluster's host by
//    replacing its whole authority, and where that ends must not be a guess.
// 8. More than one cluster, context or user (`refuse_entries_sharing_a_name`):
//    renamed, they would all take the cluster's name, and kubectl refuses a
//    file with two entries of one kind under one name.
// 9. No context, when the user's own kubeconfig has none of the cluster's
//    name to keep either (`refuse_undefined_context`): the written file
//    would make current a context it does not define, and every kubectl
//    command would fail with "context was not found".
//
// 1 and 2 are looked for in the composed document while it is fetched
// (`fetch_remote_kubeconfig`): the model drops the keys of list entries that
// it does not read, and the tags of the keys it keeps. 3 to 8 are looked for
// in the model, before its entries are renamed. 9 needs the user's own file:
// where there is none, it is judged before kubectl's lock is taken, since
// taking it makes the file's folder; else once the file is read under the
// lock, before the backup. Either way a refused run leaves the filesystem
// as it found it.
//
// Fields are looked for as kubectl reads the document (`fetched_fields`): aliases followed
// (the reader copies what they name), every key that reads as the field's
// name counted whatever its quoting, tag or `!!binary` form, also when the
// same name appears twice. Merge keys, which would hide a field from any
// such look, are refused first.

#include <string>
#include <string_view>

#include "commands/kubernetes/kubeconfig/model.hpp"
#include "util/command_error.hpp"
#include "yaml/composer.hpp"

namespace zelk::commands::kubernetes {

// The one form of these refusals: "The cluster's kubeconfig was refused:
// {what}. Nothing was written or backed up."
tl::unexpected<CommandError> refused_before_writing(std::string_view what);

// 1: names the first merge key of the composed document, the entry that
// holds it, its path and its position.
Result<void> refuse_merge_keys(const yaml::FirstDocument& document);

// 2: names the first key of the composed document that is a mapping or a
// sequence, the entry that holds it, the path of the mapping it is a key
// of, and its position.
Result<void> refuse_collection_keys(const yaml::FirstDocument& document);

// 3: names the first entry and field of the document that names a local file.
Result<void> refuse_local_file_fields(const KubeConfig& fetched);

// 4: names the first cluster that sets `proxy-url` (not null, not empty).
Result<void> refuse_proxied_clusters(const KubeConfig& fetched);

// 5: names the first context and the cluster or user it names that the
// document lacks.
Result<void> refuse_missing_entries(const KubeConfig& fetched);

// 6: names the first cluster whose server is missing, empty or null (read
// alike).
Result<void> refuse_clusters_without_server(const KubeConfig& fetched);

// 7: names the first cluster whose server has "://" but does not read as a
// URL (`read_server_url`), and why.
Result<void> refuse_unreadable_servers(const KubeConfig& fetched);

// 8: refuses more than one cluster, context or user; `context_name` is the
// name they would all take.
Result<void> refuse_entries_sharing_a_name(const KubeConfig& fetched, const std::string& context_name);

// 9: passes when the written document would define `context`, the current
// context it is given: the renamed fetched document defines a context of
// that name, or `local` (null: there is no local file) does, which the
// merge keeps when the fetched document has none.
Result<void> refuse_undefined_context(const KubeConfig* local, const KubeConfig& renamed, const std::string& context);

// 1 and 2, in that order, in the composed document.
Result<void> refuse_unsafe_document(const yaml::FirstDocument& document);

// 3 to 8, in that order, in the document read as a kubeconfig;
// `context_name` is the name its entries are to be given.
Result<void> refuse_unsafe_entries(const KubeConfig& fetched, const std::string& context_name);

}  // namespace zelk::commands::kubernetes
