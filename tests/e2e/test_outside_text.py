"""Names and messages from the platform or a remote program cannot drive the
terminal: their control characters reach the screen as visible escapes, in
tables, info blocks, pickers and errors, while zelk's own colours stay and
the tables stay aligned on what is shown."""

from __future__ import annotations

import json
import re

import pytest

import demo_data
import kubeconfig_setup as kube
import ssh_scenarios
from platform_env import platform_env
from terminal import ENTER, Terminal

# A window title (OSC), a screen clear (CSI), a carriage return that would
# overwrite the line, DEL, the one-character CSI of C1, and a right-to-left
# override and an isolate that would reorder the rest of the line.
HOSTILE = "x\x1b]0;owned\x07\x1b[2J\rY\x7fZ\u009b1m\u202eab\u2066c\u2069"
SHOWN = r"x\x1b]0;owned\x07\x1b[2J\x0dY\x7fZ\u009b1m\u202eab\u2066c\u2069"

OWN_SGR = re.compile(r"\x1b\[[0-9;]*m")
CONTROLS = re.compile("[\x00-\x09\x0b-\x1f\x7f-\x9f\u202a-\u202e\u2066-\u2069]")


def assert_shown_safely(text: str, shown: str = SHOWN) -> None:
    """`shown` is there, and nothing but zelk's own colours and line breaks
    is a control character."""
    assert shown in text, text
    assert not CONTROLS.findall(OWN_SGR.sub("", text)), text


def assert_tables_aligned(text: str) -> None:
    lines = [OWN_SGR.sub("", line) for line in text.splitlines() if line and line[0] in "╭│├╰"]
    assert lines and len({len(line) for line in lines}) == 1, "\n".join(lines)


def hostile_bid(data: dict) -> None:
    bid = data["bids"][0]
    bid.update(name=HOSTILE, region=HOSTILE, created_by=HOSTILE, instance_type=HOSTILE)


def hostile_type(data: dict) -> None:
    data["types"][0].update(name=HOSTILE, gpu_type=HOSTILE)
    data["availability"][0].update(region=HOSTILE, last_instance_price=HOSTILE)


def hostile_cluster(data: dict) -> None:
    data["clusters"]["proj_research"][0].update(name=HOSTILE, region=HOSTILE)
    data["projects"][0]["name"] = HOSTILE


def hostile_info(data: dict) -> None:
    """llama-finetune, found by its name, with hostile fields and a hostile
    instance name and address."""
    bid = next(b for b in data["bids"] if b["name"] == "llama-finetune")
    bid.update(region=HOSTILE, created_by=HOSTILE, project="proj_training")
    first = data["instances"]["proj_training"][0]
    first.update(name=HOSTILE, ssh_destination=HOSTILE, private_ip=HOSTILE)


TABLES = [
    pytest.param(["instance", "list"], hostile_bid, id="bid table"),
    pytest.param(["instance", "list-types", "--verbose"], hostile_type, id="instance type table"),
    pytest.param(["instance", "list-types"], hostile_type, id="short instance type table"),
    pytest.param(["k8s", "list"], hostile_cluster, id="cluster table"),
    pytest.param(["instance", "info", "llama-finetune"], hostile_info, id="bid block and instance table"),
]


@pytest.mark.parametrize("args, make_hostile", TABLES)
def test_tables_and_blocks(zelk, platform, args, make_hostile):
    data = demo_data.account()
    make_hostile(data)
    s = demo_data.scenario_from(data)
    llama = [b for b in data["bids"] if b["name"] == "llama-finetune"]
    s["routes"].insert(0, {"method": "GET", "path": "/v2/spot/bids", "query": "name=llama-finetune",
                           "responses": [demo_data.ok({"data": llama, "next_cursor": None})]})
    platform.set_scenario(s)
    result = zelk.run(*args, env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    assert_shown_safely(result.out)
    assert_tables_aligned(result.out)


def test_json_keeps_the_platform_text(zelk, platform):
    data = demo_data.account()
    hostile_bid(data)
    platform.set_scenario(demo_data.scenario_from(data))
    result = zelk.run("instance", "list", "--json", env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    # Escapes that a terminal shows as text, for the C0 controls and for
    # those that JSON would allow raw; the document reads back the same.
    for escaped in ("\\u001b]0;owned\\u0007", "Y\\u007fZ\\u009b1m", "\\u202eab\\u2066c\\u2069"):
        assert escaped in result.out, result.out
    assert not CONTROLS.findall(result.out), result.out
    document = json.loads(result.out.split("\n", 1)[1])  # after "Fetching bids..."
    assert document["bids"][0]["name"] == HOSTILE


def test_picker_items_and_the_chosen_line(zelk, platform):
    data = demo_data.account()
    data["bids"] = [data["bids"][0]]
    data["bids"][0].update(name=HOSTILE, region=HOSTILE)
    platform.set_scenario(demo_data.scenario_from(data))
    with Terminal(zelk, ["instance", "info"], platform_env(platform)) as term:
        at = term.expect("> " + SHOWN)
        term.send(ENTER)
        term.expect("Bid: " + SHOWN, at)
        status, outcome = term.finish()
    assert outcome == {"status": 0}, term.output
    # Less the picker's own drawing: cursor up, erase below, cursor shown
    # and hidden, carriage returns.
    assert_shown_safely(re.sub(r"\x1b\[(\d*A|J|K|\?25[lh])|\r", "", term.output))


def test_error_naming_a_platform_bid(zelk, platform):
    now = demo_data.utc_now()
    nodes = ssh_scenarios.three_nodes(now)
    for n in nodes:
        n["status"] = "STATUS_STARTING"
    bid = ssh_scenarios.gpu_bid(now, "Terminated", nodes)
    bid["name"] = HOSTILE
    platform.set_scenario(ssh_scenarios.scenario([bid], [nodes]))
    ssh_scenarios.Ssh(zelk)
    result = zelk.run("ssh", "gpu-run", env=platform_env(platform))
    assert result.exception == ("RuntimeError", f"Bid '{SHOWN}' is terminated - no instances available"), result
    assert_shown_safely(result.out, f"Found bid '{SHOWN}'")


def test_error_output_of_a_remote_program_keeps_its_lines(zelk, platform):
    platform.set_scenario(kube.scenario(kube.account()))
    s = kube.Setup(zelk, platform)
    (s.root / "ssh-failure").write_text("bad\x1b]52;c;ZWNobw==\x07 host\r\nsecond line\n", newline="")
    result = s.run("research-k8s")
    assert result.exception == (
        "RuntimeError", "Failed to fetch kubeconfig via SSH: bad\\x1b]52;c;ZWNobw==\\x07 host\nsecond line\n"), result


@pytest.mark.parametrize("args", [["--show"], ["--show", "--node", "1", "--", "ls"], ["--show", "--", "ls"]],
                         ids=["login", "one node", "every node"])
def test_show_lines_of_a_platform_destination(zelk, platform, args):
    now = demo_data.utc_now()
    nodes = ssh_scenarios.three_nodes(now)
    for n in nodes:
        n["ssh_destination"] = HOSTILE
    platform.set_scenario(ssh_scenarios.scenario([ssh_scenarios.gpu_bid(now, instances=nodes)], [nodes]))
    ssh = ssh_scenarios.Ssh(zelk)
    result = zelk.run("ssh", "gpu-run", *args, env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    assert_shown_safely(result.out)
    assert ssh.calls() == []
