"""`k8s update-kubeconfig` with a cluster's kubeconfig whose server comes
in a form that the pinning to the cluster's host must read as kubectl
reads it: every spelling of null is no server, and a URL's whole authority
(user information, host, port) gives way to the cluster's host, keeping the
port. A server that reads as neither is refused, before the user's file is
backed up or written. The stand-in ssh serves the fixture; the real kubectl
merges and reads the written file."""

from __future__ import annotations

import pytest

from kubeconfig_setup import (CONTEXT, LOCAL_OTHER, REMOTE, Setup, account, assert_refused, entry, kubectl_view,
                              needs_kubectl, scenario)

pytestmark = needs_kubectl

NO_SERVER = ("The cluster's kubeconfig was refused: cluster \"kubernetes\" has no server (kubectl would send its "
             "requests unencrypted to http://localhost:8080). Nothing was written or backed up.")


def unreadable(server: str, why: str) -> str:
    return (f"The cluster's kubeconfig was refused: cluster \"kubernetes\" has the server \"{server}\", which does "
            f"not read as a URL ({why}). Nothing was written or backed up.")


def remote_with(server: str) -> str:
    return REMOTE.replace("server: https://10.0.0.5:6443", f"server: {server}")


@pytest.mark.parametrize("server, message", [
    ("~", NO_SERVER),
    ("null", NO_SERVER),
    ("Null", NO_SERVER),
    ("NULL", NO_SERVER),
    ("", NO_SERVER),
    ("!!null 'null'", NO_SERVER),
    ("'https://[fd00::1:6443'", unreadable("https://[fd00::1:6443", "its IPv6 host has no closing bracket")),
    ("'https://[fd00::1]x:6443'", unreadable("https://[fd00::1]x:6443", "only a port may follow its bracketed host")),
    ("'https://a:b:6443'", unreadable("https://a:b:6443", "its port is not a number")),
    ("'https://10.0.0.5:65536'", unreadable("https://10.0.0.5:65536", "its port is not between 1 and 65535")),
    ("'10.0.0.5/a://b'", unreadable("10.0.0.5/a://b", "what comes before \"://\" is not a scheme")),
])
def test_a_server_read_as_none_or_as_no_url_is_refused_with_nothing_written(zelk, platform, server, message):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(remote_with(server))
    s.local(LOCAL_OTHER)

    result = s.run("research-k8s", "--yes")
    assert_refused(s, result, message)
    assert list(zelk.tmpdir.iterdir()) == []


@pytest.mark.parametrize("kube_host, server, written", [
    ("203.0.113.7", "'https://a:b@10.0.0.5:6443'", "https://203.0.113.7:6443"),
    ("203.0.113.7", "'https://a@10.0.0.5/base'", "https://203.0.113.7"),
    ("203.0.113.7", "'https://u:p@[fd00::1]:6443/base'", "https://203.0.113.7:6443/base"),
    ("2001:db8::7", "'https://u@[fd00::1]:6443'", "https://[2001:db8::7]:6443"),
    ("2001:db8::7", "'https://[fd00::1]'", "https://[2001:db8::7]"),
    # A quoted null is a text, which kubectl takes for a host as it takes
    # any server without a scheme; such a server is left as it is.
    ("203.0.113.7", "'null'", "null"),
])
def test_a_url_server_is_written_with_the_clusters_host_alone(zelk, platform, kube_host, server, written):
    platform.set_scenario(scenario(account(kube_host=kube_host)))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(remote_with(server))

    result = s.run("research-k8s")
    assert result.exception is None, result
    assert entry(s.view(), "clusters", CONTEXT)["cluster"]["server"] == written
    # The validation's kubectl was handed the same server.
    assert [c["argv"][0] for c in s.calls("kubectl")] == ["config", "version"]
    validated = kubectl_view(s.root / "validated.yaml", zelk.home)
    assert entry(validated, "clusters", CONTEXT)["cluster"]["server"] == written
