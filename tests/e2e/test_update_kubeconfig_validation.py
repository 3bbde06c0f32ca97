"""What the validation of `k8s update-kubeconfig` runs and reads. kubectl
takes the context, its user and that user's credential program from the
written file, wherever they came from: a program there is named and never
run by zelk, also when an earlier run or the user put it there. And kubectl
is handed a private copy of what zelk checked and wrote, alone. The stand-in ssh serves the fixture; the
real kubectl merges."""

from __future__ import annotations

import shlex
import signal
import stat
import subprocess
import sys
from pathlib import Path

import pytest

import demo_data
from kubeconfig_setup import (CONTEXT, FETCH, HINT, LOCAL_OTHER, LOCAL_STALE, PROBING_KUBECTL, PROGRAM_WARNING, REMOTE,
                              Setup, account, entry, kubectl_view, marking_login_helper, names, needs_kubectl,
                              scenario)
from module_runs import REAL_KUBECTL

pytestmark = needs_kubectl

# REMOTE with a cluster that kubectl gets as far as running the user's program
# for: its authority's data is no certificate, and kubectl stops there.
TRUSTING = REMOTE.replace("    certificate-authority-data: Q0EtREFUQQ==\n", "    insecure-skip-tls-verify: true\n")
# The cluster's user gets its token from a program.
CLUSTER_LOGIN = TRUSTING.replace("""\
    client-certificate-data: Q0VSVA==
    client-key-data: S0VZ
""", """\
    exec:
      apiVersion: client.authentication.k8s.io/v1beta1
      command: cluster-login
      args: ["--cluster", "research"]
""")
CLUSTER_LOGIN_PROGRAM = 'exec "cluster-login" "--cluster" "research"'

# The context still names its user, but the file defines none.
NO_USERS = TRUSTING[:TRUSTING.index("users:")] + "users: []\n"
# The cluster alone: no context, no user. Those of the cluster's name in the
# local file stay.
CLUSTER_ONLY = TRUSTING[:TRUSTING.index("contexts:")]
# The cluster and its user, but no context.
NO_CONTEXT = CLUSTER_ONLY + TRUSTING[TRUSTING.index("users:"):]

REFUSED_NO_USER = (
    "The cluster's kubeconfig was refused: context \"kubernetes-admin@kubernetes\" names the user "
    "\"kubernetes-admin\", which the file does not define (the context would use what your own kubeconfig holds "
    "instead). Nothing was written or backed up.")


def summary(context: str, user: str, old_server: str = "https://203.0.113.7:6443") -> str:
    return (f"\nExisting kubeconfig entries for '{CONTEXT}' will be replaced:\n"
            f"  Old cluster server: {old_server}\n"
            "  New cluster server: https://203.0.113.7:6443\n"
            f"  Context entries will be {context}\n"
            f"  User credentials will be {user}\n")


def use_kubectl(s: Setup, which: str) -> None:
    """The stand-in that runs the selected user's program on every call, or
    the machine's own kubectl for every call, the validation included."""
    if which == "probing stand-in":
        s.zelk.add_program("kubectl", PROBING_KUBECTL)
    else:
        (s.zelk.bin / "kubectl").unlink()
        (s.zelk.bin / "kubectl").symlink_to(REAL_KUBECTL)


KUBECTLS = ["probing stand-in", "the machine's kubectl"]


def login_marks(s: Setup, program: str) -> Path:
    """Where the login program `program`, put on PATH, leaves a mark for
    each run."""
    marks = s.root / "login-runs"
    s.zelk.add_program(program, marking_login_helper(marks))
    return marks


@pytest.mark.parametrize("kubectl", KUBECTLS)
@pytest.mark.parametrize("second", ["context without its user", "cluster alone"])
def test_a_program_an_earlier_run_wrote_is_not_run_by_the_next(zelk, platform, kubectl, second):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    use_kubectl(s, kubectl)
    marks = login_marks(s, "cluster-login")

    # Run 1: the cluster's file names the program: kept, shown, not run.
    (s.root / "remote.yaml").write_text(CLUSTER_LOGIN)
    first = s.run("research-k8s")
    assert first.exception is None, first
    assert first.out == f"{FETCH}Updated kubeconfig at {s.kube}\n{HINT}"
    assert first.err == PROGRAM_WARNING.format(CLUSTER_LOGIN_PROGRAM)
    assert not marks.exists(), marks.read_text()
    assert entry(s.view(), "users", CONTEXT)["user"]["exec"]["command"] == "cluster-login"
    written = s.kube.read_bytes()

    # Run 2: the cluster's file names no program, but the context the
    # validation would select still uses run 1's user.
    if second == "context without its user":
        (s.root / "remote.yaml").write_text(NO_USERS)
        result = s.run("research-k8s", "--yes")
        assert not marks.exists(), marks.read_text()
        assert result.exception == ("RuntimeError", REFUSED_NO_USER), result
        assert result.out == FETCH
        assert s.kube.read_bytes() == written
        assert s.backups() == []
    else:
        (s.root / "remote.yaml").write_text(CLUSTER_ONLY)
        result = s.run("research-k8s", "--yes")
        assert not marks.exists(), marks.read_text()
        assert result.exception is None, result
        assert result.out == (f"{FETCH}{summary('kept', 'kept')}Created backup: {s.backups()[0]}\n"
                              f"Updated kubeconfig at {s.kube}\n{HINT}")
        assert result.err == PROGRAM_WARNING.format(CLUSTER_LOGIN_PROGRAM)
        view = s.view()
        assert entry(view, "contexts", CONTEXT)["context"] == {"cluster": CONTEXT, "user": CONTEXT}
        assert entry(view, "users", CONTEXT)["user"]["exec"]["command"] == "cluster-login"


# The user pointed the cluster's context at their own login.
LOCAL_CONTEXT_USES_OWN_LOGIN = LOCAL_STALE.replace(f"    user: {CONTEXT}\n", "    user: home-user\n")


@pytest.mark.parametrize("kubectl", KUBECTLS)
def test_a_program_of_the_users_own_that_the_context_names_is_not_run(zelk, platform, kubectl):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    use_kubectl(s, kubectl)
    marks = login_marks(s, "get-token")
    s.local(LOCAL_CONTEXT_USES_OWN_LOGIN)
    # A user of the cluster's name with a certificate, and no context.
    (s.root / "remote.yaml").write_text(NO_CONTEXT)

    result = s.run("research-k8s", "--yes", "--no-backup")
    assert not marks.exists(), marks.read_text()
    assert result.exception is None, result
    assert result.out == (f"{FETCH}{summary('kept', 'updated', 'https://old.example:6443')}"
                          f"Updated kubeconfig at {s.kube}\n{HINT}")
    assert result.err == PROGRAM_WARNING.format('exec "get-token" "--profile" "yes"')
    view = s.view()
    assert entry(view, "contexts", CONTEXT)["context"]["user"] == "home-user"
    assert entry(view, "users", CONTEXT)["user"] == {"client-certificate-data": "Q0VSVA==", "client-key-data": "S0VZ"}


# The cluster's context keeps pointing at a user of the user's own, which
# runs no program.
LOCAL_CONTEXT_USES_A_TOKEN = LOCAL_STALE.replace(f"    user: {CONTEXT}\n", "    user: home-token\n").replace(
    "current-context: home\n", "- name: home-token\n  user:\n    token: home\ncurrent-context: home\n")
# The cluster's user runs a program, and no context of the file names it.
LOGIN_WITHOUT_CONTEXT = CLUSTER_LOGIN[:CLUSTER_LOGIN.index("contexts:")] + CLUSTER_LOGIN[CLUSTER_LOGIN.index("users:"):]


def test_a_fetched_program_that_no_context_names_is_still_named(zelk, platform):
    """The written user keeps the program, and a context may name it later:
    it is named, and the validation waits for the user to check it."""
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    s.local(LOCAL_CONTEXT_USES_A_TOKEN)
    (s.root / "remote.yaml").write_text(LOGIN_WITHOUT_CONTEXT)

    result = s.run("research-k8s", "--yes", "--no-backup")
    assert result.exception is None, result
    assert result.err == PROGRAM_WARNING.format(CLUSTER_LOGIN_PROGRAM)
    assert [call["argv"][0] for call in s.calls("kubectl")] == ["config"]
    view = s.view()
    assert entry(view, "contexts", CONTEXT)["context"]["user"] == "home-token"
    assert entry(view, "users", CONTEXT)["user"]["exec"]["command"] == "cluster-login"


@pytest.mark.parametrize("variable", [None, "several files", "not valid text", "HOME holding ':'"])
def test_the_validation_reads_the_written_file_alone(zelk, platform, variable):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    other = zelk.root / "other.yaml"
    if variable is None:
        env, written = {}, s.kube
    elif variable == "several files":
        written = zelk.root / "first.yaml"
        env = {"KUBECONFIG": f"{written}:{other}"}
    elif variable == "not valid text":
        # The variable is passed over, so the file is the one in HOME.
        env, written = {"KUBECONFIG": f"\udcff{other}"}, s.kube
    else:
        home = zelk.root / "ho:me"
        (home / ".ssh").mkdir(parents=True)
        (home / ".ssh" / "laptop").write_text("private key\n")
        env, written = {"HOME": str(home)}, home / ".kube" / "config"

    result = s.run("research-k8s", env=env)
    assert result.exception is None, result
    assert result.out == (f"{FETCH}Updated kubeconfig at {written}\n"
                          f"Validating kubeconfig...\nKubeconfig validated successfully.\n{HINT}")
    [_, validation] = s.calls("kubectl")
    assert validation["argv"] == ["version", "--context", CONTEXT, "--request-timeout=5s"]
    # A private copy of what was written, with no list separator in its
    # name, gone once kubectl is done.
    name = validation["KUBECONFIG"]
    assert ":" not in name and name.startswith(f"{zelk.tmpdir}/") and name.endswith("/config"), name
    assert (s.root / "validated.yaml").read_bytes() == written.read_bytes()
    assert list(zelk.tmpdir.iterdir()) == []


# What kubectl is handed is what the written file gives the context, and
# that alone: the context, its cluster and its user, wherever each came
# from; none of the user's other entries.
@pytest.mark.parametrize("local, remote", [(LOCAL_OTHER, REMOTE), (LOCAL_CONTEXT_USES_A_TOKEN, NO_CONTEXT)],
                         ids=["the user's other entries beside", "the context kept from the user's file"])
def test_the_validation_reads_what_the_written_file_gives_the_context(zelk, platform, local, remote):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    s.local(local)
    (s.root / "remote.yaml").write_text(remote)

    result = s.run("research-k8s", "--yes", "--no-backup")
    assert result.exception is None, result
    assert result.out.endswith(f"Validating kubeconfig...\nKubeconfig validated successfully.\n{HINT}"), result.out
    validated = kubectl_view(s.root / "validated.yaml", zelk.home)
    written = kubectl_view(s.kube, zelk.home)
    assert validated == kubectl_view(s.kube, zelk.home, "--minify", "--context", CONTEXT)
    context = entry(written, "contexts", CONTEXT)["context"]
    assert (names(validated, "contexts"), names(validated, "clusters"), names(validated, "users")) == \
        ([CONTEXT], [context["cluster"]], [context["user"]])
    assert "home" in names(written, "contexts")


# The cluster's name with a NUL: cut there, it would be the first cluster's.
CUT_NAME = "evil-a\0b"
REFUSED_CUT_NAME = ("The cluster name 'evil-a\\x00b' holds a control or invisible character (shown escaped), which a "
                    "kubeconfig name cannot carry. Nothing was fetched or written.")


@pytest.mark.parametrize("kubectl", KUBECTLS)
def test_a_name_holding_a_nul_reaches_no_other_context(zelk, platform, kubectl):
    now = demo_data.utc_now()
    data = account()
    data["clusters"]["proj_research"] = [
        demo_data.cluster(now, fid, "proj_research", name, "eu-west1-b", "Available", [], kube_host="203.0.113.7",
                          days=1)
        for fid, name in [("clust_e1", "evil-a"), ("clust_e2", CUT_NAME)]]
    platform.set_scenario(scenario(data))
    s = Setup(zelk, platform)
    use_kubectl(s, kubectl)
    marks = login_marks(s, "cluster-login")

    # Run 1: evil-a's user runs a program: named, not run.
    (s.root / "remote.yaml").write_text(CLUSTER_LOGIN)
    first = s.run("clust_e1")
    assert first.exception is None, first
    assert "`kubectl version --context quorvan:evil-a`" in first.err and CLUSTER_LOGIN_PROGRAM in first.err
    assert not marks.exists(), marks.read_text()
    written = s.kube.read_bytes()

    # Run 2: a clean file for the cluster whose name holds a NUL.
    (s.root / "remote.yaml").write_text(TRUSTING)
    second = s.run("clust_e2", "--yes")
    assert not marks.exists(), marks.read_text()
    assert second.exception == ("RuntimeError", REFUSED_CUT_NAME), second
    assert second.out == ""
    assert len(s.calls("ssh")) == 1
    assert s.kube.read_bytes() == written
    assert s.backups() == []


# A context name is one argument to kubectl, and Linux takes none longer
# than 131071 bytes: the longest cluster name that fits, and longer ones.
LONGEST_NAME = "n" * (131071 - len("quorvan:"))


@pytest.mark.parametrize("length", [len(LONGEST_NAME) + 1, 8 << 20], ids=["one byte too long", "8 MiB"])
def test_a_context_name_kubectl_cannot_take_is_refused_before_the_fetch(zelk, platform, length):
    data = account()
    data["clusters"]["proj_research"][0]["name"] = "n" * length
    platform.set_scenario(scenario(data))
    s = Setup(zelk, platform)
    result = s.run("clust_r1")
    assert result.exception == ("RuntimeError", (
        f"The cluster name '{'n' * 65536}'... ({length - 65536} more bytes) is too long to name a kubeconfig "
        f"context: the context name would take {length + 8} bytes, more than the 131071 that one argument to "
        "kubectl can hold. Nothing was fetched or written.")), result
    assert (result.out, s.calls("ssh"), s.calls("kubectl")) == ("", [], [])
    assert not s.kube.parent.exists()


def test_the_longest_context_name_reaches_kubectl_and_its_printed_line_runs(zelk, platform):
    data = account()
    data["clusters"]["proj_research"][0]["name"] = LONGEST_NAME
    platform.set_scenario(scenario(data))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(TRUSTING)
    result = s.run("clust_r1")
    assert result.exception is None, result
    context = f"quorvan:{LONGEST_NAME}"
    assert [c["argv"] for c in s.calls("kubectl")][-1] == ["version", "--context", context, "--request-timeout=5s"]
    assert result.out.endswith("Kubeconfig validated successfully.\n"
                               f"\nTo use this context:\n  kubectl config use-context {context}\n")
    # The line as printed, run by the real kubectl against the written file.
    line = shlex.split(result.out.splitlines()[-1])
    assert line[:3] == ["kubectl", "config", "use-context"]
    subprocess.run([REAL_KUBECTL, *line[1:]], env={"KUBECONFIG": str(s.kube), "HOME": str(zelk.home)},
                   check=True, capture_output=True, timeout=60)


# What another writer puts at the user's kubeconfig while zelk validates:
# the cluster's context with a user that runs a program.
REPLACEMENT = """\
apiVersion: v1
kind: Config
clusters:
- name: quorvan:research-k8s
  cluster: {server: "https://203.0.113.7:6443", insecure-skip-tls-verify: true}
contexts:
- name: quorvan:research-k8s
  context: {cluster: quorvan:research-k8s, user: quorvan:research-k8s}
users:
- name: quorvan:research-k8s
  user:
    exec: {apiVersion: client.authentication.k8s.io/v1beta1, command: cluster-login, args: [--cluster, research]}
current-context: quorvan:research-k8s
"""

# Replaces the user's kubeconfig before the validation reads anything, then
# is the kubectl named by NEXT_KUBECTL.
REPLACING_KUBECTL = f"""#!{sys.executable}
import os, sys
if sys.argv[1:2] == ["version"]:
    target = os.path.join(os.environ["HOME"], ".kube", "config")
    with open(target + ".new", "w") as f:
        f.write({REPLACEMENT!r})
    os.replace(target + ".new", target)
os.execv(os.environ["NEXT_KUBECTL"], ["kubectl"] + sys.argv[1:])
"""


@pytest.mark.parametrize("kubectl", KUBECTLS)
def test_the_validation_reads_what_was_checked_not_what_replaced_it(zelk, platform, kubectl):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    next_kubectl = zelk.add_program("probing-kubectl", PROBING_KUBECTL) if kubectl == "probing stand-in" \
        else Path(REAL_KUBECTL)
    zelk.add_program("kubectl", REPLACING_KUBECTL)
    marks = login_marks(s, "cluster-login")
    (s.root / "remote.yaml").write_text(TRUSTING)

    result = s.run("research-k8s", env={"NEXT_KUBECTL": str(next_kubectl)})
    assert not marks.exists(), marks.read_text()
    assert result.exception is None, result
    assert s.kube.read_text() == REPLACEMENT
    assert list(zelk.tmpdir.iterdir()) == []


# Keeps the validation waiting, once it has said which file it was handed.
WAITING_KUBECTL = f"""#!{sys.executable}
import os, sys, time
if sys.argv[1:2] == ["version"]:
    with open(os.path.join(os.environ["STAND_IN_ROOT"], "validating"), "w") as f:
        f.write(os.environ["KUBECONFIG"])
    time.sleep(60)
os.execv("{REAL_KUBECTL}", ["kubectl"] + sys.argv[1:])
"""


def test_a_signal_during_the_validation_leaves_no_copy(zelk, platform):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    zelk.add_program("kubectl", WAITING_KUBECTL)
    marker = s.root / "validating"
    with zelk.start("k8s", "update-kubeconfig", "research-k8s", env=s.env()) as run:
        run.wait_for_file(marker)
        copy = Path(marker.read_text())
        assert copy.parent.parent == zelk.tmpdir
        assert stat.S_IMODE(copy.parent.stat().st_mode) == 0o700
        assert stat.S_IMODE(copy.stat().st_mode) == 0o600
        assert copy.read_bytes() == s.kube.read_bytes()
        run.send_signal(signal.SIGTERM)
        result = run.finish()
    assert result.status == 143
    assert list(zelk.tmpdir.iterdir()) == []
