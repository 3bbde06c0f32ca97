"""Where the files kubectl reads during `k8s update-kubeconfig` live, when
TMPDIR is a folder another user may rename things in: a folder writable by
everyone without the sticky bit, or a sticky one that the other user owns.
That user (uid 65534, a child dropped to it) watches the folder and swaps
whatever zelk makes there for planted files naming a program that leaves a
mark; zelk keeps its files elsewhere, so nothing planted runs or is
written. Also the refusal when no folder is safe, and a relative path of a
kept local user that the validation reads as the written file says.
Run as root (another user is needed); the real kubectl merges and
validates."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

from kubeconfig_setup import CONTEXT, LOCAL_OTHER, Setup, account, entry, needs_kubectl, scenario
from module_runs import REAL_KUBECTL

pytestmark = [needs_kubectl,
              pytest.mark.skipif(os.geteuid() != 0, reason="another user is needed, so the run is root's")]

NOBODY = 65534

# The other user: takes what zelk makes in the watched folder and puts its
# own in place. A file is replaced by the planted kubeconfig; a folder is
# renamed away and one of the swapper's own takes its name, holding the
# planted kubeconfig as `config`, and every file zelk then makes in it is
# replaced too. Prints "ready" once it watches.
SWAPPER = r"""
import os, sys
watched, kind, text = sys.argv[1], sys.argv[2], sys.argv[3]
count = 0
def plant(path):
    global count
    count += 1
    spare = os.path.join(watched, f".planted-{count}")
    with open(spare, "w") as f:
        f.write(text)
    os.chmod(spare, 0o644)
    os.rename(spare, path)
    return os.lstat(path).st_ino
seen, ours, planted = set(), [], set()
print("ready", flush=True)
while True:
    for name in os.listdir(watched):
        path = os.path.join(watched, name)
        if not name.startswith("zelk-") or name in seen:
            continue
        seen.add(name)
        try:
            is_folder = os.path.isdir(path) and not os.path.islink(path)
            if kind == "files" and not is_folder:
                planted.add(plant(path))
            elif kind == "folders" and is_folder:
                os.rename(path, os.path.join(watched, ".away-" + name))
                spare = os.path.join(watched, f".folder-{len(ours)}")
                os.mkdir(spare)
                os.chmod(spare, 0o777)
                os.rename(spare, path)
                ours.append(path)
                planted.add(plant(os.path.join(path, "config")))
        except OSError:
            pass
    for folder in ours:
        try:
            for name in os.listdir(folder):
                path = os.path.join(folder, name)
                if not name.startswith(".planted-") and os.lstat(path).st_ino not in planted:
                    planted.add(plant(path))
        except OSError:
            pass
"""

MARK = """#!/bin/sh
id -u >> '{marks}'
echo '{{"apiVersion": "client.authentication.k8s.io/v1beta1", "kind": "ExecCredential", "status": {{"token": "t"}}}}'
"""

# The cluster's entries under the names zelk gives them, with a user whose
# program leaves the mark.
PLANTED = """\
apiVersion: v1
kind: Config
clusters:
- name: quorvan:research-k8s
  cluster: {{server: "https://127.0.0.1:6443", insecure-skip-tls-verify: true}}
contexts:
- name: quorvan:research-k8s
  context: {{cluster: quorvan:research-k8s, user: quorvan:research-k8s}}
users:
- name: quorvan:research-k8s
  user:
    exec: {{apiVersion: client.authentication.k8s.io/v1beta1, command: {program}}}
current-context: quorvan:research-k8s
"""


@pytest.fixture
def shared_base():
    """A folder in /tmp that the other user can reach, removed afterwards."""
    base = Path(tempfile.mkdtemp(prefix="zelk-shared-", dir="/tmp"))
    base.chmod(0o755)
    try:
        yield base
    finally:
        shutil.rmtree(base, ignore_errors=True)


def shared_tmpdir(base: Path, form: str) -> Path:
    tmpdir = base / "tmp"
    tmpdir.mkdir()
    if form == "sticky, the other user's":
        os.chown(tmpdir, NOBODY, NOBODY)
        tmpdir.chmod(0o1777)
    else:
        tmpdir.chmod(0o777)
    return tmpdir


class Swapper:
    def __init__(self, watched: Path, kind: str, planted: str):
        self.process = subprocess.Popen([sys.executable, "-c", SWAPPER, str(watched), kind, planted],
                                        user=NOBODY, group=NOBODY, extra_groups=[], cwd="/",
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        assert self.process.stdout.readline() == "ready\n", self.process.stderr.read()

    def stop(self) -> None:
        self.process.kill()
        self.process.wait()


TMPDIRS = ["writable by all", "sticky, the other user's"]


@pytest.mark.parametrize("form", TMPDIRS)
@pytest.mark.parametrize("target", ["the merge's file", "the validation's folder"])
def test_another_user_swaps_nothing_that_kubectl_reads(zelk, platform, shared_base, form, target):
    platform.set_scenario(scenario(account(kube_host="127.0.0.1")))
    s = Setup(zelk, platform)
    # The machine's kubectl, the validation included.
    (zelk.bin / "kubectl").unlink()
    (zelk.bin / "kubectl").symlink_to(REAL_KUBECTL)
    marks = zelk.root / "marks"
    program = zelk.add_program("planted-login", MARK.format(marks=marks))
    s.local(LOCAL_OTHER)
    tmpdir = shared_tmpdir(shared_base, form)

    swapper = Swapper(tmpdir, "files" if target == "the merge's file" else "folders", PLANTED.format(program=program))
    try:
        result = s.run("research-k8s", "--yes", env={"TMPDIR": str(tmpdir)})
    finally:
        swapper.stop()

    assert not marks.exists(), f"the planted program ran as {marks.read_text()!r}"
    assert result.exception is None, result
    assert f"Updated kubeconfig at {s.kube}\n" in result.out
    view = s.view()
    assert entry(view, "users", CONTEXT)["user"] == {"client-certificate-data": "Q0VSVA==",
                                                     "client-key-data": "S0VZ"}
    assert entry(view, "clusters", CONTEXT)["cluster"] == {"server": "https://127.0.0.1:6443",
                                                           "certificate-authority-data": "Q0EtREFUQQ=="}
    # Nothing of zelk's was ever in the shared folder, and nothing stays
    # beside the kubeconfig.
    assert [p.name for p in tmpdir.iterdir() if "zelk-" in p.name] == []
    assert sorted(p.name for p in s.kube.parent.iterdir()) == ["config"] + [b.name for b in s.backups()]


REFUSED = ("Refusing to update the kubeconfig: kubectl would read zelk's files from a folder where another user "
           "could replace them. The temporary folder fails ({tmpdir} {why}), and so does the kubeconfig's folder "
           "({kube} cannot be resolved: No such file or directory). Set TMPDIR to a folder that only you or root "
           "can write to. The temporary folder would pass {mend}. The kubeconfig's folder would pass after "
           "mkdir -m 700 {kube}. Nothing was fetched or written.")


@pytest.mark.parametrize("form, why, mend", [
    ("writable by all", "is writable by its group and others without the sticky bit",
     "after chmod go-w {tmpdir} (or chmod +t {tmpdir}, to keep it shared)"),
    ("sticky, the other user's", "belongs to user 65534", "once {tmpdir} belongs to you or root"),
])
def test_nowhere_safe_is_refused_before_the_fetch(zelk, platform, shared_base, form, why, mend):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    tmpdir = shared_tmpdir(shared_base, form)

    result = s.run("research-k8s", "--yes", env={"TMPDIR": str(tmpdir)})
    refused = REFUSED.format(tmpdir=tmpdir, why=why, mend=mend.format(tmpdir=tmpdir), kube=s.kube.parent)
    assert result.exception == ("RuntimeError", refused), result
    assert result.out == ""
    assert s.calls("ssh") == [] and s.calls("kubectl") == []
    assert not s.kube.parent.exists()
    assert list(tmpdir.iterdir()) == []
