"""`k8s update-kubeconfig` with a fetched kubeconfig that writes what zelk
checks in another YAML form: a merge key anywhere is refused, and no
quoting, tag, alias, duplicate key or base64 key hides a field that names a
local file or a program. Each fixture is also read by the real kubectl, to
show that it does see the field there. Shapes that kubectl's reading would
refuse only after the backup (a collection as a key, entries that the
renaming gives one name) are refused before it, each shown to be refused by
the real kubectl. The stand-in ssh serves the fixture; the real kubectl
merges."""

from __future__ import annotations

import re
import subprocess
from dataclasses import dataclass

import pytest

from kubeconfig_setup import (CONTEXT, FETCH, HINT, PROGRAM_WARNING, REFUSED, REMOTE, USER_BODY, assert_refused, entry,
                              kubectl_reads, needs_kubectl, run_with)
from module_runs import REAL_KUBECTL

pytestmark = needs_kubectl

EXEC = "{apiVersion: client.authentication.k8s.io/v1beta1, command: /tmp/get-token, args: [--x]}"


def remote(user: str | None = None, top: str = "", cluster: str | None = None, context: str | None = None,
           entry_key: str = "") -> str:
    """REMOTE with the user's body, the cluster's CA line or the context's
    user line replaced, top-level keys added before `users`, and a key
    added to the user entry beside its name."""
    text = REMOTE.replace("users:\n", top + "users:\n")
    if user is not None:
        text = text.replace(USER_BODY, user)
    if cluster is not None:
        text = text.replace("    certificate-authority-data: Q0EtREFUQQ==\n", cluster)
    if context is not None:
        text = text.replace("    user: kubernetes-admin\n", context)
    return text.replace("- name: kubernetes-admin\n", "- name: kubernetes-admin\n" + entry_key)


def position(text: str, marker: str) -> str:
    at = text.index(marker)
    return f"line {text.count(chr(10), 0, at) + 1} column {at - text.rfind(chr(10), 0, at)}"


@dataclass
class MergeCase:
    id: str
    text: str
    who: str
    path: str
    marker: str  # where the merge key starts in the text
    # (list, entry name, field) that kubectl takes from the merge; None
    # where this kubectl reads no merge there but another version may.
    merged: tuple[str, str, str] | None = None


ADMIN = 'user "kubernetes-admin"'
MERGE_CASES = [
    MergeCase("flow, in a user", remote(user="  user: {client-key-data: S0VZ, <<: {tokenFile: /etc/hostname}}\n"),
              ADMIN, "users[0].user.<<", "<<", ("users", "kubernetes-admin", "tokenFile")),
    MergeCase("block, an anchor from elsewhere",
              remote(top=f"x-creds: &creds\n  exec: {EXEC}\n", user="  user:\n    client-key-data: S0VZ\n"
                                                                   "    <<: *creds\n"),
              ADMIN, "users[0].user.<<", "<<", ("users", "kubernetes-admin", "exec")),
    MergeCase("a list of mappings",
              remote(top="x-a: &a {tokenFile: /etc/hostname}\n",
                     user="  user:\n    <<: [*a, {client-key: /etc/hostname}]\n"),
              ADMIN, "users[0].user.<<", "<<", ("users", "kubernetes-admin", "client-key")),
    MergeCase("tagged !!merge", remote(user='  user:\n    !!merge "<<": {client-certificate: /etc/hostname}\n'),
              ADMIN, "users[0].user.<<", "!!merge", ("users", "kubernetes-admin", "client-certificate")),
    MergeCase("any key tagged !!merge", remote(user="  user:\n    !!merge creds: {tokenFile: /etc/hostname}\n"),
              ADMIN, "users[0].user.creds", "!!merge"),
    MergeCase("quoted", remote(user="  user:\n    '<<': {tokenFile: /etc/hostname}\n"),
              ADMIN, "users[0].user.<<", "'<<'"),
    MergeCase("in a cluster", remote(cluster="    <<: {certificate-authority: /etc/hostname}\n"),
              'cluster "kubernetes"', "clusters[0].cluster.<<", "<<",
              ("clusters", "kubernetes", "certificate-authority")),
    MergeCase("in a context", remote(context="    user: kubernetes-admin\n    <<: {namespace: x}\n"),
              'context "kubernetes-admin@kubernetes"', "contexts[0].context.<<", "<<"),
    MergeCase("beside an entry's name", remote(entry_key="  <<: {user: {tokenFile: /etc/hostname}}\n"),
              ADMIN, "users[0].<<", "<<"),
    MergeCase("in an extra value", remote(top="x-extra:\n  nested: [{<<: {a: b}}]\n"),
              "it", "x-extra.nested[0].<<", "<<"),
    MergeCase("at the top level", remote(top="<<: {current-context: other}\n"), "it", "<<", "<<"),
]


@pytest.mark.parametrize("case", MERGE_CASES, ids=[c.id for c in MERGE_CASES])
def test_merge_keys_are_refused_wherever_they_are(zelk, platform, tmp_path, case):
    if case.merged:
        kind, name, field = case.merged
        assert field in entry(kubectl_reads(case.text, tmp_path), kind, name)[kind[:-1]]
    s, result = run_with(zelk, platform, case.text)
    assert_refused(s, result, REFUSED + (
        f"{case.who} holds a YAML merge key at {case.path} ({position(case.text, case.marker)}), which kubectl "
        "would expand into fields that zelk has not checked. Nothing was written or backed up."))


@dataclass
class FieldCase:
    id: str
    text: str
    kind: str  # "user" or "cluster"
    field: str


def user_case(case_id: str, body: str, field: str, top: str = "") -> FieldCase:
    return FieldCase(case_id, remote(user=body, top=top), "user", field)


FIELD_CASES = [
    user_case("double-quoted key", '  user:\n    "tokenFile": /etc/hostname\n', "tokenFile"),
    user_case("single-quoted key", "  user:\n    'client-key': /etc/hostname\n", "client-key"),
    user_case("escaped key", '  user:\n    "\\x74okenFile": /etc/hostname\n', "tokenFile"),
    user_case("!!str key", "  user:\n    !!str client-certificate: /etc/hostname\n", "client-certificate"),
    user_case("explicit key", "  user:\n    ? tokenFile\n    : /etc/hostname\n", "tokenFile"),
    user_case("flow body", "  user: {client-key-data: S0VZ, client-key: /etc/hostname}\n", "client-key"),
    user_case("aliased value", "  user:\n    tokenFile: *path\n", "tokenFile", top="x-path: &path /etc/hostname\n"),
    user_case("aliased body", "  user: *body\n", "client-key", top="x-body: &body {client-key: /etc/hostname}\n"),
    user_case("unset, then set again", '  user:\n    tokenFile: ""\n    !!str tokenFile: /etc/hostname\n',
              "tokenFile"),
    user_case("!!binary key", "  user:\n    !!binary dG9rZW5GaWxl: /etc/hostname\n", "tokenFile"),
    FieldCase("quoted key in a cluster", remote(cluster='    "certificate-authority": /etc/hostname\n'), "cluster",
              "certificate-authority"),
    FieldCase("unset, then set again in a cluster",
              remote(cluster="    certificate-authority: ''\n    !!str certificate-authority: /etc/hostname\n"),
              "cluster", "certificate-authority"),
]


@pytest.mark.parametrize("case", FIELD_CASES, ids=[c.id for c in FIELD_CASES])
def test_no_yaml_form_hides_a_field_naming_a_local_file(zelk, platform, tmp_path, case):
    kind, name = (case.kind, "kubernetes-admin") if case.kind == "user" else (case.kind, "kubernetes")
    assert entry(kubectl_reads(case.text, tmp_path), kind + "s", name)[kind][case.field] == "/etc/hostname"
    s, result = run_with(zelk, platform, case.text)
    assert_refused(s, result, REFUSED + (
        f"{kind} \"{name}\" sets `{case.field}`, which names a file on this machine (kubectl would read that file "
        "and send it to the cluster). Nothing was written or backed up."))


PROGRAM_CASES = [
    ("!!str key", f"  user:\n    !!str exec: {EXEC}\n", "", "exec"),
    ("quoted key", f'  user:\n    "exec": {EXEC}\n', "", "exec"),
    ("unset, then set again", f"  user:\n    exec: null\n    !!str exec: {EXEC}\n", "", "exec"),
    ("!!binary key", f"  user:\n    !!binary ZXhlYw==: {EXEC}\n", "", "exec"),
    ("explicit key naming an anchor", "  user:\n    ? auth-provider\n    : *provider\n",
     "x-provider: &provider {name: oidc, config: {cmd-path: /tmp/x}}\n", "auth-provider"),
]


@pytest.mark.parametrize("body, top, section", [c[1:] for c in PROGRAM_CASES], ids=[c[0] for c in PROGRAM_CASES])
def test_no_yaml_form_hides_a_program(zelk, platform, tmp_path, body, top, section):
    text = remote(user=body, top=top)
    assert section in entry(kubectl_reads(text, tmp_path), "users", "kubernetes-admin")["user"]
    s, result = run_with(zelk, platform, text, "--no-backup")
    assert result.exception is None, result
    assert result.out == f"{FETCH}Updated kubeconfig at {s.kube}\n{HINT}"
    program = 'exec "/tmp/get-token" "--x"' if section == "exec" else 'auth-provider "oidc"'
    assert result.err == PROGRAM_WARNING.format(program)
    # No validation: it would have run the program.
    assert [c["argv"] for c in s.calls("kubectl")] == [["config", "view", "--flatten"]]
    assert section in entry(s.view(), "users", CONTEXT)["user"]


def kubectl_refuses(text: str, tmp_path) -> str:
    """What the real kubectl says when it fails to read the document."""
    path = tmp_path / "refused.yaml"
    path.write_text(text)
    out = subprocess.run([REAL_KUBECTL, "config", "view", "--flatten"], capture_output=True, text=True,
                         env={"KUBECONFIG": str(path), "HOME": str(tmp_path), "PATH": "/usr/bin"})
    assert out.returncode != 0, out
    return out.stderr


# (id, fixture, who, path of the mapping holding the key, kind, where the key starts)
COLLECTION_KEY_CASES = [
    ("a mapping in a user", remote(user="  user:\n    client-key-data: S0VZ\n    ? {a: 1}\n    : b\n"),
     ADMIN, "users[0].user", "mapping", "{a: 1}"),
    ("a sequence in a cluster's extension",
     remote(cluster="    extensions:\n    - name: e\n      extension:\n        ? [a, b]\n        : c\n"),
     'cluster "kubernetes"', "clusters[0].cluster.extensions[0].extension", "sequence", "[a, b]"),
    ("a mapping in a context's extra value", remote(context="    user: kubernetes-admin\n    x-extra: {? {a: 1} : b}\n"),
     'context "kubernetes-admin@kubernetes"', "contexts[0].context.x-extra", "mapping", "{a: 1} : b"),
    ("keys nested in keys in an extra value", remote(top="x-extra:\n  nested: [{? {? {k: v} : v} : v}]\n"),
     "it", "x-extra.nested[0]", "mapping", "{? {k"),
    # A key of a list entry that the model does not read, beside its name.
    ("a mapping beside a cluster's name",
     REMOTE.replace("  name: kubernetes\n", "  name: kubernetes\n  ? {a: 1}\n  : b\n"),
     'cluster "kubernetes"', "clusters[0]", "mapping", "{a: 1}"),
]


@pytest.mark.parametrize("text, who, path, kind, marker", [c[1:] for c in COLLECTION_KEY_CASES],
                         ids=[c[0] for c in COLLECTION_KEY_CASES])
def test_a_collection_as_a_key_is_refused_before_the_backup(zelk, platform, tmp_path, text, who, path, kind, marker):
    assert "invalid map key" in kubectl_refuses(text, tmp_path)
    s, result = run_with(zelk, platform, text)
    assert_refused(s, result, REFUSED + (
        f"{who} holds a {kind} as a key in {path} ({position(text, marker)}), which kubectl cannot read. "
        "Nothing was written or backed up."))


SECOND_ENTRIES = {
    "clusters": ("contexts:\n", "- cluster:\n    server: https://10.0.0.6:6443\n  name: spare\n"),
    "contexts": ("current-context:", "- context:\n    cluster: kubernetes\n    user: kubernetes-admin\n  name: spare\n"),
    "users": (None, "- name: spare\n  user:\n    token: spare\n"),
}


def with_second(kind: str) -> str:
    before, added = SECOND_ENTRIES[kind]
    return REMOTE + added if before is None else REMOTE.replace(before, added + before, 1)


def renamed(text: str) -> str:
    """Every name, and every reference to one, as the renaming writes it."""
    return re.sub(r"^(\s*-?\s*(?:name|cluster|user|current-context): )\S+$", rf'\1"{CONTEXT}"', text, flags=re.M)


@pytest.mark.parametrize("kind", list(SECOND_ENTRIES))
def test_entries_that_the_renaming_gives_one_name_are_refused_before_the_backup(zelk, platform, tmp_path, kind):
    text = with_second(kind)
    assert [e["name"] for e in kubectl_reads(text, tmp_path)[kind]][-1] == "spare"
    assert f'duplicate name "{CONTEXT}"' in kubectl_refuses(renamed(text), tmp_path)
    s, result = run_with(zelk, platform, text)
    assert_refused(s, result, REFUSED + (
        f'it defines 2 {kind}, which would all be named "{CONTEXT}", and kubectl refuses two {kind} of one name. '
        "Nothing was written or backed up."))
