"""What `k8s update-kubeconfig` hands kubectl for the merge and leaves on
disk: no context at all is current while kubectl reads the files, so no
credential program runs; the written kubeconfig and its backup are private
to their owner; a kubeconfig its owner made read-only is left alone; and
the temporary file cannot be blocked by a name planted in advance. The
stand-in ssh serves the fixture; the real kubectl merges."""

from __future__ import annotations

import json
import os
import stat
import subprocess

import pytest

from kubeconfig_setup import (CONTEXT, LOCAL_OTHER, LOCAL_STALE, PROBING_KUBECTL, Setup, account, assert_refused,
                              entry, marking_login_helper, names, needs_kubectl, scenario)
from module_runs import REAL_KUBECTL

pytestmark = needs_kubectl

# The local file already made this cluster's context its current one.
LOCAL_CURRENT_IS_FETCHED = LOCAL_STALE.replace("current-context: home\n", f"current-context: {CONTEXT}\n")
# Its current context is its own, but with the credentials of this cluster's name.
LOCAL_BORROWS_FETCHED_USER = LOCAL_STALE.replace("    user: home-user\n", f"    user: {CONTEXT}\n")


@pytest.mark.parametrize("local", [None, LOCAL_OTHER, LOCAL_STALE, LOCAL_CURRENT_IS_FETCHED,
                                   LOCAL_BORROWS_FETCHED_USER],
                         ids=["no local file", "the user's own context", "the user's own context beside stale entries",
                              "local current context is the cluster's", "local current context uses the cluster's user"])
def test_kubectl_has_no_context_current_while_it_merges(zelk, platform, local):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    zelk.add_program("kubectl", PROBING_KUBECTL)
    marks = s.root / "login-helper-runs"
    zelk.add_program("get-token", marking_login_helper(marks))
    if local is not None:
        s.local(local)

    result = s.run("research-k8s", "--yes", "--no-backup")
    assert result.exception is None, result
    # A current context that no file defines: nothing is selected, neither
    # the cluster's entries nor the user's own, and no program runs.
    assert not marks.exists(), marks.read_text()
    probe = json.loads((s.root / "probe.json").read_text())
    assert probe["current"].startswith("zelk-merge-selects-nothing"), probe
    assert probe["origin"] == {"context": None}, probe

    # The written file is as ever: the cluster's context current, the
    # user's own entries kept.
    view = s.view()
    assert view["current-context"] == CONTEXT
    assert entry(view, "contexts", CONTEXT)["context"] == {"cluster": CONTEXT, "user": CONTEXT}
    assert ("home" in names(view, "contexts")) == (local is not None)


def test_the_machines_kubectl_runs_no_credential_program_while_it_merges(zelk, platform):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    (zelk.bin / "kubectl").unlink()
    (zelk.bin / "kubectl").symlink_to(REAL_KUBECTL)
    marks = s.root / "login-helper-runs"
    zelk.add_program("get-token", marking_login_helper(marks))
    s.local(LOCAL_OTHER)
    # Whether this kubectl runs the current context's program on `config
    # view` at all; a build that never does has nothing to show here.
    subprocess.run([REAL_KUBECTL, "config", "view", "--flatten"], capture_output=True, check=True,
                   env=zelk.env({"KUBECONFIG": str(s.kube)}))
    if not marks.exists():
        pytest.skip("this kubectl runs no credential program on `config view`")
    marks.unlink()

    result = s.run("research-k8s", "--yes", "--no-backup", "--skip-validation")
    assert result.exception is None, result
    assert not marks.exists(), marks.read_text()
    view = s.view()
    assert view["current-context"] == CONTEXT
    assert sorted(names(view, "contexts")) == ["home", CONTEXT]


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


def with_the_right_to_write_any_mode() -> list[str]:
    """What a run is started under so that the system lets it write a file
    whatever the file's mode: nothing for root; for another user, root of a
    user namespace of their own (`unshare -r`), which may write every file of
    theirs. Only with that right does the mode alone tell a read-only file."""
    if os.geteuid() == 0:
        return []
    if subprocess.run(["unshare", "-r", "true"], capture_output=True).returncode != 0:
        pytest.skip("no user namespace here to give the run the right to write a read-only file")
    return ["unshare", "-r"]


@pytest.mark.parametrize("mode, link", [(0o444, False), (0o400, False), (0o500, False), (0o444, True)],
                         ids=["0444", "0400", "0500", "a link to a 0444 file"])
def test_a_read_only_kubeconfig_is_left_alone(zelk, platform, mode, link):
    # Judged by the mode, not by whether the system would let the run write:
    # it would, here, for whoever runs the tests.
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    if link:
        target = zelk.root / "kept" / "kubeconfig"
        target.parent.mkdir()
        target.write_text(LOCAL_OTHER)
        target.chmod(mode)
        s.kube.parent.mkdir()
        s.kube.symlink_to(target)
    else:
        target = s.kube
        s.local(LOCAL_OTHER, mode)

    result = zelk.run("k8s", "update-kubeconfig", "research-k8s", "--yes", env=s.env(),
                      prefix=with_the_right_to_write_any_mode())
    assert_refused(s, result, (
        f"The kubeconfig {s.kube} is read-only (mode {mode:04o}), and zelk does not replace a file its owner made "
        "read-only: make it writable (chmod u+w) to update it. Nothing was written or backed up."))
    assert stat.S_IMODE(target.stat().st_mode) == mode
    assert list(zelk.tmpdir.iterdir()) == []


def test_a_folder_without_write_access_at_the_kubeconfig_path_is_not_called_a_read_only_file(zelk, platform):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    s.kube.mkdir(parents=True)
    s.kube.chmod(0o555)
    try:
        result = s.run("research-k8s", "--yes")
    finally:
        s.kube.chmod(0o755)
    assert result.exception is not None and result.exception[1].startswith("Failed to read local kubeconfig"), result
    assert list(s.kube.iterdir()) == [] and sorted(p.name for p in s.kube.parent.iterdir()) == ["config"]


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
    assert os.path.dirname(os.path.dirname(temporary)) == str(zelk.tmpdir) and temporary != str(planted)
    assert sorted(names(s.view(), "clusters")) == ["home", CONTEXT]


@pytest.mark.parametrize("make, reason, mend", [
    (lambda path: None, "cannot be resolved: No such file or directory", "after mkdir -m 700 {}"),
    (lambda path: path.write_text(""), "is not a folder", "once {} is a folder"),
], ids=["missing", "a file"])
def test_a_temporary_file_that_cannot_be_made_is_explained(zelk, platform, make, reason, mend):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    tmpdir = zelk.root / "scratch"
    make(tmpdir)

    # Neither the temporary folder nor the kubeconfig's, which is missing.
    result = s.run("research-k8s", "--skip-validation", env={"TMPDIR": str(tmpdir)})
    assert result.exception == ("RuntimeError", (
        "Refusing to update the kubeconfig: kubectl would read zelk's files from a folder where another user could "
        f"replace them. The temporary folder fails ({tmpdir} {reason}), and so does the kubeconfig's folder "
        f"({s.kube.parent} cannot be resolved: No such file or directory). Set TMPDIR to a folder that only you or "
        f"root can write to. The temporary folder would pass {mend.format(tmpdir)}. The kubeconfig's folder would "
        f"pass after mkdir -m 700 {s.kube.parent}. Nothing was fetched or written.")), result
    assert not s.kube.exists()
    assert s.calls("kubectl") == []
