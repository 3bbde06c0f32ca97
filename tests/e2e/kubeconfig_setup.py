"""`k8s update-kubeconfig` set up for a test: a stand-in `ssh` that prints
the cluster's kubeconfig (REMOTE, in remote.yaml under the test's root), a
stand-in `kubectl` that answers `kubectl version` (the validation) and hands
every other call to the real kubectl, an SSH key file named after the
cluster's key, and an account of one project whose research-k8s has a host.

    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    s.local(LOCAL_OTHER)                      # the user's own kubeconfig
    result = s.run("research-k8s")            # with s.env() as its environment
    s.calls("ssh"), s.calls("kubectl")        # what the stand-ins were asked
    view = s.view()                           # the written file as kubectl reads it
    entry(view, "clusters", CONTEXT)
    assert_refused(s, result, REFUSED + "...")   # refused, nothing written

`PROBING_KUBECTL` stands in for a kubectl that runs the selected context's
credential program on every call; `marking_login_helper` is such a program
that leaves a mark. Files and tests that run the real kubectl carry
`needs_kubectl`. The stand-ins read these files under the test's root:
ssh-failure (ssh fails with its text), cluster-down (the validation fails).
"""

from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import demo_data
from module_runs import REAL_KUBECTL
from platform_env import platform_env

needs_kubectl = pytest.mark.skipif(not os.access(REAL_KUBECTL, os.X_OK), reason="kubectl is not installed")

# The name research-k8s's cluster, context and user are written under.
CONTEXT = "quorvan:research-k8s"

REMOTE = """\
apiVersion: v1
clusters:
- cluster:
    certificate-authority-data: Q0EtREFUQQ==
    server: https://10.0.0.5:6443
  name: kubernetes
contexts:
- context:
    cluster: kubernetes
    user: kubernetes-admin
  name: kubernetes-admin@kubernetes
current-context: kubernetes-admin@kubernetes
kind: Config
preferences: {}
users:
- name: kubernetes-admin
  user:
    client-certificate-data: Q0VSVA==
    client-key-data: S0VZ
"""

# REMOTE's user body, for the tests that put another in its place.
USER_BODY = """\
  user:
    client-certificate-data: Q0VSVA==
    client-key-data: S0VZ
"""

# The user's own file: another cluster that must survive, in the forms a
# hand-edited file has (a quoted look-alike, an exec credential plugin).
LOCAL_OTHER = """\
apiVersion: v1
kind: Config
clusters:
- name: home
  cluster:
    server: https://home.example:6443
    insecure-skip-tls-verify: true
contexts:
- name: home
  context:
    cluster: home
    user: home-user
    namespace: 'null'
users:
- name: home-user
  user:
    exec:
      apiVersion: client.authentication.k8s.io/v1beta1
      command: get-token
      args: ["--profile", "yes"]
current-context: home
"""

# The same file with a stale entry for the cluster being fetched.
LOCAL_STALE = LOCAL_OTHER.replace("""\
contexts:
""", f"""\
- name: {CONTEXT}
  cluster:
    server: https://old.example:6443
contexts:
- name: {CONTEXT}
  context:
    cluster: {CONTEXT}
    user: {CONTEXT}
""").replace("current-context: home\n", f"""\
- name: {CONTEXT}
  user:
    token: stale
current-context: home
""")

# Records its arguments, then answers like ssh: the fixture on stdout, or
# the text and code of a failure.
SSH = f"""#!{sys.executable}
import json, os, sys
root = os.environ["STAND_IN_ROOT"]
with open(os.path.join(root, "ssh-calls.json"), "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\\n")
failure = os.path.join(root, "ssh-failure")
if os.path.exists(failure):
    sys.stderr.write(open(failure).read())
    sys.exit(255)
sys.stdout.write(open(os.path.join(root, "remote.yaml")).read())
"""

# `kubectl version` is the validation: recorded and answered here, and the
# file it was handed copied to validated.yaml. Every other call is the real
# kubectl, with what KUBECONFIG held recorded.
KUBECTL = f"""#!{sys.executable}
import json, os, sys
root = os.environ["STAND_IN_ROOT"]
with open(os.path.join(root, "kubectl-calls.json"), "a") as f:
    f.write(json.dumps({{"argv": sys.argv[1:], "KUBECONFIG": os.environ.get("KUBECONFIG")}}) + "\\n")
if sys.argv[1:2] == ["version"]:
    with open(os.path.join(root, "validated.yaml"), "w") as f:
        f.write(open(os.environ["KUBECONFIG"]).read())
    if os.path.exists(os.path.join(root, "cluster-down")):
        sys.stderr.write("Unable to connect to the server: dial tcp 203.0.113.7:6443: i/o timeout\\n")
        sys.exit(1)
    print("Client Version: v1.30.0")
    sys.exit(0)
os.execv("{REAL_KUBECTL}", ["kubectl"] + sys.argv[1:])
"""


# Some kubectl builds ask the current context's server for its version before
# any command, `config view` included, and so run that context's credential
# program on every call. This one does the same: it finds the context that
# would be selected (`--context`, else the first file to name a current
# context; each entry is taken from the first file that holds its name),
# records it and which of the files it was handed that context, its cluster
# and its user come from, and runs the user's `exec` program. Then it
# answers `version` itself, and the real kubectl does the rest.
PROBING_KUBECTL = f"""#!{sys.executable}
import json, os, subprocess, sys
root = os.environ["STAND_IN_ROOT"]
args = sys.argv[1:]
files = os.environ.get("KUBECONFIG") or os.path.join(os.environ["HOME"], ".kube", "config")
# Each file read with a context that none defines, so reading runs nothing.
documents = [json.loads(subprocess.run(["{REAL_KUBECTL}", "config", "view", "--raw", "-o", "json",
                                        "--kubeconfig", name, "--context", "probe-selects-nothing"],
                                       capture_output=True, check=True).stdout)
             for name in files.split(":") if os.path.exists(name)]
def first(kind, name):
    return next((i for i, d in enumerate(documents) for e in d.get(kind) or [] if e["name"] == name), None)
def found(kind, name):
    i = first(kind, name)
    return {{}} if i is None else next(e for e in documents[i][kind] if e["name"] == name)[kind[:-1]] or {{}}
current = next((d["current-context"] for d in documents if d.get("current-context")), "")
if "--context" in args:
    current = args[args.index("--context") + 1]
origin = {{"context": first("contexts", current)}}
if origin["context"] is not None:
    chosen = found("contexts", current)
    origin["cluster"] = first("clusters", chosen.get("cluster"))
    origin["user"] = first("users", chosen.get("user"))
    plugin = found("users", chosen.get("user")).get("exec")
    if plugin:
        try:
            subprocess.run([plugin["command"], *(plugin.get("args") or [])], stdout=subprocess.DEVNULL)
        except OSError:
            pass
if args[:1] == ["version"]:
    print("Client Version: v1.30.0")
    sys.exit(0)
with open(os.path.join(root, "probe.json"), "w") as f:
    json.dump({{"current": current, "origin": origin}}, f)
os.execv("{REAL_KUBECTL}", ["kubectl"] + args)
"""

# The user's login helper, named by the `exec` entry of the local files'
# own user: it leaves a mark for every run, and a token.
def marking_login_helper(marks: Path) -> str:
    return f"""#!/bin/sh
echo "$*" >> '{marks}'
echo '{{"apiVersion": "client.authentication.k8s.io/v1beta1", "kind": "ExecCredential", "status": {{"token": "home"}}}}'
"""


def account(kube_host: str | None = "203.0.113.7", **changes) -> dict:
    """One project, so it is taken without a question; its clusters: the
    research cluster (listing one SSH key), a pending and a terminated one."""
    data = demo_data.account()
    now = demo_data.utc_now()
    data["projects"] = data["projects"][:1]
    data["clusters"] = {"proj_research": [
        demo_data.cluster(now, "clust_r1", "proj_research", "research-k8s", "eu-west1-b", "Available", [],
                          kube_host=kube_host, days=3),
        demo_data.cluster(now, "clust_r2", "proj_research", "new-k8s", "eu-west1-b", "Pending", [],
                          kube_host="198.51.100.9", hours=1),
        demo_data.cluster(now, "clust_r0", "proj_research", "old-k8s", "eu-west1-b", "Terminated", [],
                          kube_host="198.51.100.1", days=30),
    ]}
    data.update(changes)
    return data


def scenario(data: dict) -> dict:
    s = demo_data.scenario_from(data)
    now = demo_data.utc_now()
    keys = [{"fid": "sshkey_1", "name": "laptop", "project": "proj_research",
             "public_key": "ssh-ed25519 AAAA laptop", "created_at": demo_data.stamp(now, days=9), "required": False}]
    s["routes"].append({"method": "GET", "path": "/v2/ssh-keys", "query": "project=proj_research",
                        "responses": [demo_data.ok(keys)]})
    for cluster in data["clusters"].get("proj_research", []):
        s["routes"].append({"method": "GET", "path": f"/v2/kubernetes/clusters/{cluster['fid']}",
                            "responses": [demo_data.ok(cluster)]})
    return s


class Setup:
    """The stand-ins, the key file and the fetched kubeconfig of one test,
    and what they saw."""

    def __init__(self, zelk, platform):
        self.zelk = zelk
        self.platform = platform
        self.root = zelk.root
        self.kube = zelk.home / ".kube" / "config"
        zelk.add_program("ssh", SSH)
        zelk.add_program("kubectl", KUBECTL)
        (self.root / "remote.yaml").write_text(REMOTE)
        (zelk.home / ".ssh").mkdir()
        (zelk.home / ".ssh" / "laptop").write_text("private key\n")

    def env(self, **extra) -> dict:
        return platform_env(self.platform, STAND_IN_ROOT=str(self.root), **extra)

    def run(self, *args: str, env: dict | None = None):
        return self.zelk.run("k8s", "update-kubeconfig", *args, env=self.env(**(env or {})))

    def local(self, text: str, mode: int = 0o600) -> None:
        self.kube.parent.mkdir(exist_ok=True)
        self.kube.write_text(text)
        self.kube.chmod(mode)

    def calls(self, name: str) -> list:
        path = self.root / f"{name}-calls.json"
        return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []

    def backups(self) -> list[Path]:
        folder = self.kube.parent
        return sorted(folder.glob("config.backup.*")) if folder.exists() else []

    def view(self) -> dict:
        """The written file as the real kubectl reads it."""
        return kubectl_view(self.kube, self.zelk.home)


def kubectl_view(kubeconfig: Path, home: Path, *options: str) -> dict:
    """`kubeconfig` as the real kubectl reads it, with nothing of the
    machine's own kubectl setup; `options` go to `config view`."""
    out = subprocess.run([REAL_KUBECTL, "config", "view", "--raw", "-o", "json", *options], capture_output=True,
                         env={"KUBECONFIG": str(kubeconfig), "HOME": str(home), "PATH": "/usr/bin"},
                         check=True, timeout=30)
    return json.loads(out.stdout)


def kubectl_reads(text: str, folder: Path) -> dict:
    """`text` as the real kubectl reads it, from a file in `folder` (no file
    it names is read)."""
    path = folder / "fixture.yaml"
    path.write_text(text)
    return kubectl_view(path, folder)


def run_with(zelk, platform, text: str, *args: str, local: str = LOCAL_OTHER):
    """Runs the update of research-k8s against the user's file `local`, with
    `text` as the cluster's kubeconfig."""
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(text)
    s.local(local)
    return s, s.run("research-k8s", *args)


def names(view: dict, kind: str) -> list[str]:
    return [e["name"] for e in view.get(kind) or []]


def entry(view: dict, kind: str, name: str) -> dict:
    return next(e for e in view[kind] if e["name"] == name)


FETCH = "Fetching kubeconfig from cluster 'research-k8s' (203.0.113.7)...\n"
HINT = f"\nTo use this context:\n  kubectl config use-context {CONTEXT}\n"
# How a refusal of what the cluster sent begins.
REFUSED = "The cluster's kubeconfig was refused: "


def assert_refused(s: Setup, result, message: str, out: str = FETCH, local: str = LOCAL_OTHER) -> None:
    """The run failed with `message` after printing `out`, ran no kubectl, and
    left the kubeconfig's folder holding the user's file `local` alone: nothing
    was written or backed up."""
    assert result.exception == ("RuntimeError", message), result
    assert result.out == out
    assert s.calls("kubectl") == []
    assert s.kube.read_text() == local
    assert sorted(p.name for p in s.kube.parent.iterdir()) == ["config"]

# What a run prints in place of the validation when the cluster's kubeconfig
# names a program for its credentials.
PROGRAM_WARNING = ("Warning: The cluster's kubeconfig has kubectl run a program for its credentials:\n"
                   "  {}\n"
                   "zelk has not run it, so the kubeconfig was not validated. Check the program, then run "
                   f"`kubectl version --context {CONTEXT}` yourself.\n")
