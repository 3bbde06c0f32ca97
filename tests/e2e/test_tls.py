"""HTTPS to the platform: the peer's certificate and its host name are
checked against the system's certificate store. The stand-in platform
speaks HTTPS with certificates made by `openssl` in a temporary folder.

To trust a test authority without touching the machine, a run can start in
a mount namespace of its own in which the test authority's certificate is
bind-mounted over the system bundle that libcurl reads."""

from __future__ import annotations

import os
import shutil
import subprocess

import pytest

import certificates
import demo_data
from platform_env import platform_env
from stand_in_platform import Platform

SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"


@pytest.fixture(scope="module")
def pki(tmp_path_factory):
    folder = tmp_path_factory.mktemp("pki")
    ca = certificates.make_ca(folder)
    return {
        "ca": ca,
        "alone": certificates.self_signed(folder, "alone", ips=["127.0.0.1"]),
        "right": certificates.issue(ca, folder, "right", dns=["localhost"], ips=["127.0.0.1"]),
        "other": certificates.issue(ca, folder, "other", dns=["api.other.example"]),
    }


def trusting(ca_cert) -> list[str]:
    """A command prefix that runs the rest with `ca_cert` as the system's
    only trusted authority, in a private mount namespace."""
    unshare = shutil.which("unshare")
    script = 'mount --bind "$0" ' + SYSTEM_BUNDLE + ' && exec "$@"'
    prefix = [unshare or "unshare", "--mount"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
    prefix += ["sh", "-c", script, str(ca_cert)]
    probe = subprocess.run([*prefix, "true"], capture_output=True, timeout=30) if unshare else None
    if probe is None or probe.returncode != 0:
        reason = "no private mount namespace here: " + (probe.stderr.decode() if probe else "unshare is missing")
        if os.environ.get("CI") == "true":
            pytest.fail(reason)
        pytest.skip(reason)
    return prefix


def listing(zelk, platform, prefix=None):
    platform.set_scenario(demo_data.scenario())
    return zelk.run("instance", "list", env=platform_env(platform), prefix=prefix)


def test_a_self_signed_certificate_is_refused(zelk, pki):
    with Platform(tls=(pki["alone"].cert, pki["alone"].key)) as platform:
        result = listing(zelk, platform)
        assert platform.requests == []
    assert result.exception is not None, result
    kind, message = result.exception
    assert kind == "RuntimeError" and message.startswith("Transport("), message
    assert "SSL certificate problem: self-signed certificate" in message
    assert result.out == "Fetching bids...\n"


def test_a_certificate_from_a_trusted_authority_is_taken(zelk, pki):
    # Proves the trust set-up of the next test: the same authority, the
    # right name, and the listing goes through.
    with Platform(tls=(pki["right"].cert, pki["right"].key)) as platform:
        result = listing(zelk, platform, prefix=trusting(pki["ca"].cert))
        assert len(platform.requests) == 3
    assert (result.exception, result.status) == (None, 0), result
    assert "llama-finetune" in result.out


def test_a_trusted_certificate_for_another_host_name_is_refused(zelk, pki):
    with Platform(tls=(pki["other"].cert, pki["other"].key)) as platform:
        result = listing(zelk, platform, prefix=trusting(pki["ca"].cert))
        assert platform.requests == []
    assert result.exception is not None, result
    kind, message = result.exception
    assert kind == "RuntimeError" and message.startswith("Transport("), message
    assert "no alternative certificate subject name matches target host name '127.0.0.1'" in message
