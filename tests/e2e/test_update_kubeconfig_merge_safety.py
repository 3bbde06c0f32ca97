"""What `k8s update-kubeconfig` hands kubectl for the merge and leaves on
disk: no context of the cluster's file is current while kubectl reads it,
the written kubeconfig and its backup are private to their owner, and the
temporary file cannot be blocked by a name planted in advance. The stand-in
ssh serves the fixture; the real kubectl merges."""

from __future__ import annotations

import json
import os
import stat
import sys

import pytest

from conftest import REAL_KUBECTL
from kubeconfig_setup import LOCAL_OTHER, LOCAL_STALE, Setup, account, entry, names, needs_kubectl, scenario

pytestmark = needs_kubectl

CONTEXT = "quorvan:research-k8s"

# Some kubectl builds ask the current context's server for its version before
# any command, `config view` included. This one records which context that
# would be (the first file to name a current context sets it; each entry is
# taken from the first file that holds its name) and which of the files it
# was handed that context, its cluster and its user come from; then the real
# kubectl merges.
PROBING_KUBECTL = f"""#!{sys.executable}
import json, os, subprocess, sys
root = os.environ["STAND_IN_ROOT"]
if sys.argv[1:2] == ["version"]:
    print("Client Version: v1.30.0")
    sys.exit(0)
files = os.environ["KUBECONFIG"].split(":")
documents = [json.loads(subprocess.run(["{REAL_KUBECTL}", "config", "view", "--raw", "-o", "json",
                                        "--kubeconfig", name], capture_output=True, check=True).stdout)
             for name in files]
def first(kind, name):
    return next((i for i, d in enumerate(documents) for e in d.get(kind) or [] if e["name"] == name), None)
current = next((d["current-context"] for d in documents if d.get("current-context")), "")
origin = {{"context": first("contexts", current)}}
if origin["context"] is not None:
    chosen = next(e for e in documents[origin["context"]]["contexts"] if e["name"] == current)["context"]
    origin["cluster"] = first("clusters", chosen.get("cluster"))
    origin["user"] = first("users", chosen.get("user"))
with open(os.path.join(root, "probe.json"), "w") as f:
    json.dump({{"current": current, "origin": origin}}, f)
os.execv("{REAL_KUBECTL}", ["kubectl"] + sys.argv[1:])
"""

# The local file already made this cluster's context its current one.
LOCAL_CURRENT_IS_FETCHED = LOCAL_STALE.replace("current-context: home\n", f"current-context: {CONTEXT}\n")
# Its current context is its own, but with the credentials of this cluster's name.
LOCAL_BORROWS_FETCHED_USER = LOCAL_STALE.replace("    user: home-user\n", f"    user: {CONTEXT}\n")


@pytest.mark.parametrize("local, current", [
    (None, ""),
    (LOCAL_OTHER, "home"),
    (LOCAL_CURRENT_IS_FETCHED, None),
    (LOCAL_BORROWS_FETCHED_USER, None),
], ids=["no local file", "the user's own context", "local current context is the cluster's",
        "local current context uses the cluster's user"])
def test_kubectl_never_has_the_fetched_context_current(zelk, platform, local, current):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    zelk.add_program("kubectl", PROBING_KUBECTL)
    if local is not None:
        s.local(local)

    result = s.run("research-k8s", "--yes", "--no-backup")
    assert result.exception is None, result
    probe = json.loads((s.root / "probe.json").read_text())
    # The cluster's file comes first; nothing current is taken from it.
    assert 0 not in probe["origin"].values(), probe
    if current is not None:
        assert probe["current"] == current
    else:
        assert probe["origin"] == {"context": None}, probe

    # The written file is as ever: the cluster's context current, the
    # user's own entries kept.
    view = s.view()
    assert view["current-context"] == CONTEXT
    assert entry(view, "contexts", CONTEXT)["context"] == {"cluster": CONTEXT, "user": CONTEXT}
    assert ("home" in names(view, "contexts")) == (local is not None)


# A client certificate and key kept in files beside the kubeconfig: kubectl's
# flatten copies them into it.
LOCAL_WITH_KEY_FILES = LOCAL_OTHER.replace("""\
    exec:
      apiVersion: client.authentication.k8s.io/v1beta1
      command: get-token
      args: ["--profile", "yes"]
""", """\
    client-certificate: home.crt
    client-key: home.key
""")


@pytest.mark.parametrize("before", [None, 0o644, 0o640, 0o600, 0o700],
                         ids=["new file", "0644", "0640", "0600", "0700"])
def test_the_kubeconfig_and_its_backup_are_private(zelk, platform, before):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    if before is not None:
        s.local(LOCAL_WITH_KEY_FILES, before)
        (s.kube.parent / "home.crt").write_text("HOME-CERT")
        (s.kube.parent / "home.key").write_text("HOME-KEY")
        (s.kube.parent / "home.key").chmod(0o600)

    result = s.run("research-k8s", "--skip-validation")
    assert result.exception is None, result
    assert stat.S_IMODE(s.kube.stat().st_mode) == (0o600 if before is None else before & 0o700)
    if before is not None:
        # The key is in the kubeconfig now, where no one else may read it.
        assert entry(s.view(), "users", "home-user")["user"]["client-key-data"] == "SE9NRS1LRVk="
        [backup] = s.backups()
        assert backup.read_text() == LOCAL_WITH_KEY_FILES
        assert stat.S_IMODE(backup.stat().st_mode) == before & 0o700


# Plants a file or a link at the name that a run of this process id would
# once have used for its temporary kubeconfig, then becomes that process.
PLANT = """\
name="$TMPDIR/zelk-kubeconfig-$$.yaml"
if [ "$PLANT" = link ]; then ln -s "$STAND_IN_ROOT/planted-target" "$name"; else printf foreign > "$name"; fi
exec "$@"
"""


@pytest.mark.parametrize("plant", ["file", "link"])
def test_a_name_planted_in_the_temporary_directory_does_not_block_the_merge(zelk, platform, plant):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    s.local(LOCAL_OTHER)

    result = zelk.run("k8s", "update-kubeconfig", "research-k8s", "--no-backup", "--skip-validation",
                      env=s.env(PLANT=plant), prefix=["/bin/sh", "-c", PLANT, "sh"])
    assert result.exception is None, result
    [planted] = list(zelk.tmpdir.iterdir())
    assert planted.name.startswith("zelk-kubeconfig-")
    if plant == "link":
        assert planted.is_symlink() and not (s.root / "planted-target").exists()
    else:
        assert planted.read_text() == "foreign"
    [merge] = s.calls("kubectl")
    temporary = merge["KUBECONFIG"].split(":")[0]
    assert os.path.dirname(temporary) == str(zelk.tmpdir) and temporary != str(planted)
    assert sorted(names(s.view(), "clusters")) == ["home", CONTEXT]


@pytest.mark.parametrize("make, reason", [
    (lambda path: None, "No such file or directory"),
    (lambda path: path.write_text(""), "Not a directory"),
], ids=["missing", "a file"])
def test_a_temporary_file_that_cannot_be_made_is_explained(zelk, platform, make, reason):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    tmpdir = zelk.root / "scratch"
    make(tmpdir)

    result = s.run("research-k8s", "--skip-validation", env={"TMPDIR": str(tmpdir)})
    assert result.exception == ("RuntimeError", f"Failed to write temporary kubeconfig in {tmpdir}: {reason}"), result
    assert not s.kube.exists()
    assert s.calls("kubectl") == []
