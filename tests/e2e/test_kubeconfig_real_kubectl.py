"""`k8s update-kubeconfig` with the real kubectl for the merge and for the
validation, against a stand-in Kubernetes API server (kube_api.py) that
checks the credential the fetched kubeconfig carries; and the kubeconfig
replaced as a whole new file, never rewritten in place. The fetched
kubeconfig comes from a stand-in `ssh`."""

from __future__ import annotations

import base64
import json
import os

import pytest

import certificates
import demo_data
import kubeconfig_setup as kube
from kube_api import KubeApi
from platform_env import platform_env

pytestmark = kube.needs_kubectl

TOKEN = "cluster-token-1"
ADMIN = "kubernetes-admin"
CONTEXT = "quorvan:lab-k8s"

# Prints the fetched kubeconfig, as `cat ~/.kube/config` on the node would.
SSH = """#!/bin/sh
exec cat "$STAND_IN_ROOT/remote.yaml"
"""


@pytest.fixture(scope="module")
def pki(tmp_path_factory):
    folder = tmp_path_factory.mktemp("kube-pki")
    ca = certificates.make_ca(folder, "kubernetes")
    return {
        "ca": ca,
        "server": certificates.issue(ca, folder, "apiserver", dns=["kubernetes"], ips=["127.0.0.1"]),
        "admin": certificates.issue(ca, folder, "admin", client=True, common_name=ADMIN),
        "intruder": certificates.issue(ca, folder, "intruder", client=True, common_name="intruder"),
    }


@pytest.fixture
def kube_api(pki):
    with KubeApi(pki["server"], pki["ca"].cert, token=TOKEN, client_name=ADMIN) as api:
        yield api


def b64(path) -> str:
    return base64.b64encode(path.read_bytes()).decode()


def remote_kubeconfig(pki, port: int, user: dict) -> str:
    """The cluster's own kubeconfig: its address as the node knows it (the
    host is replaced by the cluster's kube_host), the test authority, and
    the credential `user`."""
    document = {
        "apiVersion": "v1", "kind": "Config",
        "clusters": [{"name": "kubernetes", "cluster": {"certificate-authority-data": b64(pki["ca"].cert),
                                                        "server": f"https://10.0.0.5:{port}"}}],
        "contexts": [{"name": "kubernetes-admin@kubernetes",
                      "context": {"cluster": "kubernetes", "user": "kubernetes-admin"}}],
        "current-context": "kubernetes-admin@kubernetes",
        "users": [{"name": "kubernetes-admin", "user": user}],
    }
    return json.dumps(document, indent=2) + "\n"  # JSON is YAML too


def token(value: str):
    return lambda pki: {"token": value}


def certificate(name: str):
    return lambda pki: {"client-certificate-data": b64(pki[name].cert), "client-key-data": b64(pki[name].key)}


def scenario() -> dict:
    """One project (taken without a question) with the cluster lab-k8s,
    whose API is reached at 127.0.0.1, and the SSH key `laptop`."""
    lab = demo_data.cluster(demo_data.utc_now(), "clust_lab", "proj_research", "lab-k8s", "eu-west1-b", "Available",
                            [], kube_host="127.0.0.1", days=1)
    return kube.scenario(kube.account(clusters={"proj_research": [lab]}))


class Setup:
    def __init__(self, zelk, platform, pki, kube_api, user: dict):
        self.zelk = zelk
        self.platform = platform
        self.kube = zelk.home / ".kube" / "config"
        platform.set_scenario(scenario())
        zelk.add_program("ssh", SSH)
        (zelk.root / "remote.yaml").write_text(remote_kubeconfig(pki, kube_api.port, user))
        (zelk.home / ".ssh").mkdir()
        (zelk.home / ".ssh" / "laptop").write_text("private key\n")

    def run(self, *args: str):
        env = platform_env(self.platform, STAND_IN_ROOT=str(self.zelk.root))
        return self.zelk.run("k8s", "update-kubeconfig", "lab-k8s", *args, env=env)

    def view(self) -> dict:
        """The written file as the real kubectl reads it back."""
        return kube.kubectl_view(self.kube, self.zelk.home)


def updated(s: Setup, validation: str = "Validating kubeconfig...\nKubeconfig validated successfully.\n") -> str:
    return (f"Fetching kubeconfig from cluster 'lab-k8s' (127.0.0.1)...\nUpdated kubeconfig at {s.kube}\n"
            f"{validation}\nTo use this context:\n  kubectl config use-context {CONTEXT}\n")


WARNING = "Warning: Kubeconfig validation failed: kubectl validation failed: "
SAVED = "\nThe kubeconfig was saved, but you may need to check your cluster connectivity.\n"


@pytest.mark.parametrize("credential, accepted", [
    (token(TOKEN), True),
    (certificate("admin"), True),
    (token("stolen-token"), False),
    (certificate("intruder"), False),
], ids=["token", "client certificate", "wrong token", "wrong client certificate"])
def test_validation_against_the_cluster(zelk, platform, pki, kube_api, credential, accepted):
    user = credential(pki)
    s = Setup(zelk, platform, pki, kube_api, user)
    result = s.run()
    assert (result.exception, result.status) == (None, 0), result

    # The real kubectl asked the cluster for its version with the credential.
    # (kubectl may ask more than once.)
    assert kube_api.requests
    assert all((r["method"], r["path"], r["authorized"]) == ("GET", "/version", accepted) for r in kube_api.requests)
    if accepted:
        assert result.out == updated(s)
        assert result.err == ""
    else:
        assert result.out == updated(s, "Validating kubeconfig...\n")
        assert result.err.startswith(WARNING) and result.err.endswith(SAVED), result.err
        assert "You must be logged in to the server" in result.err

    # Read back by kubectl: the fetched entries under the cluster's own name,
    # pointing at the address that answered, with their authority.
    view = s.view()
    assert view["current-context"] == CONTEXT
    assert [c["name"] for c in view["clusters"]] == [CONTEXT]
    assert view["clusters"][0]["cluster"] == {"server": kube_api.url,
                                              "certificate-authority-data": b64(pki["ca"].cert)}
    assert view["contexts"] == [{"name": CONTEXT, "context": {"cluster": CONTEXT, "user": CONTEXT}}]
    assert view["users"] == [{"name": CONTEXT, "user": user}]


LOCAL = """\
apiVersion: v1
kind: Config
clusters:
- name: home
  cluster:
    server: https://home.example:6443
contexts:
- name: home
  context:
    cluster: home
    user: home-user
users:
- name: home-user
  user:
    token: home-token
current-context: home
"""


def test_the_kubeconfig_is_replaced_by_a_new_file(zelk, platform, pki, kube_api):
    s = Setup(zelk, platform, pki, kube_api, token(TOKEN)(pki))
    s.kube.parent.mkdir()
    s.kube.write_text(LOCAL)
    s.kube.chmod(0o640)
    old = s.kube.read_bytes()
    # A second name of the old file, and a reader that opened it before.
    link = s.kube.parent / "config.link"
    os.link(s.kube, link)
    with open(s.kube, "rb") as reader:
        result = s.run("--no-backup")
        assert (result.exception, result.status) == (None, 0), result
        assert result.out == updated(s)
        assert reader.read() == old
    assert link.read_bytes() == old
    assert os.stat(s.kube).st_ino != os.stat(link).st_ino
    assert os.stat(s.kube).st_mode & 0o777 == 0o600
    view = s.view()
    assert sorted(c["name"] for c in view["clusters"]) == ["home", CONTEXT]
    assert view["current-context"] == CONTEXT
    # Nothing left behind next to it but the files there before.
    assert sorted(p.name for p in s.kube.parent.iterdir() if p.name != "cache") == ["config", "config.link"]


# The user's own context of the cluster's name, kept when the cluster's file
# has none, with the user's own token in a file named relative to the
# kubeconfig's folder, where kubectl looks for it when it reads that file.
LOCAL_TOKEN_FILE = f"""\
apiVersion: v1
kind: Config
clusters:
- name: {CONTEXT}
  cluster: {{server: "https://old.example:6443"}}
contexts:
- name: {CONTEXT}
  context: {{cluster: {CONTEXT}, user: lab-token}}
users:
- name: lab-token
  user: {{tokenFile: tokens/lab.txt}}
current-context: {CONTEXT}
"""


def test_a_kept_users_relative_token_file_validates(zelk, platform, pki, kube_api):
    s = Setup(zelk, platform, pki, kube_api, token("not-this-one")(pki))
    # The cluster's file: the cluster and its user, no context.
    document = json.loads(remote_kubeconfig(pki, kube_api.port, token("not-this-one")(pki)))
    del document["contexts"], document["current-context"]
    (zelk.root / "remote.yaml").write_text(json.dumps(document))
    (s.kube.parent / "tokens").mkdir(parents=True)
    (s.kube.parent / "tokens" / "lab.txt").write_text(TOKEN + "\n")
    s.kube.write_text(LOCAL_TOKEN_FILE)

    result = s.run("--yes", "--no-backup")
    assert result.exception is None, result
    assert result.err == ""
    assert result.out.endswith(f"Updated kubeconfig at {s.kube}\n"
                               "Validating kubeconfig...\nKubeconfig validated successfully.\n"
                               f"\nTo use this context:\n  kubectl config use-context {CONTEXT}\n"), result.out
    assert kube_api.requests
    assert all(r["authorized"] for r in kube_api.requests), kube_api.requests
    # The written file keeps the path as the user wrote it.
    view = s.view()
    assert kube.entry(view, "contexts", CONTEXT)["context"] == {"cluster": CONTEXT, "user": "lab-token"}
    assert kube.entry(view, "users", "lab-token")["user"] == {"tokenFile": "tokens/lab.txt"}
