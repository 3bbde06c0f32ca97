"""`k8s update-kubeconfig` with what a hostile or unusual control node and
machine give it: kubeconfigs naming programs and local files, contexts
naming entries the file lacks, an alias bomb,
an endless stream, paths holding ':', two runs on one kubeconfig, a backup
name already taken, IPv6 hosts, a host holding a NUL and a merge without
users. The stand-in ssh serves the fixture; the real kubectl merges."""

from __future__ import annotations

import json
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

from kubeconfig_setup import (FETCH, HINT, LOCAL_OTHER, LOCAL_STALE, PROGRAM_WARNING, REFUSED, REMOTE, Setup, account,
                              assert_refused, entry, names, needs_kubectl, scenario)
from module_runs import REAL_KUBECTL

pytestmark = needs_kubectl

EXEC_USER = REMOTE.replace("""    client-certificate-data: Q0VSVA==
    client-key-data: S0VZ
""", """    exec:
      apiVersion: client.authentication.k8s.io/v1beta1
      command: /tmp/get-token
      args: ["--cluster", "a b", "\\e]0;title\\a"]
""")

# A program whose environment runs what its words do not show: bash reads
# BASH_ENV before its -c.
EXEC_ENV_USER = REMOTE.replace("""    client-certificate-data: Q0VSVA==
    client-key-data: S0VZ
""", """    exec:
      apiVersion: client.authentication.k8s.io/v1beta1
      command: /usr/bin/bash
      args: ["-c", "exit 0"]
      env: [{name: BASH_ENV, value: "$(touch M)"}]
""")

AUTH_PROVIDER_USER = REMOTE.replace("""    client-certificate-data: Q0VSVA==
    client-key-data: S0VZ
""", """    auth-provider:
      name: oidc
      config: {cmd-path: /tmp/x}
""")

@pytest.mark.parametrize("remote, program, kept", [
    (EXEC_USER, 'exec "/tmp/get-token" "--cluster" "a b" "\\x1b]0;title\\x07"', ("exec", "command", "/tmp/get-token")),
    (EXEC_ENV_USER, 'exec "/usr/bin/bash" "-c" "exit 0" with env "BASH_ENV"="$(touch M)"',
     ("exec", "command", "/usr/bin/bash")),
    (AUTH_PROVIDER_USER, 'auth-provider "oidc"', ("auth-provider", "name", "oidc")),
], ids=["exec", "exec with env", "auth-provider"])
def test_programs_named_by_the_cluster_are_kept_but_never_run(zelk, platform, remote, program, kept):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(remote)
    s.local(LOCAL_OTHER)

    result = s.run("research-k8s", "--no-backup")
    assert result.exception is None, result
    assert result.status == 0
    assert result.out == f"{FETCH}Updated kubeconfig at {s.kube}\n{HINT}"
    assert result.err == PROGRAM_WARNING.format(program)
    # Only the merge ran kubectl: no validation, which would run the program.
    assert [c["argv"] for c in s.calls("kubectl")] == [["config", "view", "--flatten"]]
    # Kept in the written file: the cluster may need it.
    section, key, value = kept
    assert entry(s.view(), "users", "quorvan:research-k8s")["user"][section][key] == value


@pytest.mark.parametrize("kind, field, text", [
    ("user", "tokenFile", "    tokenFile: /etc/hostname\n"),
    ("user", "client-certificate", "    client-certificate: /etc/hostname\n"),
    ("user", "client-key", "    client-key: ../../.ssh/id_ed25519\n"),
    ("cluster", "certificate-authority", None),
])
def test_fields_naming_local_files_are_refused_before_anything_is_written(zelk, platform, kind, field,
                                                                          text):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    if text is None:
        remote = REMOTE.replace("    certificate-authority-data: Q0EtREFUQQ==\n",
                                "    certificate-authority: /etc/hostname\n")
        name = "kubernetes"
    else:
        remote = REMOTE.replace("    client-key-data: S0VZ\n", "    client-key-data: S0VZ\n" + text)
        name = "kubernetes-admin"
    (s.root / "remote.yaml").write_text(remote)
    s.local(LOCAL_OTHER)

    result = s.run("research-k8s")
    assert_refused(s, result, (
        f"{REFUSED}{kind} \"{name}\" sets `{field}`, which names a file on this machine "
        "(kubectl would read that file and send it to the cluster). Nothing was written or backed up."))


@pytest.mark.parametrize("remote, kind, name", [
    (REMOTE[:REMOTE.index("users:")] + "users: []\n", "user", "kubernetes-admin"),
    (REMOTE[:REMOTE.index("users:")], "user", "kubernetes-admin"),
    (REMOTE.replace("- name: kubernetes-admin\n", "- name: someone-else\n"), "user", "kubernetes-admin"),
    (REMOTE.replace("  name: kubernetes\n", "  name: another\n"), "cluster", "kubernetes"),
    ("clusters: []\n" + REMOTE[REMOTE.index("contexts:"):], "cluster", "kubernetes"),
    # Read as kubectl reads it, a context without a user names the user "".
    (REMOTE.replace("    user: kubernetes-admin\n", ""), "user", ""),
], ids=["no users", "users left out", "another user", "another cluster", "no clusters", "a context without a user"])
def test_a_context_naming_what_the_file_lacks_is_refused_before_anything_is_written(zelk, platform, remote, kind,
                                                                                     name):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(remote)
    # Entries of the cluster's name that the context would otherwise use.
    s.local(LOCAL_STALE)

    result = s.run("research-k8s", "--yes")
    assert_refused(s, result, REFUSED + (
        f"context \"kubernetes-admin@kubernetes\" names the {kind} \"{name}\", "
        "which the file does not define (the context would use what your own kubeconfig holds instead). "
        "Nothing was written or backed up."), local=LOCAL_STALE)


# A text just past what a message shows of it (64 KiB of its escaped form),
# and how a message quotes it.
LONG_TEXT = "n" * (65536 + 10)
LONG_QUOTED = f'"{"n" * 65536}"... (10 more bytes)'


def test_a_long_fetched_text_is_quoted_as_an_excerpt(zelk, platform):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(REMOTE.replace("  name: kubernetes\n", f"  name: {LONG_TEXT}\n").replace(
        "    server: https://10.0.0.5:6443\n", "    server: https://10.0.0.5:6443\n    proxy-url: http://p:3128\n"))
    s.local(LOCAL_OTHER)

    result = s.run("research-k8s")
    assert_refused(s, result, REFUSED + (
        f"cluster {LONG_QUOTED} sets `proxy-url` (kubectl would send its requests, credentials included, through "
        "the proxy it names instead of straight to the cluster). Nothing was written or backed up."))

    # The warning about a program quotes its words the same way.
    (s.root / "remote.yaml").write_text(EXEC_USER.replace("command: /tmp/get-token", f"command: {LONG_TEXT}"))
    result = s.run("research-k8s", "--no-backup")
    assert result.exception is None, result
    assert result.err == PROGRAM_WARNING.format(f'exec {LONG_QUOTED} "--cluster" "a b" "\\x1b]0;title\\x07"')


# What the warning promises of a program's list of words: the words from the
# first, in order, as far as their first 64 KiB go, then the rest counted.
def assert_shown_then_counted(text: str, words: list[str], several: str) -> None:
    pos = shown = 0
    while shown < len(words) and text.startswith(words[shown], pos):
        pos += len(words[shown])
        shown += 1
    assert pos >= 65536, shown
    assert text[pos:] == f" ... ({len(words) - shown} more {several})"


# However many words it quotes, the warning stays bounded as a whole. Quoted
# whole, each list would take 6 MB (as many variables as the composer's
# node limit lets through).
WIDE = "\U000E0001" * 40
SHOWN_WIDE = '"' + "\\U000e0001" * 40 + '"'
MANY = 15_000


@pytest.mark.parametrize("field, yaml_word, shown_word, several", [
    ("args", lambda i: f'"{WIDE}"', lambda i: f" {SHOWN_WIDE}", "arguments"),
    ("env", lambda i: f'{{name: V{i}, value: "{WIDE}"}}', lambda i: f' "V{i}"={SHOWN_WIDE}', "variables"),
], ids=["arguments", "variables"])
def test_a_programs_many_words_are_shown_as_far_as_the_bound_and_counted(zelk, platform, field, yaml_word,
                                                                          shown_word, several):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    s.local(LOCAL_OTHER)
    words = ", ".join(yaml_word(i) for i in range(MANY))
    (s.root / "remote.yaml").write_text(EXEC_USER.replace(
        'args: ["--cluster", "a b", "\\e]0;title\\a"]', f"{field}: [{words}]"))
    result = s.run("research-k8s", "--no-backup", "--yes")
    assert result.exception is None, result
    head, tail = PROGRAM_WARNING.split("{}")
    assert result.err.startswith(head) and result.err.endswith(tail)
    program = result.err[len(head):-len(tail)]
    start = 'exec "/tmp/get-token"' + (" with env" if field == "env" else "")
    assert program.startswith(start)
    assert_shown_then_counted(program[len(start):], [shown_word(i) for i in range(MANY)], several)
    assert len(program) < 400 << 10


ENDLESS_SSH = f"""#!{sys.executable}
import sys
block = b"clusters: []\\n# " + b"x" * 65536 + b"\\n"
while True:
    sys.stdout.buffer.write(block)
"""


def alias_bomb() -> str:
    """About 0.3 MB of text that expands to 3 GB, in few enough nodes that only
    the size of the expansion can stop it."""
    text = "a0: &a0 " + "x" * 300_000 + "\n"
    for level in range(1, 5):
        text += f"a{level}: &a{level} [" + ", ".join([f"*a{level - 1}"] * 10) + "]\n"
    return text


@pytest.mark.parametrize("case", ["endless stream", "alias bomb"])
def test_oversized_answers_are_refused(zelk, platform, case):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    if case == "endless stream":
        zelk.add_program("ssh", ENDLESS_SSH)
        message = "Failed to fetch kubeconfig via SSH: the cluster sent more than 16 MiB"
    else:
        (s.root / "remote.yaml").write_text(alias_bomb())
        message = "Failed to parse remote kubeconfig as YAML"
    s.local(LOCAL_OTHER)

    result = s.run("research-k8s")
    assert_refused(s, result, message)


def nested_anchors(levels: int, scalar_bytes: int) -> str:
    """A long scalar inside `levels` nested anchored mappings, and no alias:
    nothing repeats it, so reading it must hold it once."""
    text = ""
    for level in range(levels):
        text += "  " * level + f"n{level}: &n{level}\n"
    return text + "  " * levels + "leaf: " + "x" * scalar_bytes + "\n"


def test_anchors_without_aliases_are_read_without_copies(zelk, platform):
    # 100 anchors around 8 MiB would be 800 MB if each anchor kept a copy;
    # the run has an address space of 512 MiB. The document then reaches the
    # credential check, which refuses it for its own reason.
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    remote = REMOTE.replace("    client-key-data: S0VZ\n", "    client-key-data: S0VZ\n    tokenFile: /etc/hostname\n")
    (s.root / "remote.yaml").write_text(nested_anchors(100, 8 << 20) + remote)
    s.local(LOCAL_OTHER)

    result = s.zelk.run("k8s", "update-kubeconfig", "research-k8s", env=s.env(),
                        prefix=["prlimit", f"--as={512 << 20}", "--"], timeout=120)
    assert_refused(s, result, (
        f"{REFUSED}user \"kubernetes-admin\" sets `tokenFile`, which names a file on this "
        "machine (kubectl would read that file and send it to the cluster). Nothing was written or backed up."))


def test_home_and_tmpdir_holding_colons(zelk, platform):
    """kubectl splits KUBECONFIG at ':'; the user's entries must survive."""
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    home = zelk.root / "ho:me"
    tmpdir = zelk.root / "t:mp"
    tmpdir.mkdir()
    (home / ".ssh").mkdir(parents=True)
    (home / ".ssh" / "laptop").write_text("private key\n")
    kube = home / ".kube" / "config"
    kube.parent.mkdir()
    # A relative certificate path beside the file still resolves.
    (kube.parent / "home-ca.crt").write_text("HOME-CA")
    kube.write_text(LOCAL_OTHER.replace("    insecure-skip-tls-verify: true\n",
                                        "    certificate-authority: home-ca.crt\n"))

    result = s.run("research-k8s", "--skip-validation", env={"HOME": str(home), "TMPDIR": str(tmpdir)})
    assert result.exception is None, result
    assert result.out.startswith(FETCH)
    assert f"Updated kubeconfig at {kube}\n" in result.out
    # --kubeconfig names one file and is not split.
    view = subprocess.run([REAL_KUBECTL, "config", "view", "--raw", "-o", "json", "--kubeconfig", str(kube)],
                          capture_output=True, check=True, env={"PATH": "/usr/bin"})
    written = json.loads(view.stdout)
    assert sorted(names(written, "clusters")) == ["home", "quorvan:research-k8s"]
    assert sorted(names(written, "users")) == ["home-user", "quorvan:research-k8s"]
    assert entry(written, "clusters", "home")["cluster"]["certificate-authority-data"] == "SE9NRS1DQQ=="
    assert list(tmpdir.iterdir()) == []
    assert not Path(str(kube) + ".lock").exists()


# The merge's kubectl reads the files at once, then waits until the test lets
# it answer: the window in which another writer used to be lost.
WAITING_KUBECTL = f"""#!{sys.executable}
import os, subprocess, sys, time
root = os.environ["STAND_IN_ROOT"]
if sys.argv[1:2] == ["version"]:
    print("Client Version: v1.30.0")
    sys.exit(0)
merged = subprocess.run(["{REAL_KUBECTL}"] + sys.argv[1:], capture_output=True)
name = os.path.join(root, "merging")
if not os.path.exists(name):
    open(name, "w").close()
    deadline = time.monotonic() + 120
    while not os.path.exists(os.path.join(root, "release")) and time.monotonic() < deadline:
        time.sleep(0.05)
sys.stdout.buffer.write(merged.stdout)
sys.stderr.buffer.write(merged.stderr)
sys.exit(merged.returncode)
"""


def test_concurrent_writers_lose_no_update(zelk, platform):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    zelk.add_program("kubectl", WAITING_KUBECTL)
    s.local(LOCAL_OTHER)
    lock = Path(str(s.kube) + ".lock")

    with zelk.start("k8s", "update-kubeconfig", "research-k8s", "--no-backup", "--skip-validation",
                    env=s.env()) as first:
        try:
            first.wait_for_file(s.root / "merging")
            assert lock.exists()

            # A second run, and kubectl itself, wait their turn instead of
            # writing a file that the first run is about to replace.
            second = s.run("new-k8s", "--no-backup", "--skip-validation")
            assert second.exception == ("RuntimeError", (
                f"The kubeconfig is locked: {lock} exists, so kubectl or another zelk is changing it. Try again "
                "when it is done, or remove the lock file if no such process is running.")), second
            edit = subprocess.run([REAL_KUBECTL, "config", "set-context", "extra", "--cluster=home"],
                                  capture_output=True, text=True, timeout=30,
                                  env={"KUBECONFIG": str(s.kube), "HOME": str(zelk.home), "PATH": "/usr/bin"})
            assert edit.returncode != 0 and "config.lock" in edit.stderr, edit
        finally:
            (s.root / "release").write_text("")
        result = first.finish()
    assert result.exception is None, result
    assert not lock.exists()

    # Now the second run goes through and both clusters stay.
    assert s.run("new-k8s", "--no-backup", "--skip-validation").exception is None
    assert sorted(names(s.view(), "clusters")) == ["home", "quorvan:new-k8s", "quorvan:research-k8s"]


def test_a_signal_while_locked_removes_the_lock(zelk, platform):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    zelk.add_program("kubectl", WAITING_KUBECTL)
    s.local(LOCAL_OTHER)
    with zelk.start("k8s", "update-kubeconfig", "research-k8s", "--no-backup", env=s.env()) as run:
        try:
            run.wait_for_file(s.root / "merging")
            run.send_signal(signal.SIGTERM)
            result = run.finish()
        finally:
            (s.root / "release").write_text("")
    assert result.status == 143
    assert sorted(p.name for p in s.kube.parent.iterdir()) == ["config"]
    assert list(zelk.tmpdir.iterdir()) == []


def test_a_taken_backup_name_is_never_replaced(zelk, platform):
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    s.local(LOCAL_OTHER)
    now = time.time()
    taken = {}
    for offset in range(0, 60):
        name = s.kube.parent / f"config.backup.{time.strftime('%Y%m%d_%H%M%S', time.localtime(now + offset))}"
        name.write_text(f"earlier {offset}")
        taken[name] = f"earlier {offset}"

    result = s.run("research-k8s", "--skip-validation")
    assert result.exception is None, result
    for name, text in taken.items():
        assert name.read_text() == text
    made = [p for p in s.backups() if p not in taken]
    assert len(made) == 1 and made[0].name.endswith(".1")
    assert f"Created backup: {made[0]}\n" in result.out
    assert made[0].read_text() == LOCAL_OTHER


def test_ipv6_hosts_and_servers(zelk, platform):
    platform.set_scenario(scenario(account(kube_host="2001:db8::7")))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(REMOTE.replace("https://10.0.0.5:6443", "https://[fd00::1]:6443"))

    result = s.run("research-k8s", "--skip-validation")
    assert result.exception is None, result
    assert result.out.startswith("Fetching kubeconfig from cluster 'research-k8s' (2001:db8::7)...\n")
    assert s.calls("ssh")[0][-3] == "ubuntu@2001:db8::7"
    assert entry(s.view(), "clusters", "quorvan:research-k8s")["cluster"]["server"] == "https://[2001:db8::7]:6443"


def test_a_host_holding_a_nul_fetches_nothing_and_says_why(zelk, platform):
    # ssh would see the destination cut at the NUL, and so another host.
    platform.set_scenario(scenario(account(kube_host="203.0.113.7\0-oProxyCommand=touch mark")))
    s = Setup(zelk, platform)
    s.local(LOCAL_OTHER)

    result = s.run("research-k8s", "--yes")
    assert_refused(s, result, "Refused to start ssh: its argument 7 holds a NUL byte and would reach the program cut "
                   "short there", out="Fetching kubeconfig from cluster 'research-k8s' "
                   "(203.0.113.7\\x00-oProxyCommand=touch mark)...\n")
    assert s.calls("ssh") == []


def test_a_merge_without_users(zelk, platform):
    """kubectl writes the empty list as null. (A context naming a user needs
    that user in the file, so the cluster's file has neither, and the context
    made current is the user's own, which names no user.)"""
    platform.set_scenario(scenario(account()))
    s = Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(REMOTE[:REMOTE.index("contexts:")])
    s.local("apiVersion: v1\nkind: Config\ncontexts:\n"
            "- name: quorvan:research-k8s\n  context: {cluster: quorvan:research-k8s}\n")

    result = s.run("research-k8s", "--skip-validation")
    assert result.exception is None, result
    view = s.view()
    assert names(view, "clusters") == ["quorvan:research-k8s"]
    assert names(view, "contexts") == ["quorvan:research-k8s"]
    assert names(view, "users") == []
