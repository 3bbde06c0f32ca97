"""Names and messages from the platform or a remote program cannot drive the
terminal nor hide in it: their control characters, and the characters that
draw nothing, reach the screen as visible escapes, in tables, info blocks,
pickers and errors, while zelk's own colours stay and the tables stay
aligned on what is shown."""

from __future__ import annotations

import json
import re
import shlex
import unicodedata

import pytest

import cluster_scenarios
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

# A name that looks like "admin": a zero-width space, a left-to-right mark,
# a byte order mark, two tag characters, the line and paragraph separators
# and a Hangul filler, none of which draws anything; the no-break space
# takes a column and stays.
INVISIBLE = "ad\u200bmin\u200e\ufeff\U000e0001\U000e0041\u2028b\u2029\u3164\u00a0c"
INVISIBLE_SHOWN = r"ad\u200bmin\u200e\ufeff\udb40\udc01\udb40\udc41\u2028b\u2029\u3164" + "\u00a0c"

# "prod" followed by what many terminals draw as nothing or as a blank:
# noncharacters (the last of the BMP, the first of their block, one of
# plane 1), unassigned code points, the blank braille pattern and
# private-use characters.
BLANK = "prod\uffff\ufdd0\U0001fffe\u0378\U0001fb93\u2800\ue000\U0010fffd"
BLANK_SHOWN = r"prod\uffff\ufdd0\ud83f\udffe\u0378\ud83e\udf93\u2800\ue000\udbff\udffd"

TEXTS = [pytest.param(HOSTILE, SHOWN, id="controls"),
         pytest.param(INVISIBLE, INVISIBLE_SHOWN, id="characters that draw nothing"),
         pytest.param(BLANK, BLANK_SHOWN, id="characters that look blank")]

OWN_SGR = re.compile(r"\x1b\[[0-9;]*m")
FILLERS = "\u115f\u1160\u3164\uffa0"


def hidden_characters(text: str) -> list[str]:
    """Controls but the line feed, format characters (the bidirectional ones
    among them), line and paragraph separators, the Hangul fillers,
    unassigned code points (noncharacters among them), private-use
    characters and the blank braille pattern."""
    return [c for c in text
            if c != "\n" and (unicodedata.category(c) in ("Cc", "Cf", "Zl", "Zp", "Cn", "Co")
                              or c in FILLERS or c == "\u2800")]


def assert_shown_safely(text: str, shown: str = SHOWN) -> None:
    """`shown` is there, and nothing but zelk's own colours and line breaks
    is a control character or a character that draws nothing."""
    assert shown in text, text
    assert not hidden_characters(OWN_SGR.sub("", text)), text


def assert_tables_aligned(text: str) -> None:
    lines = [OWN_SGR.sub("", line) for line in text.splitlines() if line and line[0] in "╭│├╰"]
    assert lines and len({len(line) for line in lines}) == 1, "\n".join(lines)


def hostile_bid(data: dict, text: str) -> None:
    """Every text the bid table shows: the first bid's own (its limit price
    for --json), and the names of the next one's instance type and creator,
    which it shows in place of their FIDs (the first bid's hostile type FID
    is shown as "Unknown")."""
    bid, other = data["bids"][0], data["bids"][1]
    bid.update(name=text, region=text, created_by=text, instance_type=text, limit_price=text)
    next(t for t in data["types"] if t["fid"] == other["instance_type"])["name"] = text
    next(t for t in data["teammates"] if t["fid"] == other["created_by"])["user_name"] = text


def hostile_type(data: dict, text: str) -> None:
    """Every text of the first type and its offer, its FID among them."""
    data["types"][0].update(fid=text, name=text, gpu_type=text)
    data["availability"][0].update(instance_type=text, region=text, last_instance_price=text,
                                   lowest_allocated_price=text)


def hostile_cluster(data: dict, text: str) -> None:
    data["clusters"]["proj_research"][0].update(name=text, region=text)
    data["projects"][0]["name"] = text


def hostile_info(data: dict, text: str) -> None:
    """llama-finetune, found by its name, with every text the block shows
    hostile (its own name and project among them: the platform answers the
    name asked for, and its instances are served whatever project it names)
    and a hostile instance name and address."""
    bid = next(b for b in data["bids"] if b["name"] == "llama-finetune")
    bid.update(name=text, fid=text, project=text, instance_type=text, region=text, limit_price=text,
               created_at=text, created_by=text, deactivated_at=text)
    first = data["instances"]["proj_training"][0]
    first.update(name=text, ssh_destination=text, private_ip=text)


def serving_any_project(data: dict) -> dict:
    """The routes of `data`, where a project that has no route of its own (a
    hostile one) lists the training project's instances."""
    s = demo_data.scenario_from(data)
    s["routes"].append({"method": "GET", "path": "/v2/instances",
                        "responses": [demo_data.listing(data["instances"]["proj_training"])]})
    return s


TABLES = [
    pytest.param(["instance", "list"], hostile_bid, id="bid table"),
    pytest.param(["instance", "list-types", "--verbose"], hostile_type, id="instance type table"),
    pytest.param(["instance", "list-types"], hostile_type, id="short instance type table"),
    pytest.param(["k8s", "list"], hostile_cluster, id="cluster table"),
    pytest.param(["instance", "info", "llama-finetune"], hostile_info, id="bid block and instance table"),
]


@pytest.mark.parametrize("text, shown", TEXTS)
@pytest.mark.parametrize("args, make_hostile", TABLES)
def test_tables_and_blocks(zelk, platform, args, make_hostile, text, shown):
    data = demo_data.account()
    llama = [b for b in data["bids"] if b["name"] == "llama-finetune"]
    make_hostile(data, text)
    s = serving_any_project(data)
    s["routes"].insert(0, {"method": "GET", "path": "/v2/spot/bids", "query": "name=llama-finetune",
                           "responses": [demo_data.ok({"data": llama, "next_cursor": None})]})
    platform.set_scenario(s)
    result = zelk.run(*args, env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    assert_shown_safely(result.out, shown)
    assert_tables_aligned(result.out)


# Each line of the `k8s info` block that shows the platform's texts, by its
# label, and how many of them it shows.
CLUSTER_LINES = [("Cluster: ", 1), ("FID:              ", 1), ("Project:          ", 1),
                 ("Region:           ", 1), ("Kube Host:        ", 1), ("Created:          ", 1),
                 ("SSH Keys:         ", 2), ("Deleted At:       ", 1)]


def hostile_cluster_block(text: str) -> dict:
    """train-k8s of the training project, fetched by its FID, with every text
    of its record hostile, its project's two keys named so, and its two
    instances named and addressed so; the lists are served whatever project
    the cluster names."""
    data = cluster_scenarios.cluster_account()
    data["projects"] = [p for p in data["projects"] if p["fid"] == "proj_training"]
    train = data["clusters"]["proj_training"][0]
    train.update(fid=text, name=text, project=text, region=text, kube_host=text, created_at=text, deleted_at=text,
                 join_command=text, ssh_keys=["sshkey_1", "sshkey_2"])
    for key in data["keys"]["proj_training"]:
        key["name"] = text
    for instance in data["instances"]["proj_training"]:
        instance.update(name=text, ssh_destination=text, private_ip=text)
    s = cluster_scenarios.scenario(data)
    s["routes"][:0] = [
        {"method": "GET", "path": "/v2/kubernetes/clusters/clust_t1", "responses": [demo_data.ok(train)]},
        {"method": "GET", "path": "/v2/instances",
         "responses": [demo_data.listing(data["instances"]["proj_training"])]},
        {"method": "GET", "path": "/v2/ssh-keys", "responses": [demo_data.ok(data["keys"]["proj_training"])]},
    ]
    return s


@pytest.mark.parametrize("text, shown", TEXTS)
def test_cluster_block_lines_table_and_join_command(zelk, platform, text, shown):
    platform.set_scenario(hostile_cluster_block(text))
    result = zelk.run("k8s", "info", "clust_t1", env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    lines = result.out.splitlines()
    for label, count in CLUSTER_LINES:
        line = next(line for line in lines if line.startswith(label))
        assert line.count(shown) == count, line
    rows = [line for line in lines if line.startswith("│ 0 ") or line.startswith("│ 1 ")]
    assert len(rows) == 2 and all(row.count(shown) == 3 for row in rows), result.out
    join = lines[lines.index("Join Command:") + 1]
    assert join == "  " + shown, join
    assert_shown_safely(result.out, shown)
    assert_tables_aligned(result.out)


@pytest.mark.parametrize("text, escapes", [
    pytest.param(HOSTILE, ["\\u001b]0;owned\\u0007", "Y\\u007fZ\\u009b1m", "\\u202eab\\u2066c\\u2069"], id="controls"),
    # The same escapes as in a table.
    pytest.param(INVISIBLE, [INVISIBLE_SHOWN], id="characters that draw nothing"),
    pytest.param(BLANK, [BLANK_SHOWN], id="characters that look blank"),
])
def test_json_keeps_the_platform_text(zelk, platform, text, escapes):
    data = demo_data.account()
    hostile_bid(data, text)
    platform.set_scenario(demo_data.scenario_from(data))
    result = zelk.run("instance", "list", "--json", env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    # Escapes that a terminal shows as text, for the C0 controls and for
    # those that JSON would allow raw; the document reads back the same.
    for escaped in escapes:
        assert escaped in result.out, result.out
    assert not hidden_characters(result.out), result.out
    document = json.loads(result.out.split("\n", 1)[1])  # after "Fetching bids..."
    assert document["bids"][0]["name"] == text


@pytest.mark.parametrize("text, shown", TEXTS)
def test_picker_items_and_the_chosen_line(zelk, platform, text, shown):
    data = demo_data.account()
    data["bids"] = [data["bids"][0]]
    hostile_info(data, text)
    platform.set_scenario(serving_any_project(data))
    with Terminal(zelk, ["instance", "info"], platform_env(platform)) as term:
        at = term.expect("> " + shown)
        term.send(ENTER)
        term.expect("Bid: " + shown, at)
        status, outcome = term.finish()
    assert outcome == {"status": 0}, term.output
    # Less the picker's own drawing: cursor up, erase below, cursor shown
    # and hidden, carriage returns.
    assert_shown_safely(re.sub(r"\x1b\[(\d*A|J|K|\?25[lh])|\r", "", term.output), shown)


@pytest.mark.parametrize("text, shown", TEXTS)
def test_error_naming_a_platform_bid(zelk, platform, text, shown):
    now = demo_data.utc_now()
    nodes = ssh_scenarios.three_nodes(now)
    for n in nodes:
        n["status"] = "STATUS_STARTING"
    bid = ssh_scenarios.gpu_bid(now, "Terminated", nodes)
    bid["name"] = text
    platform.set_scenario(ssh_scenarios.scenario([bid], [nodes]))
    ssh_scenarios.Ssh(zelk)
    result = zelk.run("ssh", "gpu-run", env=platform_env(platform))
    assert result.exception == ("RuntimeError", f"Bid '{shown}' is terminated - no instances available"), result
    assert_shown_safely(result.out, f"Found bid '{shown}'")


def test_projects_and_the_instance_found_by_the_ssh_picker(zelk, platform):
    """The projects line shows the platform's records in their debug form,
    which escapes controls and format characters its own way but leaves
    letters, the Hangul filler among them."""
    data = demo_data.account()
    for project in data["instances"]:
        data["instances"][project] = []
    data["projects"][0]["name"] = INVISIBLE
    data["instances"]["proj_sandbox"] = [
        demo_data.instance(demo_data.utc_now(), "inst_5", INVISIBLE, "proj_sandbox", "STATUS_RUNNING", minutes=5)]
    platform.set_scenario(demo_data.scenario_from(data))
    ssh_scenarios.Ssh(zelk)
    result = zelk.run("ssh", "--show", env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    projects = next(line for line in result.out.splitlines() if line.startswith("Found projects: "))
    assert 'name: "ad\\u{200b}min' in projects and "b\\u{2029}\\u3164\\u{a0}c" in projects, projects
    assert_shown_safely(result.out, f"Found 1 running instance: {INVISIBLE_SHOWN}\n")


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
    # The destination is shown escaped, as one word of a command line: the
    # backslashes of its escapes stand outside the quotes, which read back
    # as the escaped text.
    lines = re.findall(r"(?m)^(?:\[node-\d\] )?(ssh .*)$", result.out)
    assert lines and all(shlex.split(line)[:2] == ["ssh", "ubuntu@" + SHOWN] for line in lines), result.out
    assert_shown_safely(result.out, "ssh 'ubuntu@x'")
    assert ssh.calls() == []
