"""`ssh` without a bid name: the instances of every project gathered at
once, terminated and failed ones left out, the rest newest first in a picker
answered in a real pseudo-terminal, old unavailable ones behind a toggle, and
the chosen instance logged in to through the stand-in `ssh`."""

from __future__ import annotations

import pytest

import demo_data
from platform_env import platform_env
from ssh_scenarios import Ssh
from terminal import DOWN, ENTER, UP, Terminal

R, E, GREY = "\x1b[31m", "\x1b[0m", "\x1b[90m"
PROMPT = "Select instance to SSH into (unavailable instances cannot be selected)"


def picker_account():
    """The demo account plus, in the sandbox, an instance of an unknown type
    without a region whose creation time does not parse, and a terminated
    and a failed one that never show."""
    now = demo_data.utc_now()
    data = demo_data.account(now)
    scratch = demo_data.instance(now, "inst_9", "scratch", "proj_sandbox", "STATUS_NEW", minutes=1)
    scratch.update(instance_type="it_cpu", region=None, created_at="yesterday")
    gone = demo_data.instance(now, "inst_8", "gone", "proj_sandbox", "STATUS_TERMINATED", minutes=1)
    broken = demo_data.instance(now, "inst_7", "broken", "proj_sandbox", "STATUS_ERROR", minutes=2)
    data["instances"]["proj_sandbox"] = [gone, scratch, broken]
    return data


def projects_line(data) -> str:
    records = ", ".join(f'ProjectModel {{ fid: "{p["fid"]}", name: "{p["name"]}", created_at: "{p["created_at"]}" }}'
                        for p in data["projects"])
    return f"Found projects: [{records}]\n"


def test_picker_refuses_unavailable_toggles_old_and_logs_in(zelk, platform):
    data = picker_account()
    # A running instance of the second project created at the same instant
    # as one of the first: the first project's comes first even when its
    # fetch ends last.
    research, training = data["instances"]["proj_research"], data["instances"]["proj_training"]
    training[0]["created_at"] = research[0]["created_at"]
    s = demo_data.scenario_from(data)
    s["routes"].insert(0, {"method": "GET", "path": "/v2/instances", "query": "project=proj_research",
                           "responses": [demo_data.ok({"data": research, "next_cursor": None}, 0.5)]})
    platform.set_scenario(s)
    ssh = Ssh(zelk)
    scratch = f"{R}scratch | it_cpu | unknown | StatusNew | user_ada | unknown age [unavailable]{E}"
    running = "batch-infer-1 | it_h100x8 | 8x H100 | us-central1-a | StatusRunning | user_ada | 40m ago"
    stopped = f"{R}research-node-1 | it_h100x8 | 8x H100 | us-central1-a | StatusStopped | user_ada | 12d 0h ago"
    with Terminal(zelk, ["ssh", "--node", "5", "--no-wait"], platform_env(platform)) as term:
        at = term.expect("Found 5 instances (2 running)\r\n")
        at = term.expect(scratch, at)
        at = term.expect(running, at)
        at = term.expect("llama-finetune-1 | it_h100x8", at)
        at = term.expect(f"{R}llama-finetune-2 | it_h100x8", at)
        at = term.expect(f"{GREY}--- Show 1 more old unavailable instances ---{E}", at)
        assert "research-node-1" not in term.output
        term.send(ENTER)
        at = term.expect("\u26a0 Cannot SSH into instance 'scratch' with status 'StatusNew'. "
                         "Please select a running instance.", at)
        at = term.expect("--- Show 1 more", at)
        term.send(UP + ENTER)
        at = term.expect(stopped, at)
        at = term.expect(f"{GREY}--- Hide 1 old unavailable instances ---{E}", at)
        term.send(UP + ENTER)
        at = term.expect("--- Show 1 more", at)
        term.send(DOWN + ENTER)
        at = term.expect(f"{PROMPT}: {running}", at)
        at = term.expect("Connecting to ubuntu@inst_3.demo.example...\r\n", at)
        status, outcome = term.finish()
    assert status == 7 and outcome == {}, term.output
    # No wait of any kind on this path, whatever --node and --no-wait say.
    assert ssh.argvs() == [["ubuntu@inst_3.demo.example"]]
    head = ("Fetching all running instances...\r\n" + projects_line(data).replace("\n", "\r\n") +
            "Fetching instances for project: proj_research\r\nFetching instances for project: proj_training\r\n"
            "Fetching instances for project: proj_sandbox\r\nCreated 3 fetch tasks\r\n"
            "Successfully fetched instances from 3 projects\r\nFound 5 instances (2 running)\r\n")
    assert term.output.startswith(head), term.output


def single(data, status):
    now = demo_data.utc_now()
    only = demo_data.instance(now, "inst_5", "solo-1", "proj_sandbox", status, minutes=5)
    for project in data["instances"]:
        data["instances"][project] = []
    data["instances"]["proj_sandbox"] = [only]
    return data


@pytest.mark.parametrize("change,args,error,tail,ssh_argv", [
    pytest.param(lambda d: single(d, "STATUS_RUNNING"), [], None,
                 "Found 1 running instance: solo-1\nConnecting to ubuntu@inst_5.demo.example...\n",
                 [["ubuntu@inst_5.demo.example"]], id="one running instance is taken without asking"),
    pytest.param(lambda d: single(d, "STATUS_RUNNING"), ["--show", "--node", "9"], None,
                 "Found 1 running instance: solo-1\nssh ubuntu@inst_5.demo.example\n", [], id="show"),
    pytest.param(lambda d: single(d, "STATUS_STOPPED"), [], "Failed to get user selection",
                 "Found 1 instances (0 running)\n", [], id="one stopped instance still needs the picker"),
    pytest.param(lambda d: d, [], "Failed to get user selection", "Found 5 instances (2 running)\n", [],
                 id="no terminal"),
    pytest.param(lambda d: {**d, "projects": []}, [], "No instances found",
                 "Found projects: []\nCreated 0 fetch tasks\nSuccessfully fetched instances from 0 projects\n", [],
                 id="no projects"),
    pytest.param(lambda d: {**d, "instances": {p: [i for i in v if i["status"] in ("STATUS_TERMINATED", "STATUS_ERROR")]
                                               for p, v in d["instances"].items()}},
                 [], "No instances found", "Successfully fetched instances from 3 projects\n", [],
                 id="only terminated and failed instances"),
])
def test_picker_without_a_terminal(zelk, platform, change, args, error, tail, ssh_argv):
    data = change(picker_account())
    platform.set_scenario(demo_data.scenario_from(data))
    ssh = Ssh(zelk)
    result = zelk.run("ssh", *args, env=platform_env(platform))
    if error is None:
        assert result.exception is None and result.status == (0 if "--show" in args else 7), result
    else:
        assert result.exception == ("RuntimeError", error), result
    assert result.out.endswith(tail), result
    assert result.out.startswith("Fetching all running instances...\n")
    assert ssh.argvs() == ssh_argv
    assert "Filtered out" not in result.out + result.err


def test_one_failing_project_fetch_fails_the_command(zelk, platform):
    data = picker_account()
    s = demo_data.scenario_from(data)
    s["routes"].insert(0, {"method": "GET", "path": "/v2/instances", "query": "project=proj_training",
                           "responses": [{"status": 500, "json": {"detail": "boom"}}]})
    platform.set_scenario(s)
    result = zelk.run("instance", "ssh", env=platform_env(platform))
    assert result.exception is not None and result.exception[0] == "RuntimeError", result
    assert "Created 3 fetch tasks\n" in result.out
    assert "Successfully fetched" not in result.out
