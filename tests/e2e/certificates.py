"""Test certificates made with the `openssl` program in a given directory:
a certificate authority, certificates it issues for servers and clients,
and self-signed server certificates. Keys are P-256; everything is valid
for two days from now.

    ca = make_ca(folder)
    server = issue(ca, folder, "api", ips=["127.0.0.1"])
    client = issue(ca, folder, "admin", client=True)
    alone = self_signed(folder, "alone", ips=["127.0.0.1"])

Each gives a Pair of paths (cert, key) in PEM form.
"""

from __future__ import annotations

import shutil
import subprocess
from dataclasses import dataclass
from pathlib import Path

OPENSSL = shutil.which("openssl") or "/usr/bin/openssl"
_KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]


@dataclass(frozen=True)
class Pair:
    cert: Path
    key: Path


def _openssl(*args: str | Path) -> None:
    subprocess.run([OPENSSL, *map(str, args)], check=True, capture_output=True, timeout=30)


def _names(dns: list[str], ips: list[str]) -> str:
    return ",".join([f"DNS:{d}" for d in dns] + [f"IP:{i}" for i in ips])


def make_ca(folder: Path, name: str = "zelk test CA") -> Pair:
    pair = Pair(folder / "ca.crt", folder / "ca.key")
    _openssl("req", "-x509", *_KEY, "-keyout", pair.key, "-out", pair.cert, "-days", "2", "-subj", f"/CN={name}",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return pair


def issue(ca: Pair, folder: Path, stem: str, dns: list[str] = (), ips: list[str] = (),
          client: bool = False, common_name: str | None = None) -> Pair:
    """A certificate signed by `ca`: for a server with the given names, or
    for a client (common name `common_name`, else `stem`)."""
    pair = Pair(folder / f"{stem}.crt", folder / f"{stem}.key")
    request = folder / f"{stem}.csr"
    _openssl("req", "-new", *_KEY, "-keyout", pair.key, "-out", request, "-subj", f"/CN={common_name or stem}")
    extensions = folder / f"{stem}.ext"
    lines = ["basicConstraints=critical,CA:FALSE", "keyUsage=critical,digitalSignature"]
    if client:
        lines.append("extendedKeyUsage=clientAuth")
    else:
        lines += ["extendedKeyUsage=serverAuth", f"subjectAltName={_names(list(dns), list(ips))}"]
    extensions.write_text("\n".join(lines) + "\n")
    _openssl("x509", "-req", "-in", request, "-CA", ca.cert, "-CAkey", ca.key, "-CAcreateserial",
             "-out", pair.cert, "-days", "2", "-extfile", extensions)
    return pair


def self_signed(folder: Path, stem: str, dns: list[str] = (), ips: list[str] = ()) -> Pair:
    pair = Pair(folder / f"{stem}.crt", folder / f"{stem}.key")
    _openssl("req", "-x509", *_KEY, "-keyout", pair.key, "-out", pair.cert, "-days", "2", "-subj", f"/CN={stem}",
             "-addext", f"subjectAltName={_names(list(dns), list(ips))}")
    return pair
