"""`k8s ssh` against the stand-in platform and a stand-in `ssh` first on
PATH: the cluster chosen by FID, by name across projects or in a picker,
the identity file found under ~/.ssh, the printed command of --show, and
the argument vector the process is replaced with."""

from __future__ import annotations

import json
from dataclasses import dataclass, field

import pytest

import demo_data
from cluster_scenarios import scenario, ssh_account, ssh_key
from platform_env import platform_env
from terminal import DOWN, ENTER, Terminal

# Records its arguments and its view of the environment, then exits 7.
STAND_IN_SSH = """#!/usr/bin/python3
import json, os, sys
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "ssh-call.json"), "w") as f:
    json.dump({"argv": sys.argv[1:], "home": os.environ.get("HOME")}, f)
sys.exit(7)
"""


def place(home, files: list[str]) -> None:
    for name in files:
        path = home / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("key\n")


@dataclass
class IdentityCase:
    id: str
    files: list[str]
    identity: str | None          # relative to HOME
    key_names: list[tuple[str, str]] = field(default_factory=list)   # replaces the project's keys


IDENTITIES = [
    IdentityCase("earlier key's pem beats a later key's plain file", [".ssh/second", ".ssh/first.pem"],
                 ".ssh/first.pem"),
    IdentityCase("plain file before pem", [".ssh/first.pem", ".ssh/first", ".ssh/id_ed25519"], ".ssh/first"),
    IdentityCase("a key not listed by the cluster is never used", [".ssh/unrelated", ".ssh/id_dsa"], ".ssh/id_dsa"),
    IdentityCase("defaults in order", [".ssh/id_dsa", ".ssh/id_rsa", ".ssh/id_ecdsa"], ".ssh/id_rsa"),
    IdentityCase("no file at all", [], None),
    IdentityCase("key names never leave ~/.ssh", ["outside", "outside.pem", ".ssh/sub/key", ".ssh/id_ecdsa"],
                 ".ssh/id_ecdsa", key_names=[("sshkey_a", "../outside"), ("sshkey_b", "sub/key")]),
    IdentityCase("a dot name is not the folder itself", [".ssh/id_rsa"], ".ssh/id_rsa",
                 key_names=[("sshkey_a", "."), ("sshkey_b", "..")]),
]


@pytest.mark.parametrize("case", IDENTITIES, ids=[c.id for c in IDENTITIES])
def test_identity_files_with_show(zelk, platform, case):
    data = ssh_account()
    if case.key_names:
        data["keys"]["proj_research"] = [ssh_key(fid, name, "proj_research") for fid, name in case.key_names]
    platform.set_scenario(scenario(data))
    place(zelk.home, case.files)
    result = zelk.run("k8s", "ssh", "research-k8s", "--show", env=platform_env(platform))
    assert result.exception is None, result
    assert result.status == 0 and result.err == ""
    identity = f"-i {zelk.home / case.identity} " if case.identity else ""
    assert result.out == f"ssh {identity}ubuntu@10.1.0.1\n"
    assert "/v2/ssh-keys?project=proj_research" in [r["target"] for r in platform.requests]


@dataclass
class ExecCase:
    id: str
    args: list[str]
    stdout: str
    argv: list[str]     # "~" stands for HOME


EXECS = [
    ExecCase("login", ["research-k8s"], "Connecting to cluster 'research-k8s' at 10.1.0.1...\n",
             ["-i", "~/.ssh/second", "ubuntu@10.1.0.1"]),
    ExecCase("command words stay one argument each", ["research-k8s", "uname", "-a", "two words"],
             "Running command on cluster 'research-k8s': uname -a two words\n",
             ["-i", "~/.ssh/second", "ubuntu@10.1.0.1", "uname", "-a", "two words"]),
    ExecCase("identity given as typed", ["-i", "~/keys/$X", "clust_r1", "ls"],
             "Running command on cluster 'research-k8s': ls\n",
             ["-i", "~/keys/$X", "ubuntu@10.1.0.1", "ls"]),
]


@pytest.mark.parametrize("case", EXECS, ids=[c.id for c in EXECS])
def test_process_becomes_ssh(zelk, platform, case):
    platform.set_scenario(scenario(ssh_account()))
    zelk.add_program("ssh", STAND_IN_SSH)
    place(zelk.home, [".ssh/second"])
    result = zelk.run("k8s", "ssh", *case.args, env=platform_env(platform))
    assert not result.returned and result.status == 7, result
    assert result.out == case.stdout
    call = json.loads((zelk.bin / "ssh-call.json").read_text())
    home = str(zelk.home)
    assert call["argv"] == [home + a[1:] if a.startswith("~/.ssh") else a for a in case.argv]
    assert call["home"] == home
    keys_asked = "/v2/ssh-keys?project=proj_research" in [r["target"] for r in platform.requests]
    assert keys_asked == ("-i" not in case.args)


def test_a_host_holding_a_nul_starts_no_ssh(zelk, platform):
    """ssh would see the host cut at the NUL: it is not started."""
    data = ssh_account()
    for record in data["clusters"]["proj_research"]:
        if record["name"] == "research-k8s":
            record["kube_host"] = "10.1.0.1\0-oProxyCommand=touch mark"
    platform.set_scenario(scenario(data))
    zelk.add_program("ssh", STAND_IN_SSH)
    place(zelk.home, [".ssh/second"])
    result = zelk.run("k8s", "ssh", "research-k8s", env=platform_env(platform))
    assert result.exception == ("RuntimeError", "Failed to execute ssh: Refused to start ssh: its argument 3 holds a "
                                "NUL byte and would reach the program cut short there"), result
    assert not (zelk.bin / "ssh-call.json").exists()


def test_missing_ssh_fails_after_the_line(zelk, platform, tmp_path):
    platform.set_scenario(scenario(ssh_account()))
    empty = tmp_path / "empty-bin"
    empty.mkdir()
    result = zelk.run("k8s", "ssh", "research-k8s", "-i", "k", env=platform_env(platform, PATH=str(empty)))
    assert result.exception is not None and result.exception[0] == "RuntimeError", result
    assert result.exception[1].startswith("Failed to execute ssh: ")
    assert result.out == "Connecting to cluster 'research-k8s' at 10.1.0.1...\n"


@dataclass
class RouteCase:
    id: str
    args: list[str]
    change: object = None
    stdout: str | None = None
    error: str | None = None
    requests: list[str] | None = None


def kube_host_on_old(d):
    d["clusters"]["proj_training"][1].update(kube_host="10.9.9.9")


ROUTES = [
    # By FID: no listing, used whatever its status.
    RouteCase("terminated cluster by fid", ["clust_t0"], kube_host_on_old, stdout="ssh ubuntu@10.9.9.9\n",
              requests=["/v2/kubernetes/clusters/clust_t0"]),
    # The prefix needs all six characters in lower case.
    RouteCase("capital C is a name", ["Clust_t0"], error="Cluster 'Clust_t0' not found"),
    RouteCase("five letters are a name", ["clust"], error="Cluster 'clust' not found"),
    # A name only a terminated cluster has selects it without a picker.
    RouteCase("terminated cluster by name", ["train-k8s-old"], kube_host_on_old, stdout="ssh ubuntu@10.9.9.9\n"),
    RouteCase("no kube_host", ["clust_t0"],
              error="Cluster 'train-k8s-old' does not have a kube_host yet. It may still be provisioning."),
    RouteCase("empty kube_host", ["research-k8s"], lambda d: d["clusters"]["proj_research"][0].update(kube_host=""),
              error="Cluster 'research-k8s' does not have a kube_host yet. It may still be provisioning."),
    RouteCase("name route without projects", ["research-k8s"], lambda d: d.update(projects=[]),
              error="Cluster 'research-k8s' not found"),
    RouteCase("picker route without projects", [], lambda d: d.update(projects=[]), error="No projects found"),
    # The printed line quotes what a shell would read differently; the
    # identity given is not searched for, so no key list is asked.
    RouteCase("show quotes the words a shell would change", ["-i", "~/k $X", "clust_r1", "echo", "a b"],
              stdout="ssh -i '~/k $X' ubuntu@10.1.0.1 echo 'a b'\n", requests=["/v2/kubernetes/clusters/clust_r1"]),
    RouteCase("picker route with only terminated clusters", [],
              lambda d: d["clusters"].update(proj_research=[], proj_training=d["clusters"]["proj_training"][1:]),
              error="No active clusters found"),
]


@pytest.mark.parametrize("case", ROUTES, ids=[c.id for c in ROUTES])
def test_cluster_routes(zelk, platform, case):
    data = ssh_account()
    if case.change:
        case.change(data)
    platform.set_scenario(scenario(data))
    result = zelk.run("k8s", "ssh", "--show", *case.args, env=platform_env(platform))
    targets = [r["target"] for r in platform.requests]
    if case.error:
        assert result.exception == ("RuntimeError", case.error), result
        assert not any(t.startswith("/v2/ssh-keys") for t in targets)
    else:
        assert result.exception is None, result
        assert result.out == case.stdout
    if case.requests is not None:
        assert targets == case.requests


def test_failed_cluster_requests_count_as_none(zelk, platform):
    # Every project's request fails but research's: the name is still found.
    s = scenario(ssh_account())
    for project in ("proj_training", "proj_sandbox"):
        s["routes"].insert(0, {"method": "GET", "path": "/v2/kubernetes/clusters", "query": f"project={project}",
                               "responses": [{"status": 500, "body": "boom"}]})
    platform.set_scenario(s)
    result = zelk.run("k8s", "ssh", "research-k8s", "-i", "k", "--show", env=platform_env(platform))
    assert result.exception is None, result
    assert result.out == "ssh -i k ubuntu@10.1.0.1\n"

    s["routes"] = [r for r in s["routes"] if r["path"] != "/v2/kubernetes/clusters"]
    s["routes"].insert(0, {"method": "GET", "path": "/v2/kubernetes/clusters",
                           "responses": [{"status": 500, "body": "boom"}]})
    platform.set_scenario(s)
    for args, error, stdout in [(["research-k8s"], "Cluster 'research-k8s' not found", ""),
                                ([], "No active clusters found", "Fetching clusters...\n")]:
        result = zelk.run("k8s", "ssh", *args, "--show", env=platform_env(platform))
        assert result.exception == ("RuntimeError", error), result
        assert result.out == stdout


def test_home_is_needed_only_when_the_cluster_lists_keys(zelk, platform):
    data = ssh_account()
    data["clusters"]["proj_training"][1].update(kube_host="10.9.9.9")
    platform.set_scenario(scenario(data))
    # Unset, or bytes that are not UTF-8.
    for home in (None, "/tmp/\udcff"):
        result = zelk.run("k8s", "ssh", "research-k8s", "--show", env=platform_env(platform, HOME=home))
        assert result.exception == ("RuntimeError", "HOME environment variable not set"), (home, result)
    result = zelk.run("k8s", "ssh", "clust_t0", "--show", env=platform_env(platform, HOME=None))
    assert result.exception is None and result.out == "ssh ubuntu@10.9.9.9\n", result


def test_pickers_without_a_terminal(zelk, platform):
    data = ssh_account()
    data["clusters"]["proj_training"][1].update(name="research-k8s")
    platform.set_scenario(scenario(data))
    for args, stdout in [(["research-k8s"], "Found 2 clusters with name 'research-k8s':\n"),
                         ([], "Fetching clusters...\n")]:
        result = zelk.run("k8s", "ssh", *args, "--show", env=platform_env(platform))
        assert result.exception == ("RuntimeError", "Failed to get user selection"), result
        assert result.out == stdout


def test_picker_over_active_clusters(zelk, platform):
    data = ssh_account()
    # A cluster of a project the account does not list shows "?".
    data["clusters"]["proj_sandbox"] = [demo_data.cluster(demo_data.utc_now(), "clust_s1", "proj_gone", "stray",
                                                          "zone-z", "Available", [], kube_host="10.3.0.1", days=1)]
    platform.set_scenario(scenario(data))
    with Terminal(zelk, ["k8s", "ssh", "--show", "-i", "k"], platform_env(platform)) as term:
        at = term.expect("Select cluster to SSH into")
        at = term.expect("train-k8s | training", at)
        term.send(DOWN + ENTER)
        term.expect("ssh -i k ubuntu@10.1.0.1", at)
        status, outcome = term.finish()
    assert outcome == {"status": 0}, term.output
    output = term.output
    # Available before Pending, the newer first within one status.
    items = ["> stray | ? | zone-z | Available | 10.3.0.1",
             "  research-k8s | research | eu-west1-b | Available | 10.1.0.1",
             "  train-k8s | training | us-central1-a | Pending | 10.2.0.1"]
    positions = [output.index(item) for item in items]
    assert positions == sorted(positions)
    assert "train-k8s-old" not in output


def test_picker_over_clusters_of_one_name(zelk, platform):
    # research's cluster and training's terminated one share a name: both
    # are offered in the order of the projects, unsorted.
    data = ssh_account()
    data["clusters"]["proj_training"][1].update(name="research-k8s", kube_host="10.9.9.9")
    platform.set_scenario(scenario(data))
    with Terminal(zelk, ["k8s", "ssh", "--show", "-i", "k", "research-k8s"], platform_env(platform)) as term:
        at = term.expect("Select cluster")
        at = term.expect("clust_t0)", at)
        term.send(DOWN + ENTER)
        term.expect("ssh -i k ubuntu@10.9.9.9", at)
        status, outcome = term.finish()
    assert outcome == {"status": 0}, term.output
    items = ["Found 2 clusters with name 'research-k8s':",
             "> research-k8s (eu-west1-b, clust_r1)",
             "  research-k8s (us-central1-a, clust_t0)"]
    positions = [term.output.find(item) for item in items]
    assert -1 not in positions and positions == sorted(positions), term.output
