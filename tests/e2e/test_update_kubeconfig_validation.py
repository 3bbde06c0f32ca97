"""What the validation of `k8s update-kubeconfig` runs and reads. kubectl
takes the context, its user and that user's credential program from the
written file, wherever they came from: a program there is named and never
run by zelk, also when an earlier run or the user put it there. And kubectl
is handed the written file alone. The stand-in ssh serves the fixture; the
real kubectl merges."""

from __future__ import annotations

import pytest

from kubeconfig_setup import (FETCH, HINT, LOCAL_STALE, PROBING_KUBECTL, PROGRAM_WARNING, REMOTE, Setup, account,
                              entry, marking_login_helper, needs_kubectl, scenario)
from module_runs import REAL_KUBECTL

pytestmark = needs_kubectl

CONTEXT = "quorvan:research-k8s"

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
    "instead). Nothing was written.")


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


@pytest.mark.parametrize("kubectl", KUBECTLS)
@pytest.mark.parametrize("second", ["context without its user", "cluster alone"])
def test_a_program_an_earlier_run_wrote_is_not_run_by_the_next(zelk, platform, kubectl, second):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    use_kubectl(s, kubectl)
    marks = s.root / "login-runs"
    zelk.add_program("cluster-login", marking_login_helper(marks))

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
    marks = s.root / "login-runs"
    zelk.add_program("get-token", marking_login_helper(marks))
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
    if ":" in str(written):
        # kubectl would split the path: it gets a link to the file's folder
        # in a private folder, gone once it is done.
        name = validation["KUBECONFIG"]
        assert ":" not in name and name.startswith(f"{zelk.tmpdir}/") and name.endswith("/written/config"), name
        assert list(zelk.tmpdir.iterdir()) == []
    else:
        assert validation["KUBECONFIG"] == str(written)
