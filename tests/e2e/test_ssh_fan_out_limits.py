"""A command on every node when the nodes write far more than is kept in
memory, and when few file descriptors are left: everything each node wrote
arrives, in node order, the nodes run under the soft descriptor limit raised
to the hard one, and the caller's limit is as it was afterwards."""

from __future__ import annotations

import json

import pytest

import demo_data
from platform_env import platform_env
from ssh_scenarios import gpu_bid, node, scenario

# What one node's stream keeps in memory before the rest goes to a file.
IN_MEMORY = 1 << 20

# Writes out-HOST.bin and err-HOST.bin beside itself to its stdout and stderr,
# alternating pieces so both pipes fill at once; then records which deleted
# files in $TMPDIR its parent holds open (where the output went), and exits
# with the status in status-HOST, if there is one.
COPYING_SSH = r"""#!/usr/bin/python3
import json, os, sys
here = os.path.dirname(os.path.abspath(__file__))
host = sys.argv[1].split("@", 1)[1]
def read(kind):
    try:
        with open(os.path.join(here, f"{kind}-{host}.bin"), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""
out, err = read("out"), read("err")
piece = 100_000
def write(fd, data):
    while data:
        data = data[os.write(fd, data):]
for start in range(0, max(len(out), len(err)), piece):
    write(1, out[start:start + piece])
    write(2, err[start:start + piece])
fd_dir = f"/proc/{os.getppid()}/fd"
held = []
for name in os.listdir(fd_dir):
    try:
        held.append(os.readlink(os.path.join(fd_dir, name)))
    except OSError:
        pass
tmpdir = os.environ.get("TMPDIR", "/tmp").rstrip("/") + "/"
spilled = [t for t in held if t.startswith(tmpdir) and t.endswith(" (deleted)")]
with open(os.path.join(here, f"spill-{host}.json"), "w") as f:
    json.dump(spilled, f)
try:
    with open(os.path.join(here, f"status-{host}")) as f:
        sys.exit(int(f.read()))
except FileNotFoundError:
    pass
"""


def numbered_lines(tag: str, size: int) -> bytes:
    """About `size` bytes of numbered lines with CRLF and LF ends, multi-byte
    characters and a few ill-formed bytes, so that pieces of any size cut
    through lines and through characters."""
    out = bytearray()
    i = 0
    while len(out) < size:
        end = b"\r\n" if i % 3 else b"\n"
        bad = b"\xe2\x82" if i % 97 == 0 else b""
        out += f"{tag} {i:07} é€𝄞 ".encode() + bad + b"x" * (i % 61) + end
        i += 1
    return bytes(out)


def printed(node_index: int, data: bytes) -> str:
    """The lines a node's bytes print as."""
    text = data.decode("utf-8", "replace")
    lines = []
    start = 0
    while start < len(text):
        end = text.find("\n", start)
        if end < 0:
            lines.append(text[start:])
            break
        line = text[start:end]
        lines.append(line[:-1] if line.endswith("\r") else line)
        start = end + 1
    return "".join(f"[node-{node_index}] {line}\n" for line in lines)


def nodes_scenario(platform, count: int):
    now = demo_data.utc_now()
    nodes = [node(now, f"inst_{i:03}", f"n-{i:03}") for i in range(count)]
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))


def test_output_far_past_memory_arrives_whole_and_in_node_order(zelk, platform):
    nodes_scenario(platform, 3)
    zelk.add_program("ssh", COPYING_SSH)
    written = {
        # One line of 2 MiB without an end, after many short ones.
        "n-000": (numbered_lines("zero", 3 * IN_MEMORY) + b"L" * (2 * IN_MEMORY) + "é".encode(),
                  numbered_lines("zero-err", IN_MEMORY + IN_MEMORY // 2)),
        "n-001": (numbered_lines("one", 5 * IN_MEMORY), b"warning\n"),
        "n-002": (b"tiny\n", b""),
    }
    for host, (out, err) in written.items():
        (zelk.bin / f"out-{host}.example.bin").write_bytes(out)
        (zelk.bin / f"err-{host}.example.bin").write_bytes(err)
    result = zelk.run("ssh", "gpu-run", "--no-wait", "--", "cat", "big", env=platform_env(platform))
    assert result.returned and result.status == 0, (result.status, result.exception, result.stderr[-500:])
    header = "Running command on 3 node(s) in parallel: cat big\n"
    assert header in result.out, result.out[:2000]
    body = result.out.split(header, 1)[1]
    assert body == "".join(printed(i, written[f"n-{i:03}"][0]) for i in range(3))
    assert result.err == "".join(printed(i, written[f"n-{i:03}"][1]) for i in range(3))
    # The nodes that wrote more than memory keeps saw their output go to a
    # file in TMPDIR that no other process can open.
    for host in ("n-000", "n-001"):
        assert json.loads((zelk.bin / f"spill-{host}.example.json").read_text()), host


@pytest.mark.parametrize("directory,shown,status,error", [
    pytest.param("no-such-dir", "no-such-dir", 0, "Output cut short on 1 of 2 node(s): node-0",
                 id="the command succeeded"),
    # The directory comes from TMPDIR: it reaches the terminal escaped.
    pytest.param("no\x1b[31m-such\ndir\u202e", "no\\x1b[31m-such\\x0adir\\u202e", 0,
                 "Output cut short on 1 of 2 node(s): node-0", id="controls in the directory"),
    pytest.param("no-such-dir", "no-such-dir", 2,
                 "Command failed on 1 of 2 node(s); output cut short on 1 of 2 node(s): node-0",
                 id="the command failed too"),
])
def test_output_that_cannot_be_kept_fails_that_node_clearly(zelk, platform, directory, shown, status, error):
    nodes_scenario(platform, 2)
    zelk.add_program("ssh", COPYING_SSH)
    big = numbered_lines("zero", 3 * IN_MEMORY)
    (zelk.bin / "out-n-000.example.bin").write_bytes(big)
    (zelk.bin / "status-n-000.example").write_text(str(status))
    (zelk.bin / "out-n-001.example.bin").write_bytes(b"fine\n")
    missing = zelk.root / directory
    result = zelk.run("ssh", "gpu-run", "--no-wait", "--", "cat", "big",
                      env=platform_env(platform, TMPDIR=str(missing)))
    # A node whose command succeeded is not reported as failed, but the run
    # does not pass as whole either.
    assert result.exception == ("RuntimeError", error), result.exception
    # What was kept is shown; the node says where its output stopped and why.
    header = "Running command on 2 node(s) in parallel: cat big\n"
    assert result.out.split(header, 1)[1] == printed(0, big[:IN_MEMORY]) + printed(1, b"fine\n")
    assert result.err == (f"[node-0] Standard output cut short after {IN_MEMORY} bytes: cannot write to a "
                          f"temporary file in {zelk.root}/{shown}: No such file or directory\n")


# Prints its target, and notes the soft open-file limit of the run's process
# (its parent) while the fan-out runs.
ECHO_SSH = """#!/bin/sh
awk '/^Max open files/ { print $4 }' /proc/$PPID/limits >> "$(dirname "$0")/open-file-limits"
echo "on $1"
"""

LIMITED_RUN = r"""
import json, resource, sys
import _zelk
resource.setrlimit(resource.RLIMIT_NOFILE, (SOFT, HARD))
try:
    outcome = {"status": _zelk.run(ARGV)}
except BaseException as exc:
    outcome = {"exception": [type(exc).__name__, str(exc)]}
outcome["limit"] = list(resource.getrlimit(resource.RLIMIT_NOFILE))
with open(RESULT, "w") as f:
    json.dump(outcome, f)
"""


@pytest.mark.parametrize("soft,hard", [
    pytest.param(48, 48, id="hard limit too low to raise"),
    pytest.param(48, 1024, id="soft limit raised for the run"),
])
def test_every_node_runs_within_the_descriptor_limit(zelk, platform, soft, hard):
    count = 100
    nodes_scenario(platform, count)
    zelk.add_program("ssh", ECHO_SSH)
    result_path = zelk.root / "limited.json"
    argv = ["zelk", "ssh", "gpu-run", "--no-wait", "--", "true"]
    code = (LIMITED_RUN.replace("SOFT", str(soft)).replace("HARD", str(hard))
            .replace("ARGV", repr(argv)).replace("RESULT", repr(str(result_path))))
    process = zelk.python(code, env=platform_env(platform))
    outcome = json.loads(result_path.read_text())
    assert outcome.get("status") == 0, (outcome, process.stderr[-2000:])
    out = process.stdout.decode()
    assert out.endswith("".join(f"[node-{i}] on ubuntu@n-{i:03}.example\n" for i in range(count))), out[-2000:]
    assert process.stderr == b""
    # Every node ran while the soft limit stood at the hard limit, so the
    # fan-out had every descriptor the process may have.
    noted = (zelk.bin / "open-file-limits").read_text().split()
    assert noted == [str(hard)] * count, noted
    # The caller's process gets its own limit back.
    assert outcome["limit"] == [soft, hard]
