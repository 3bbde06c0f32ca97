"""`k8s update-kubeconfig` on a user's kubeconfig as kubectl reads and keeps
it: entries that leave out keys kubectl does not need stay as kubectl reads
them, and the kubeconfig and its backup keep the user and group of the
file they replace (a run as root with the user's HOME leaves them the
user's). The stand-in ssh serves the fixture; the real kubectl merges."""

from __future__ import annotations

import os
import shutil
import stat

import pytest

from kubeconfig_setup import (CONTEXT, FETCH, HINT, LOCAL_OTHER, Setup, account, entry, kubectl_view, names,
                              needs_kubectl, scenario)

pytestmark = needs_kubectl

# Hand-written entries that leave out what kubectl reads as empty: a context
# without a user (or without a cluster), a cluster without a server, a user
# without a body. kubectl lists and keeps each.
LOCAL_SPARSE = """\
apiVersion: v1
kind: Config
clusters:
- name: home
  cluster:
    server: https://home.example:6443
- name: bare
  cluster:
    insecure-skip-tls-verify: true
contexts:
- name: home
  context:
    cluster: home
- name: only-user
  context:
    user: nobody
    namespace: dev
users:
- name: nobody
current-context: home
"""


def test_entries_without_optional_keys_are_read_and_kept_as_kubectl_reads_them(zelk, platform):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    s.local(LOCAL_SPARSE)
    original = zelk.root / "original.yaml"
    shutil.copy(s.kube, original)
    before = kubectl_view(original, zelk.home)

    result = s.run("research-k8s", "--no-backup")
    assert result.exception is None, result
    assert result.out == f"{FETCH}Updated kubeconfig at {s.kube}\nValidating kubeconfig...\n" \
                         f"Kubeconfig validated successfully.\n{HINT}"
    view = s.view()
    for kind, local in (("clusters", ["home", "bare"]), ("contexts", ["home", "only-user"]), ("users", ["nobody"])):
        assert sorted(names(view, kind)) == sorted(local + [CONTEXT])
        for name in local:
            assert entry(view, kind, name) == entry(before, kind, name), (kind, name)
    assert entry(view, "contexts", "home")["context"] == {"cluster": "home", "user": ""}
    assert view["current-context"] == CONTEXT


def another_group_of_this_user() -> int | None:
    """A group the running user is in besides the one its new files get."""
    return next((group for group in os.getgroups() if group != os.getegid()), None)


@pytest.mark.parametrize("whose", ["another user and group", "the same user, another group"])
def test_the_kubeconfig_and_its_backup_keep_the_owner_of_the_file_they_replace(zelk, platform, whose):
    # As root (with the user's HOME) the file goes back to its user and
    # group; anyone may replace a file of theirs whose group is another of
    # their groups, and a new file gets their own group: it takes the old
    # file's group all the same.
    if whose == "another user and group":
        if os.geteuid() != 0:
            pytest.skip("giving a file to another user takes root")
        owner = (65534, 65534)
    else:
        group = 65534 if os.geteuid() == 0 else another_group_of_this_user()
        if group is None:
            pytest.skip("this user is in no group but the one its new files get")
        owner = (os.geteuid(), group)
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    s.local(LOCAL_OTHER, 0o640)
    os.chown(s.kube, *owner)

    result = s.run("research-k8s", "--skip-validation")
    assert result.exception is None, result
    [backup] = s.backups()
    assert result.out == f"{FETCH}Created backup: {backup}\nUpdated kubeconfig at {s.kube}\n{HINT}"
    for path in (s.kube, backup):
        info = path.stat()
        assert (info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)) == (*owner, 0o600), path
    assert backup.read_text() == LOCAL_OTHER
    assert CONTEXT in names(s.view(), "contexts")
    assert sorted(p.name for p in s.kube.parent.iterdir()) == ["config", backup.name]
