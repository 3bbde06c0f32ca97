"""`k8s update-kubeconfig` with a cluster's kubeconfig that lacks what the
written file needs: a context to make current (a file not written yet,
comments only, clusters and users without a context) or a server for a
cluster. Each is refused before the user's file is backed up or written,
unless the user's own file holds the context, which the merge keeps. The
stand-in ssh serves the fixture; the real kubectl merges."""

from __future__ import annotations

import pytest

from kubeconfig_setup import (CONTEXT, FETCH, HINT, LOCAL_OTHER, LOCAL_STALE, REMOTE, Setup, account, entry,
                              kubectl_view, names, needs_kubectl, scenario)

pytestmark = needs_kubectl

# The cluster and its user, without a context.
NO_CONTEXTS = REMOTE[:REMOTE.index("contexts:")] + REMOTE[REMOTE.index("current-context:"):]
# The user's file with entries of the cluster's name, but no context of it.
LOCAL_STALE_WITHOUT_CONTEXT = LOCAL_STALE.replace(f"""\
- name: {CONTEXT}
  context:
    cluster: {CONTEXT}
    user: {CONTEXT}
""", "")

NO_CONTEXT_REFUSED = (
    "The cluster's kubeconfig was refused: it defines no context, and your kubeconfig has no context "
    f"\"{CONTEXT}\" to keep (it would become the current context without being defined). "
    "Nothing was written or backed up.")
NO_SERVER_REFUSED = (
    "The cluster's kubeconfig was refused: cluster \"kubernetes\" has no server (kubectl would send its requests "
    "unencrypted to http://localhost:8080). Nothing was written or backed up.")


@pytest.mark.parametrize("remote, local, args, message", [
    ("", LOCAL_OTHER, ["--skip-validation"], NO_CONTEXT_REFUSED),
    ("# kubeadm writes this file later\n\n# nothing yet\n", LOCAL_OTHER, [], NO_CONTEXT_REFUSED),
    (NO_CONTEXTS, LOCAL_OTHER, ["--skip-validation"], NO_CONTEXT_REFUSED),
    (NO_CONTEXTS, None, [], NO_CONTEXT_REFUSED),
    # Entries of the cluster's name that would be asked about are not enough.
    (NO_CONTEXTS, LOCAL_STALE_WITHOUT_CONTEXT, ["--yes"], NO_CONTEXT_REFUSED),
    (REMOTE.replace("    server: https://10.0.0.5:6443\n", ""), LOCAL_OTHER, ["--skip-validation"], NO_SERVER_REFUSED),
    (REMOTE.replace("https://10.0.0.5:6443", "''"), LOCAL_STALE, ["--yes"], NO_SERVER_REFUSED),
], ids=["empty", "comments only", "no contexts", "no contexts and no local file",
        "no contexts and local entries without a context", "no server", "empty server"])
def test_what_the_written_file_would_lack_is_refused_before_anything_is_written(zelk, platform, remote, local, args,
                                                                                message):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(remote)
    if local is not None:
        s.local(local)

    result = s.run("research-k8s", *args)
    assert result.exception == ("RuntimeError", message), result
    assert result.out == FETCH
    assert s.calls("kubectl") == []
    if local is None:
        # Nothing was made either: the kubeconfig's folder is not there.
        assert not s.kube.parent.exists()
    else:
        assert s.kube.read_text() == local
        assert sorted(p.name for p in s.kube.parent.iterdir()) == ["config"]
    assert list(zelk.tmpdir.iterdir()) == []


def test_a_kubeconfig_in_folders_not_made_yet_gets_none_of_them_when_refused(zelk, platform):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(NO_CONTEXTS)
    result = s.run("research-k8s", env={"KUBECONFIG": str(s.root / "new" / "kube" / "config")})
    assert result.exception == ("RuntimeError", NO_CONTEXT_REFUSED), result
    assert not (s.root / "new").exists()
    assert not s.kube.parent.exists()


def test_a_context_of_the_users_own_is_kept_for_a_file_without_contexts(zelk, platform):
    """The conflict is summarised and asked about as for any other file;
    the merge keeps the user's context, which the written file then makes
    current."""
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(NO_CONTEXTS)
    s.local(LOCAL_STALE)
    summary = (f"\nExisting kubeconfig entries for '{CONTEXT}' will be replaced:\n"
               "  Old cluster server: https://old.example:6443\n"
               "  New cluster server: https://203.0.113.7:6443\n"
               "  Context entries will be kept\n"
               "  User credentials will be updated\n")

    asked = s.run("research-k8s")
    assert asked.exception == ("RuntimeError", "Failed to get user confirmation"), asked
    assert asked.out == FETCH + summary
    assert s.kube.read_text() == LOCAL_STALE

    result = s.run("research-k8s", "--yes")
    assert result.exception is None, result
    [backup] = s.backups()
    assert result.out == (f"{FETCH}{summary}Created backup: {backup}\nUpdated kubeconfig at {s.kube}\n"
                          f"Validating kubeconfig...\nKubeconfig validated successfully.\n{HINT}")
    view = s.view()
    assert view["current-context"] == CONTEXT
    assert entry(view, "contexts", CONTEXT) == entry(kubectl_view(backup, zelk.home), "contexts", CONTEXT)
    assert entry(view, "clusters", CONTEXT)["cluster"]["server"] == "https://203.0.113.7:6443"
    assert sorted(names(view, "contexts")) == ["home", CONTEXT]
