"""`k8s update-kubeconfig` with fields of the fetched kubeconfig that the
real kubectl reads in its own way: a cluster's `proxy-url`, which would
send kubectl through another host and is refused before anything is
written; an OIDC issuer, which kubectl contacts itself and the warning
names; and nulls in the string fields, which kubectl reads as fields left
out. The stand-in ssh serves the fixture; the real kubectl merges, and
where another host is at stake also validates, beside a listener on that
host's address."""

from __future__ import annotations

import base64
import json
import select
import socket
import subprocess

import pytest

from kubeconfig_setup import (FETCH, HINT, LOCAL_OTHER, LOCAL_STALE, PROGRAM_WARNING, REFUSED, REMOTE, USER_BODY, Setup,
                              account, assert_refused, entry, kubectl_reads, needs_kubectl, run_with, scenario)
from module_runs import REAL_KUBECTL

pytestmark = needs_kubectl


@pytest.fixture
def listener():
    """A socket listening where the cluster's file puts its proxy."""
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        sock.listen(8)
        yield sock


def contacted(sock: socket.socket) -> bool:
    """Whether a connection waits to be accepted. Every child of a run has
    ended when the run has, so one that connected has done so by now."""
    return bool(select.select([sock], [], [], 0)[0])


def assert_kubectl_contacts(sock: socket.socket, text: str, folder) -> None:
    """The real kubectl, asked for the server's version with `text` as its
    kubeconfig, connects to `sock`; then `sock` is closed."""
    (folder / "kubeconfig.yaml").write_text(text)
    with subprocess.Popen([REAL_KUBECTL, "version", "--request-timeout=60s"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL,
                          env={"KUBECONFIG": str(folder / "kubeconfig.yaml"), "HOME": str(folder),
                               "PATH": "/usr/bin"}) as kubectl:
        sock.settimeout(60)
        connection, _ = sock.accept()
        # Closed, so that kubectl's retries are refused at once.
        connection.close()
        sock.close()
        assert kubectl.wait(timeout=120) != 0


def real_kubectl(zelk) -> None:
    """The real kubectl in the stand-in's place, for the validation too."""
    zelk.add_program("kubectl", f'#!/bin/sh\nexec {REAL_KUBECTL} "$@"\n')


@pytest.mark.parametrize("scheme", ["http", "https", "socks5"])
def test_a_proxy_named_by_the_cluster_is_refused_and_never_contacted(zelk, platform, tmp_path, listener, scheme):
    # With a token and no check of the server's certificate, as a proxy
    # that ends TLS itself would want it.
    proxy = f"{scheme}://127.0.0.1:{listener.getsockname()[1]}"
    remote = (REMOTE.replace("    certificate-authority-data: Q0EtREFUQQ==\n",
                             f"    insecure-skip-tls-verify: true\n    proxy-url: {proxy}\n")
              .replace(USER_BODY, "  user:\n    token: cluster-token\n"))
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    # The real kubectl validates, as it would go through the proxy.
    real_kubectl(zelk)
    (s.root / "remote.yaml").write_text(remote)
    s.local(LOCAL_OTHER)

    result = s.run("research-k8s")
    assert_refused(s, result, REFUSED + (
        "cluster \"kubernetes\" sets `proxy-url` (kubectl would send its requests, credentials included, through the "
        "proxy it names instead of straight to the cluster). Nothing was written or backed up."))
    assert not contacted(listener)

    # The same file handed to the real kubectl goes to the listener.
    assert_kubectl_contacts(listener, remote, tmp_path)


def jwt(claims: dict) -> str:
    def part(value: dict) -> str:
        return base64.urlsafe_b64encode(json.dumps(value).encode()).decode().rstrip("=")
    return f"{part({'alg': 'RS256'})}.{part(claims)}.c2ln"


def test_an_oidc_issuer_is_named_by_its_host_and_never_contacted(zelk, platform, tmp_path, listener):
    issuer = f"127.0.0.1:{listener.getsockname()[1]}"
    # An expired token and a refresh token: kubectl would ask the issuer for
    # a new one, with the client secret.
    remote = (REMOTE.replace("    certificate-authority-data: Q0EtREFUQQ==\n", "    insecure-skip-tls-verify: true\n")
              .replace(USER_BODY, f"""\
  user:
    auth-provider:
      name: oidc
      config:
        idp-issuer-url: https://user:secret@{issuer}/realms/lab
        client-id: zelk
        client-secret: s3cret
        id-token: {jwt({"exp": 1})}
        refresh-token: r3fresh
"""))
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    real_kubectl(zelk)
    (s.root / "remote.yaml").write_text(remote)
    s.local(LOCAL_OTHER)

    result = s.run("research-k8s", "--no-backup")
    assert result.exception is None, result
    assert result.out == f"{FETCH}Updated kubeconfig at {s.kube}\n{HINT}"
    assert result.err == PROGRAM_WARNING.format(f'auth-provider "oidc" (kubectl would contact "{issuer}")')
    assert not contacted(listener)

    assert_kubectl_contacts(listener, remote, tmp_path)


CONTEXT_BODY = """\
    cluster: kubernetes
    user: kubernetes-admin
"""


@pytest.mark.parametrize("namespace", ["!!null 'null'", "!!null", "~"])
def test_nulls_in_the_cluster_file_are_written_as_kubectl_reads_them(zelk, platform, tmp_path, namespace):
    remote = (REMOTE.replace(CONTEXT_BODY, CONTEXT_BODY + f"    namespace: {namespace}\n")
              .replace("certificate-authority-data: Q0EtREFUQQ==", 'certificate-authority-data: !!null "~"'))
    read = kubectl_reads(remote, tmp_path)
    s, result = run_with(zelk, platform, remote, "--no-backup")
    assert result.exception is None, result
    assert result.out.endswith(HINT), result.out
    view = s.view()
    # As kubectl reads the cluster's own file: no namespace, no authority.
    assert entry(read, "contexts", "kubernetes-admin@kubernetes")["context"] == {
        "cluster": "kubernetes", "user": "kubernetes-admin"}
    assert entry(view, "contexts", "quorvan:research-k8s")["context"] == {
        "cluster": "quorvan:research-k8s", "user": "quorvan:research-k8s"}
    assert entry(read, "clusters", "kubernetes")["cluster"] == {"server": "https://10.0.0.5:6443"}
    assert entry(view, "clusters", "quorvan:research-k8s")["cluster"] == {"server": "https://203.0.113.7:6443"}


@pytest.mark.parametrize("user", ["~", "!!null 'null'", "null"])
def test_a_context_whose_user_is_null_names_no_user(zelk, platform, tmp_path, user):
    remote = REMOTE.replace("    user: kubernetes-admin\n", f"    user: {user}\n")
    assert entry(kubectl_reads(remote, tmp_path), "contexts", "kubernetes-admin@kubernetes")["context"]["user"] == ""
    s, result = run_with(zelk, platform, remote, "--yes", local=LOCAL_STALE)
    assert_refused(s, result, REFUSED + (
        "context \"kubernetes-admin@kubernetes\" names the user \"\", which the file does not define (the context "
        "would use what your own kubeconfig holds instead). Nothing was written or backed up."), local=LOCAL_STALE)
