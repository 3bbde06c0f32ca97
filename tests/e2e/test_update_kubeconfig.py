"""`k8s update-kubeconfig` against the stand-in platform: a stand-in `ssh`
prints the cluster's kubeconfig, the real kubectl merges it into the file
in the temporary HOME, and a stand-in `kubectl version` answers the
validation (no cluster can be reached here) while every other kubectl call
goes to the real one."""

from __future__ import annotations

import re
import signal
import stat
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

import pytest

from kubeconfig_setup import (FETCH, HINT, LOCAL_OTHER, LOCAL_STALE, REMOTE, Setup, account, entry, names,
                              needs_kubectl, scenario)
from terminal import DOWN, ENTER, Terminal

pytestmark = needs_kubectl

VALIDATED = "Validating kubeconfig...\nKubeconfig validated successfully.\n"
SUMMARY = ("\nExisting kubeconfig entries for 'quorvan:research-k8s' will be replaced:\n"
           "  Old cluster server: https://old.example:6443\n"
           "  New cluster server: https://203.0.113.7:6443\n"
           "  Context entries will be updated\n"
           "  User credentials will be updated\n")


@dataclass
class Case:
    id: str
    args: list[str]
    local: str | None
    stdout: Callable[[Setup], str]
    backup: bool = False
    stderr: str = ""
    down: bool = False


CASES = [
    Case("no local file", ["research-k8s"], None,
         lambda s: f"{FETCH}Updated kubeconfig at {s.kube}\n{VALIDATED}{HINT}"),
    Case("other entries kept", ["research-k8s"], LOCAL_OTHER,
         lambda s: f"{FETCH}Created backup: {s.backups()[0]}\nUpdated kubeconfig at {s.kube}\n{VALIDATED}{HINT}",
         backup=True),
    Case("stale entries replaced with --yes", ["research-k8s", "--yes", "--skip-validation"], LOCAL_STALE,
         lambda s: f"{FETCH}{SUMMARY}Created backup: {s.backups()[0]}\nUpdated kubeconfig at {s.kube}\n{HINT}",
         backup=True),
    Case("no backup", ["clust_r1", "--no-backup", "--skip-validation"], LOCAL_OTHER,
         lambda s: f"{FETCH}Updated kubeconfig at {s.kube}\n{HINT}"),
    Case("validation fails", ["research-k8s"], LOCAL_OTHER,
         lambda s: f"{FETCH}Created backup: {s.backups()[0]}\nUpdated kubeconfig at {s.kube}\n"
                   f"Validating kubeconfig...\n{HINT}",
         backup=True, down=True,
         stderr="Warning: Kubeconfig validation failed: kubectl validation failed: Unable to connect to the server: "
                "dial tcp 203.0.113.7:6443: i/o timeout\n\n"
                "The kubeconfig was saved, but you may need to check your cluster connectivity.\n"),
]


@pytest.mark.parametrize("case", CASES, ids=[c.id for c in CASES])
def test_update(zelk, platform, case):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    if case.local is not None:
        s.local(case.local, 0o644)
    if case.down:
        (s.root / "cluster-down").write_text("")

    result = s.run(*case.args)
    assert result.exception is None, result
    assert result.status == 0
    assert result.err == case.stderr
    assert result.out == case.stdout(s)

    # ssh: the cluster's host as the login, the identity named after its key.
    assert s.calls("ssh") == [["-i", str(zelk.home / ".ssh" / "laptop"), "-o", "StrictHostKeyChecking=accept-new",
                               "-o", "ConnectTimeout=10", "ubuntu@203.0.113.7", "cat", "~/.kube/config"]]
    kubectl = s.calls("kubectl")
    merge = re.escape(str(zelk.tmpdir / "zelk-kubeconfig-")) + r"[0-9]+-[A-Za-z0-9]{6}/fetched\.yaml"
    if case.local is None:
        assert re.fullmatch(merge, kubectl[0]["KUBECONFIG"])
    else:
        assert re.fullmatch(merge + ":" + re.escape(str(s.kube)), kubectl[0]["KUBECONFIG"])
    assert kubectl[0]["argv"] == ["config", "view", "--flatten"]
    validations = [c["argv"] for c in kubectl[1:]]
    expected = [] if "--skip-validation" in case.args else \
        [["version", "--context", "quorvan:research-k8s", "--request-timeout=5s"]]
    assert validations == expected
    assert list(zelk.tmpdir.iterdir()) == []

    view = s.view()
    assert view["current-context"] == "quorvan:research-k8s"
    fetched = entry(view, "clusters", "quorvan:research-k8s")["cluster"]
    assert fetched == {"server": "https://203.0.113.7:6443", "certificate-authority-data": "Q0EtREFUQQ=="}
    assert entry(view, "contexts", "quorvan:research-k8s")["context"] == \
        {"cluster": "quorvan:research-k8s", "user": "quorvan:research-k8s"}
    assert entry(view, "users", "quorvan:research-k8s")["user"] == \
        {"client-certificate-data": "Q0VSVA==", "client-key-data": "S0VZ"}
    if case.local is None:
        assert names(view, "clusters") == ["quorvan:research-k8s"]
        assert stat.S_IMODE(s.kube.stat().st_mode) == 0o600
    else:
        assert sorted(names(view, "clusters")) == ["home", "quorvan:research-k8s"]
        assert entry(view, "contexts", "home")["context"]["namespace"] == "null"
        assert entry(view, "users", "home-user")["user"]["exec"]["args"] == ["--profile", "yes"]
        assert entry(view, "clusters", "home")["cluster"]["insecure-skip-tls-verify"] is True
        # No longer readable by others: kubectl may have copied keys into it.
        assert stat.S_IMODE(s.kube.stat().st_mode) == 0o600

    backups = s.backups()
    if case.backup:
        assert len(backups) == 1
        assert re.fullmatch(r"config\.backup\.\d{8}_\d{6}", backups[0].name)
        assert backups[0].read_text() == case.local
        assert stat.S_IMODE(backups[0].stat().st_mode) == 0o600
    else:
        assert backups == []
    assert sorted(p.name for p in s.kube.parent.iterdir()) == sorted(["config"] + [b.name for b in backups])


@dataclass
class Failure:
    id: str
    args: list[str]
    message: str
    stdout: str = ""
    data: dict = field(default_factory=account)
    prepare: Callable[[Setup], None] | None = None
    env: dict = field(default_factory=dict)
    ssh_called: bool = False


def ssh_fails(s: Setup) -> None:
    (s.root / "ssh-failure").write_text("ssh: connect to host 203.0.113.7 port 22: Connection timed out\n")


def remote_not_yaml(s: Setup) -> None:
    (s.root / "remote.yaml").write_text("clusters: [\n")


def local_broken(s: Setup) -> None:
    s.local("kind: a\nkind: b\n")


def no_kubectl(s: Setup) -> None:
    (s.zelk.bin / "kubectl").unlink()


FAILURES = [
    Failure("no kube_host", ["research-k8s"],
            "Cluster 'research-k8s' does not have a kube_host yet. It may still be provisioning.",
            data=account(kube_host=None)),
    Failure("empty kube_host", ["research-k8s"],
            "Cluster 'research-k8s' does not have a kube_host yet. It may still be provisioning.",
            data=account(kube_host="")),
    Failure("unknown cluster", ["nope"], "Cluster 'nope' not found"),
    Failure("no clusters", [], "No clusters found", stdout="Fetching clusters...\n",
            data=account(clusters={"proj_research": []})),
    Failure("only terminated", [], "No active clusters found", stdout="Fetching clusters...\n",
            data=account(clusters={"proj_research": account()["clusters"]["proj_research"][2:]})),
    Failure("no terminal for the picker", [], "Failed to get user selection", stdout="Fetching clusters...\n"),
    Failure("no HOME and no KUBECONFIG", ["research-k8s"], "HOME environment variable not set",
            env={"HOME": None}),
    Failure("no HOME for the identity search", ["research-k8s"], "HOME environment variable not set",
            env={"HOME": None, "KUBECONFIG": "kube.yaml"}),
    # A terminated cluster named on the command line is still fetched from.
    Failure("terminated cluster by name", ["old-k8s"],
            "Failed to fetch kubeconfig via SSH: ssh: connect to host 203.0.113.7 port 22: Connection timed out\n",
            stdout="Fetching kubeconfig from cluster 'old-k8s' (198.51.100.1)...\n", prepare=ssh_fails,
            ssh_called=True),
    Failure("ssh fails", ["research-k8s"],
            "Failed to fetch kubeconfig via SSH: ssh: connect to host 203.0.113.7 port 22: Connection timed out\n",
            stdout=FETCH, prepare=ssh_fails, ssh_called=True),
    Failure("remote file is not a kubeconfig", ["research-k8s"], "Failed to parse remote kubeconfig as YAML",
            stdout=FETCH, prepare=remote_not_yaml, ssh_called=True),
    Failure("local file is not a kubeconfig", ["research-k8s"], "Failed to parse local kubeconfig",
            stdout=FETCH, prepare=local_broken, ssh_called=True),
    Failure("no terminal for the confirmation", ["research-k8s"], "Failed to get user confirmation",
            stdout=FETCH + SUMMARY, prepare=lambda s: s.local(LOCAL_STALE), ssh_called=True),
    Failure("empty KUBECONFIG entry", ["research-k8s", "--skip-validation"], "Failed to write kubeconfig",
            stdout=FETCH, env={"KUBECONFIG": ":/elsewhere"}, ssh_called=True),
    Failure("kubectl missing", ["research-k8s"], "Failed to execute kubectl. Is kubectl installed?",
            stdout=FETCH, prepare=no_kubectl, env={"PATH": "BIN"}, ssh_called=True),
]


@pytest.mark.parametrize("case", FAILURES, ids=[f.id for f in FAILURES])
def test_failures_leave_the_kubeconfig_alone(zelk, platform, case):
    platform.set_scenario(scenario(case.data))
    s = Setup(zelk, platform)
    if case.prepare:
        case.prepare(s)
    before = s.kube.read_bytes() if s.kube.exists() else None
    env = {k: (str(zelk.bin) if v == "BIN" else v) for k, v in case.env.items()}

    result = s.run(*case.args, env=env)
    assert result.exception == ("RuntimeError", case.message), result
    assert result.out == case.stdout
    assert bool(s.calls("ssh")) == case.ssh_called
    assert (s.kube.read_bytes() if s.kube.exists() else None) == before
    assert s.backups() == []
    assert list(zelk.tmpdir.iterdir()) == []


def test_kubeconfig_variable_picks_the_first_file_and_home_is_not_needed(zelk, platform):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    first, second = zelk.root / "one" / "first.yaml", zelk.root / "second.yaml"
    second.write_text(LOCAL_OTHER)
    result = s.run("research-k8s", "--identity", "~/my key", "--skip-validation",
                   env={"KUBECONFIG": f"{first}:{second}", "HOME": None})
    assert result.exception is None, result
    assert result.out == f"{FETCH}Updated kubeconfig at {first}\n{HINT}"
    assert s.calls("ssh")[0][:2] == ["-i", "~/my key"]
    assert stat.S_IMODE(first.stat().st_mode) == 0o600
    assert second.read_text() == LOCAL_OTHER
    # The platform was not asked for the keys: the identity was given.
    assert not any("/v2/ssh-keys" in r["target"] for r in platform.requests)


def test_a_cluster_by_fid_of_another_project_logs_in_with_its_own_projects_key(zelk, platform):
    # The one project listed (and so chosen) is not the cluster's: the key
    # file is found by the names of the cluster's own project's keys.
    data = account()
    data["projects"] = [{**data["projects"][0], "fid": "proj_training", "name": "training"}]
    platform.set_scenario(scenario(data))
    s = Setup(zelk, platform)

    result = s.run("clust_r1", "--skip-validation")
    assert result.exception is None, result
    assert s.calls("ssh")[0][:2] == ["-i", str(zelk.home / ".ssh" / "laptop")]
    assert [r["target"] for r in platform.requests if "/v2/ssh-keys" in r["target"]] == \
        ["/v2/ssh-keys?project=proj_research"]


def test_platform_names_stay_single_arguments(zelk, platform):
    """A cluster name or host with blanks, dashes and slashes is never an
    option or a path: it only ever appears inside single arguments."""
    data = account(kube_host="-oProxyCommand=touch /tmp/x")
    data["clusters"]["proj_research"][0]["name"] = "../-x dev:1"
    data["clusters"]["proj_research"][0]["ssh_keys"] = []
    platform.set_scenario(scenario(data))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(REMOTE.replace("https://10.0.0.5:6443", "https://10.0.0.5"))

    result = s.run("clust_r1")
    assert result.exception is None, result
    assert s.calls("ssh") == [["-o", "StrictHostKeyChecking=accept-new", "-o", "ConnectTimeout=10",
                               "ubuntu@-oProxyCommand=touch /tmp/x", "cat", "~/.kube/config"]]
    assert s.calls("kubectl")[1]["argv"] == ["version", "--context", "quorvan:../-x dev:1", "--request-timeout=5s"]
    view = s.view()
    assert names(view, "clusters") == ["quorvan:../-x dev:1"]
    assert view["clusters"][0]["cluster"]["server"] == "https://-oProxyCommand=touch /tmp/x"
    assert sorted(p.name for p in s.kube.parent.iterdir()) == ["config"]


def test_picker_and_confirmation_in_a_terminal(zelk, platform):
    """Pending and available clusters are offered (available first), never
    a terminated one; declining the replacement writes nothing."""
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    s.local(LOCAL_STALE.replace("research-k8s", "new-k8s"))
    before = s.kube.read_bytes()

    with Terminal(zelk, ["k8s", "update-kubeconfig"], s.env()) as term:
        at = term.expect("Select cluster")
        at = term.expect("research-k8s | eu-west1-b | Available | 203.0.113.7", at)
        at = term.expect("new-k8s | eu-west1-b | Pending | 198.51.100.9", at)
        term.send(DOWN + ENTER)
        at = term.expect("Existing kubeconfig entries for 'quorvan:new-k8s' will be replaced:", at)
        at = term.expect("Do you want to continue? [Y/n]", at)
        term.send("n")
        at = term.expect("Aborted.", at)
        status, outcome = term.finish()
    assert outcome == {"status": 0}, term.output
    assert "old-k8s" not in term.output
    assert s.kube.read_bytes() == before
    assert s.backups() == []
    assert s.calls("ssh")[0][-3] == "ubuntu@198.51.100.9"
    assert s.calls("kubectl") == []

    # Enter takes the default answer, yes.
    with Terminal(zelk, ["k8s", "update-kubeconfig", "new-k8s", "--skip-validation"], s.env()) as term:
        at = term.expect("Do you want to continue? [Y/n]")
        term.send(ENTER)
        at = term.expect("Updated kubeconfig at", at)
        status, outcome = term.finish()
    assert outcome == {"status": 0}, term.output
    assert len(s.backups()) == 1
    assert s.view()["current-context"] == "quorvan:new-k8s"


# Stands in for the merge and never ends on its own: it says it has started,
# then waits until the run that started it is gone.
SLOW_KUBECTL = f"""#!{sys.executable}
import os, sys, time
root = os.environ["STAND_IN_ROOT"]
parent = os.getppid()
with open(os.path.join(root, "merging"), "w") as f:
    f.write(os.environ["KUBECONFIG"])
deadline = time.monotonic() + 120
while os.getppid() == parent and time.monotonic() < deadline:
    time.sleep(0.05)
sys.exit(1)
"""


def test_a_signal_during_the_merge_leaves_no_temporary_file(zelk, platform):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    zelk.add_program("kubectl", SLOW_KUBECTL)
    s.local(LOCAL_OTHER)
    marker = s.root / "merging"
    with zelk.start("k8s", "update-kubeconfig", "research-k8s", "--no-backup", env=s.env()) as run:
        run.wait_for_file(marker)
        temporary = Path(marker.read_text().split(":")[0])
        assert temporary.parent.parent == zelk.tmpdir and temporary.exists()
        assert stat.S_IMODE(temporary.stat().st_mode) == 0o600

        run.send_signal(signal.SIGTERM)
        result = run.finish()
    assert result.status == 143
    assert not temporary.exists()
    assert s.kube.read_text() == LOCAL_OTHER
