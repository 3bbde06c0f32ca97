"""Command lines printed to be pasted (`--show` of `ssh`, `instance ssh` and
`k8s ssh`) read back by /bin/sh, and by an interactive bash, zsh and fish, as
exactly the arguments zelk would hand to ssh, however hostile the
destination from the platform or the words typed; and every command zelk
suggests reads back as exactly its words, whatever name or path it holds,
and the program it names takes that name or path for what it is."""

from __future__ import annotations

import os
import re
import shlex
import stat
import subprocess
import tempfile
from collections.abc import Callable
from pathlib import Path

import pytest

import create_scenarios as create
import demo_data
import kubeconfig_setup as kube
from cluster_scenarios import scenario as cluster_scenario, ssh_account
from platform_env import platform_env
from ssh_scenarios import Ssh, gpu_bid, node, scenario

HOSTILE_HOST = "h;touch pwned-host $(id) `id`"
# Control characters are left out: how they show is the terminal's concern.
HOSTILE_WORDS = ["echo", "it's", "$HOME", "a b", "~/x", "*", "", "a|b>c", "; touch pwned-word", "plain-word",
                 "x\\' ; touch pwned-fish ; echo \\", "a\\\\b", "%self"]

# How long a shell or a pasted command may take before the test gives up: a
# bound that only stops a hung run, never a time the test counts on, so that
# a busy machine cannot fail it.
HANG_GUARD = 60

# The login shells a line is pasted into, interactive as at a prompt (history
# expansion is on only there), with the options that widen what they expand:
# zsh's "=ls" is a command's path even without them; fish has no such
# options, and reads a backslash as an escape even inside single quotes.
INTERACTIVE_SHELLS = [
    (["bash", "--norc", "--noprofile", "-i"], "unset HISTFILE; shopt -s extglob"),
    (["zsh", "-f", "-i"], "setopt extended_glob ksh_glob magic_equal_subst rc_quotes"),
    (["fish", "--no-config", "-i"], ""),
]


def typed_into(shell: list[str], options: str, arguments: str, cwd=None) -> list[str]:
    """The words `shell` makes of `arguments` typed at its prompt, one per NUL."""
    with tempfile.TemporaryDirectory() as folder:
        words = Path(folder) / "words"
        # The line before gives history expansion an event to find, as a
        # user's history always has.
        typed = f"{options}\n: an earlier line\nprintf '%s\\0' {arguments} > {shlex.quote(str(words))}\n"
        # A session of its own: an interactive shell takes over the
        # controlling terminal, when there is one.
        done = subprocess.run(shell, input=typed.encode(), capture_output=True, timeout=HANG_GUARD, cwd=cwd,
                              env={**os.environ, "HOME": folder}, start_new_session=True)
        assert words.exists(), (shell[0], arguments, done)
        return words.read_bytes().decode().split("\0")[:-1]


def read_back(arguments: str, cwd=None) -> list[str]:
    """The words /bin/sh makes of `arguments`, one per NUL; an interactive
    bash, zsh and fish must make the same."""
    done = subprocess.run(["/bin/sh", "-c", "printf '%s\\0' " + arguments], capture_output=True, timeout=HANG_GUARD,
                          cwd=cwd)
    assert done.returncode == 0, done
    words = done.stdout.decode().split("\0")[:-1]
    for shell, options in INTERACTIVE_SHELLS:
        assert typed_into(shell, options, arguments, cwd) == words, (shell[0], arguments)
    return words


def shown_lines(out: str, prefix: str) -> list[str]:
    """The arguments after `prefix` of each printed line that starts with it."""
    return [line[len(prefix):] for line in out.split("\n") if line.startswith(prefix)]


@pytest.mark.parametrize("args,prefixes", [
    pytest.param([], ["ssh "], id="login on the only node"),
    pytest.param(["--node", "0", "--", *HOSTILE_WORDS], ["[node-0] ssh "], id="command on one node"),
    pytest.param(["--", *HOSTILE_WORDS], ["[node-0] ssh "], id="command on every node"),
])
def test_ssh_show_lines_read_back_word_for_word(zelk, platform, args, prefixes):
    now = demo_data.utc_now()
    only = [node(now, "inst_a", "solo", destination=HOSTILE_HOST)]
    platform.set_scenario(scenario([gpu_bid(now, instances=only)], [only]))
    for command in (["ssh"], ["instance", "ssh"]):
        result = zelk.run(*command, "gpu-run", "--show", *args, env=platform_env(platform))
        assert result.returned and result.status == 0, result
        words = args[args.index("--") + 1:] if "--" in args else []
        (line,) = shown_lines(result.out, prefixes[0])
        assert read_back(line) == ["ubuntu@" + HOSTILE_HOST, *words]
        assert not list(zelk.root.glob("pwned*"))


def test_login_lines_of_several_nodes_read_back_word_for_word(zelk, platform):
    """A bid of several nodes prints its login line with the node's index
    in front; what follows must still read back as the one destination.
    Read with shlex, which runs nothing even when the quoting is lost."""
    # Each node its own destination, so a line read back shows which node it logs in to.
    hosts = [HOSTILE_HOST, "it's $HOME", "a b*"]
    now = demo_data.utc_now()
    nodes = [node(now, f"inst_{i}", f"gpu-run-{i}", destination=host) for i, host in enumerate(hosts)]
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))
    for command in (["ssh"], ["instance", "ssh"]):
        for index, host in enumerate(hosts):
            choice = ["--node", str(index)] if index else []  # a login goes to node 0 unless told
            result = zelk.run(*command, "gpu-run", "--show", *choice, env=platform_env(platform))
            assert result.returned and result.status == 0, result
            (line,) = shown_lines(result.out, f"[node-{index}] ssh ")
            assert shlex.split(line) == ["ubuntu@" + host], line


def test_plain_show_lines_print_unchanged(zelk, platform):
    now = demo_data.utc_now()
    only = [node(now, "inst_a", "solo", destination="10.0.0.7")]
    platform.set_scenario(scenario([gpu_bid(now, instances=only)], [only]))
    result = zelk.run("ssh", "gpu-run", "--show", "--", "nvidia-smi", "-L", "--format=csv", env=platform_env(platform))
    assert result.out.endswith("\n[node-0] ssh ubuntu@10.0.0.7 nvidia-smi -L --format=csv\n"), result


def test_k8s_ssh_show_line_reads_back_word_for_word(zelk, platform):
    data = ssh_account()
    data["clusters"]["proj_research"][0].update(kube_host=HOSTILE_HOST)
    platform.set_scenario(cluster_scenario(data))
    identity = "~/keys/it's $X"
    result = zelk.run("k8s", "ssh", "--show", "-i", identity, "research-k8s", *HOSTILE_WORDS,
                      env=platform_env(platform))
    assert result.exception is None, result
    (line,) = shown_lines(result.out, "ssh ")
    assert read_back(line) == ["-i", identity, "ubuntu@" + HOSTILE_HOST, *HOSTILE_WORDS]


# Each read as the words of every command zelk suggests: by the shells
# ("!!" is history, "=ls" and "a==ls" zsh's command paths, a backslash
# fish's escape even inside single quotes, "%self" fish's process id), and
# by the program ("--help" and "-itouch" are options unless "--" comes first).
HOSTILE_NAMES = ["x $(echo pwned)", "it's", "a;b|c", "--help", "-itouch", "=ls", "a==ls", "!!",
                 "x\\' ; touch pwned ; echo \\", "a\\\\b", "%self"]

# What a run that prints suggestions printed, given a hostile name, and for
# each suggestion the pattern that finds its command there, the words the
# command must be and, where the program's reading can be shown, a check
# that runs those words and sees the program take the name for what it is.
Suggestion = tuple[str, list[str], Callable[[list[str]], None] | None]
Suggested = tuple[str, list[Suggestion]]


def operands(*words: str) -> list[str]:
    """A suggested command's operands, after "--" when one would read as an option."""
    return ["--", *words] if any(word.startswith("-") for word in words) else list(words)


def serve_the_bid(zelk, platform, name) -> Ssh:
    """The one bid of that name, with one node, and a stand-in ssh."""
    now = demo_data.utc_now()
    only = [node(now, "inst_a", "solo", destination="named.example")]
    platform.set_scenario(scenario([gpu_bid(now, instances=only, name=name)], [only], name=name))
    return Ssh(zelk)


def shows_the_bid(zelk, platform, name):
    def check(words):
        serve_the_bid(zelk, platform, name)
        result = zelk.run(*words[1:], env=platform_env(platform))
        block = f"\nBid: {name}\n{'=' * 40}\nFID:            bid_g1\n"
        assert result.status == 0 and block in result.out, (words, result)
    return check


def logs_in_to_the_bid(zelk, platform, name):
    def check(words):
        ssh = serve_the_bid(zelk, platform, name)
        result = zelk.run(*words[1:], env=platform_env(platform))
        # The stand-in ssh that zelk became exits 7.
        assert result.status == 7 and ssh.argvs()[-1] == ["ubuntu@named.example"], (words, result)
    return check


def after_an_update(zelk, platform, name) -> Suggested:
    """The cluster's kubeconfig names a program, so zelk asks the user to
    validate it, and then to use the context."""
    data = kube.account()
    data["clusters"]["proj_research"][0]["name"] = name
    platform.set_scenario(kube.scenario(data))
    s = kube.Setup(zelk, platform)
    (s.root / "remote.yaml").write_text(kube.REMOTE.replace("""    client-certificate-data: Q0VSVA==
    client-key-data: S0VZ
""", """    exec: {apiVersion: client.authentication.k8s.io/v1beta1, command: get-token}
"""))
    result = s.run("clust_r1", "--no-backup")
    assert result.exception is None, result
    return result.out + result.err, [
        (r"then run `(.*)` yourself\.\n", ["kubectl", "version", "--context", "quorvan:" + name], None),
        (r"\n  (kubectl config use-context .*)\n", ["kubectl", "config", "use-context", "quorvan:" + name], None),
    ]


def after_create(zelk, platform, name, *flags) -> str:
    named = create.created_bid(name=name, status="Allocated")
    platform.set_scenario(create.scenario(created={"status": 201, "json": named}, polls=[demo_data.ok(named)]))
    create.write_key_files(zelk, {"id_ed25519.pub": create.ADA_FILE})
    result = zelk.run(*create.BASE, *create.H100, *flags, env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    return result.out


def after_a_create(zelk, platform, name) -> Suggested:
    return after_create(zelk, platform, name), [
        (r"Use '(.*)' to check status\.\n", ["zelk", "instance", "info", *operands(name)],
         shows_the_bid(zelk, platform, name)),
        (r"Use '(.*)' to connect once running\.\n", ["zelk", "ssh", *operands(name)],
         logs_in_to_the_bid(zelk, platform, name)),
    ]


def after_the_wait(zelk, platform, name) -> Suggested:
    return after_create(zelk, platform, name, "--wait"), [
        (r"Use '(.*)' to connect\.\n", ["zelk", "ssh", *operands(name)], logs_in_to_the_bid(zelk, platform, name)),
    ]


def ssh_show(zelk, platform, name) -> Suggested:
    """Two nodes whose destination is the hostile name: the login line of
    the first, and a command of that name on each."""
    now = demo_data.utc_now()
    nodes = [node(now, f"inst_{i}", f"gpu-run-{i}", destination=name) for i in range(2)]
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))
    login = zelk.run("ssh", "gpu-run", "--show", env=platform_env(platform))
    command = zelk.run("instance", "ssh", "gpu-run", "--show", "--", "echo", name, env=platform_env(platform))
    assert (login.status, command.status) == (0, 0), (login, command)
    return "login:\n" + login.out + "command:\n" + command.out, [
        (r"login:\n(?:.*\n)*\[node-0\] (ssh .*)\ncommand:", ["ssh", "ubuntu@" + name], None),
        (r"(?m)^\[node-1\] (ssh .*)$", ["ssh", "ubuntu@" + name, "echo", name], None),
    ]


def k8s_ssh_show(zelk, platform, name) -> Suggested:
    data = ssh_account()
    data["clusters"]["proj_research"][0].update(kube_host=name)
    platform.set_scenario(cluster_scenario(data))
    # Given so that zelk takes both for what they are, whatever they start with.
    result = zelk.run("k8s", "ssh", "--show", f"--identity={name}", "research-k8s", "--", name,
                      env=platform_env(platform))
    assert result.exception is None, result
    return result.out, [(r"(?m)^(ssh .*)$", ["ssh", "-i", name, "ubuntu@" + name, name], None)]


def makes_the_folder(cwd: Path, folder: Path):
    def check(words):
        subprocess.run(words, cwd=cwd, check=True, timeout=HANG_GUARD)
        assert folder.is_dir() and stat.S_IMODE(folder.stat().st_mode) == 0o700, words
    return check


def closes_the_folder(folder: Path, closed):
    def check(words):
        folder.chmod(0o777)
        subprocess.run(words, check=True, timeout=HANG_GUARD)
        assert closed(folder.stat().st_mode), (words, oct(folder.stat().st_mode))
    return check


def folder_refusal(zelk, platform, name) -> Suggested:
    """A missing temporary folder, named relative to the working folder, is
    to be made, and a kubeconfig's folder open to others closed, both named
    by the hostile name."""
    platform.set_scenario(kube.scenario(kube.account()))
    s = kube.Setup(zelk, platform)
    kube_folder = s.root / ("kube " + name)
    kube_folder.mkdir()
    kube_folder.chmod(0o777)
    # The run's working folder is s.root.
    result = s.run("research-k8s", env={"TMPDIR": name, "KUBECONFIG": str(kube_folder / "config")})
    assert result.exception is not None, result
    return result.exception[1], [
        (r"would pass after (mkdir .*)\. The kubeconfig", ["mkdir", "-m", "700", *operands(name)],
         makes_the_folder(s.root, s.root / name)),
        (r"would pass after (chmod go-w .*) \(or", ["chmod", *operands("go-w", str(kube_folder))],
         closes_the_folder(kube_folder, lambda mode: mode & 0o022 == 0)),
        (r"\(or (chmod \+t .*), to keep it shared\)", ["chmod", *operands("+t", str(kube_folder))],
         closes_the_folder(kube_folder, lambda mode: mode & stat.S_ISVTX)),
    ]


@pytest.mark.parametrize("name", HOSTILE_NAMES)
@pytest.mark.parametrize("suggesting", [
    pytest.param(after_an_update, id="validation and use-context after an update", marks=kube.needs_kubectl),
    pytest.param(after_a_create, id="info and ssh after a create"),
    pytest.param(after_the_wait, id="ssh after the wait"),
    pytest.param(ssh_show, id="ssh --show"),
    pytest.param(k8s_ssh_show, id="k8s ssh --show"),
    pytest.param(folder_refusal, id="mkdir and chmod of the folder refusal"),
])
def test_every_suggested_command_reads_back_as_its_words(zelk, platform, suggesting, name):
    printed, suggestions = suggesting(zelk, platform, name)
    for pattern, words, check in suggestions:
        found = re.findall(pattern, printed)
        assert len(found) == 1, (pattern, printed)
        pasted = read_back(found[0], zelk.root)
        assert pasted == words, found[0]
        if check:
            check(pasted)
