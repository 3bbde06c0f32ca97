"""`instance create` against the stand-in platform: the dry-run summary, the
exact body of the bid it submits, the SSH keys it settles (key files in the
temporary HOME, the key picker in a real terminal), the JSON report, the
wait for the instances and the failures."""

from __future__ import annotations

import datetime
import json
import re
from dataclasses import dataclass, field

import pytest

import demo_data
from create_scenarios import (ADA_FILE, BASE, H100, KEYS, LIN, NEW_BID, TEAM, created_bid, instance, scenario,
                              write_key_files)
from platform_env import platform_env
from terminal import ENTER, SPACE, UP, Terminal

def posted_bodies(platform) -> list[dict]:
    return [json.loads(r["body"]) for r in platform.requests if r["method"] == "POST"]


def raw_posted_bodies(platform) -> list[str]:
    return [r["body"] for r in platform.requests if r["method"] == "POST"]


def bid_polls(platform) -> int:
    return sum(1 for r in platform.requests if r["target"] == f"/v2/spot/bids/{NEW_BID}")


HEADER = "Using project: training (proj_training)\nIncluding required SSH key(s): team-key\n"
ADA_MATCHED = HEADER + "Using SSH key: ada-laptop (matched local key)\n"

H100_SUMMARY = """\

Validating...

Dry run - would create bid:
  Name:           my-run
  Project:        training (proj_training)
  Instance Type:  h100-80gb.sxm.8x (it_h100x8)
  Region:         us-central1-a
  Max Price:      ${max}/hr
  Num Instances:  2

Spot Market:
  Capacity:   12 instances
  Spot Price: 1.50/hr
  Win Price:  1.40/hr
{warning}
Configuration valid. No bid created (dry run).
"""

WARNING = "\n\x1b[33mWarning: Max price $1.20/hr is below spot price 1.50/hr\x1b[0m\n"

A100_K8S_SUMMARY = ADA_MATCHED + """\
Using K8s cluster: train-k8s (clust_t1)

Validating...

Dry run - would create bid:
  Name:           my-run
  Project:        training (proj_training)
  Instance Type:  a100-80gb.sxm.4x (it_a100x4)
  Region:         eu-west1-b
  Max Price:      ${max}/hr
  Num Instances:  1
  K8s Cluster:    clust_t1

Spot Market:
  Capacity:   3 instances
  Spot Price: $6.20/hr
{warning}
Configuration valid. No bid created (dry run).
"""

@dataclass
class DryRun:
    id: str
    args: list[str]
    stdout: str


DRY_RUNS = [
    # The first record of the region counts; the spot price parses and is above the maximum.
    DryRun("warning below spot price", ["-i", "h100.8x", "-r", "us-central1-a", "-m", "1.2", "-N", "2"],
           ADA_MATCHED + H100_SUMMARY.format(max="1.20", warning=WARNING)),
    DryRun("no warning at the spot price", ["-i", "8xH100", "-r", "us-central1-a", "-m", "$1.5", "-N", "2"],
           ADA_MATCHED + H100_SUMMARY.format(max="1.50", warning="")),
    # Two types answer to the text; only one is offered in the region. The
    # spot price comes with the platform's dollar sign and is read past it.
    DryRun("region decides, cluster FID shown", ["-i", "a100-80gb.sxm.4x", "-r", "eu-west1-b", "-m", "7", "--k8s",
                                                 "train-k8s"], A100_K8S_SUMMARY.format(max="7.00", warning="")),
    DryRun("warning below a dollar spot price", ["-i", "a100-80gb.sxm.4x", "-r", "eu-west1-b", "-m", "6.19", "--k8s",
                                                 "train-k8s"],
           A100_K8S_SUMMARY.format(
               max="6.19", warning="\n\x1b[33mWarning: Max price $6.19/hr is below spot price $6.20/hr\x1b[0m\n")),
]


@pytest.mark.parametrize("case", DRY_RUNS, ids=[c.id for c in DRY_RUNS])
def test_dry_run(zelk, platform, case):
    platform.set_scenario(scenario())
    write_key_files(zelk, {"id_ed25519.pub": ADA_FILE})
    result = zelk.run(*BASE, "--dry-run", *case.args, env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    assert result.out == case.stdout
    assert posted_bodies(platform) == []


PRICE = "--max-price-per-hour <MAX_PRICE_PER_HOUR>"
PRICE_RANGE = "not a price from 0 to 1000000 (USD per hour)"
COUNT = "--num-instances <NUM_INSTANCES>"


# Values no bid can carry are refused while the line is read, before any
# request: they would otherwise be sent as "$nan", "$inf", a 309-digit price
# or a bid for no instances.
@pytest.mark.parametrize("args, value, option, reason", [
    (["-m", "nan"], "nan", PRICE, PRICE_RANGE),
    (["-m", "$-NaN"], "$-NaN", PRICE, PRICE_RANGE),
    (["-m", "inf"], "inf", PRICE, PRICE_RANGE),
    (["--max-price-per-hour=-inf"], "-inf", PRICE, PRICE_RANGE),
    (["-m", "1e308"], "1e308", PRICE, PRICE_RANGE),
    (["-m", "$1000000.01"], "$1000000.01", PRICE, PRICE_RANGE),
    (["--max-price-per-hour=-0.01"], "-0.01", PRICE, PRICE_RANGE),
    (["-m", "8", "-N", "0"], "0", COUNT, "0 is not in 1..=2147483647"),
    (["-m", "8", "--num-instances=-3"], "-3", COUNT, "-3 is not in 1..=2147483647"),
], ids=["nan", "negative nan", "inf", "negative inf", "1e308", "above the ceiling", "negative", "no instances",
        "negative count"])
def test_impossible_values_are_usage_errors(zelk, platform, args, value, option, reason):
    platform.set_scenario(scenario())
    result = zelk.run(*BASE, "-d", "-i", "h100.8x", "-r", "us-central1-a", *args, env=platform_env(platform))
    assert (result.returned, result.status) == (True, 2), result
    assert result.out == ""
    assert result.err.startswith(f"error: invalid value '{value}' for '{option}': {reason}\n\nUsage: "), result.err
    assert platform.requests == []


# The bounds themselves are prices a bid can carry; a negative zero shows as
# a plain zero.
@pytest.mark.parametrize("price, shown", [("1000000", "1000000.00"), ("$0", "0.00"), ("-0", "0.00")])
def test_prices_at_the_bounds_are_accepted(zelk, platform, price, shown):
    platform.set_scenario(scenario())
    write_key_files(zelk, {"id_ed25519.pub": ADA_FILE})
    result = zelk.run(*BASE, "-d", "-i", "h100.8x", "-r", "us-central1-a", "-N", "2", f"--max-price-per-hour={price}",
                      env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    warning = WARNING.replace("1.20", shown)
    assert result.out == ADA_MATCHED + H100_SUMMARY.format(max=shown, warning="" if price == "1000000" else warning)


def test_generated_name_is_utc(zelk, platform):
    platform.set_scenario(scenario())
    write_key_files(zelk, {"id_ed25519.pub": ADA_FILE})
    before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    result = zelk.run("instance", "create", "-p", "training", "-i", "l40s-48gb.1x", "-r", "eu-west1-b", "-m", "2",
                      "-d", env=platform_env(platform, TZ="Pacific/Kiritimati"))
    after = datetime.datetime.now(datetime.timezone.utc)
    assert result.status == 0, result
    name = re.search(r"  Name:           (\S+)\n", result.out).group(1)
    stamp = datetime.datetime.strptime(name, "zelk-%Y%m%d-%H%M%S").replace(tzinfo=datetime.timezone.utc)
    assert before <= stamp <= after, (name, before, after)


@dataclass
class Create:
    id: str
    args: list[str]
    body: str                                    # the exact POST body
    stdout: str
    keys: list = field(default_factory=lambda: KEYS)
    files: dict = field(default_factory=dict)    # ~/.ssh files


HINTS = "Use 'zelk instance info my-run' to check status.\nUse 'zelk ssh my-run' to connect once running.\n"
REPORT = "\nBid created successfully!\n  Name:   my-run\n  FID:    bid_new\n  Status: Open\n\n" + HINTS


def body(keys: list[str], cluster: str | None = None, price="$20.00", quantity=2, type_fid="it_h100x8",
         region="us-central1-a") -> str:
    launch = '{"volumes":[],"ssh_keys":' + json.dumps(keys, separators=(",", ":"))
    if cluster:
        launch += f',"kubernetes_cluster":"{cluster}"'
    return (f'{{"project":"proj_training","region":"{region}","instance_type":"{type_fid}","limit_price":"{price}",'
            f'"instance_quantity":{quantity},"name":"my-run","launch_specification":{launch}}}}}')


def submitted(prefix: str) -> str:
    return prefix + "\nValidating...\n\nCreating bid 'my-run'...\n" + REPORT


CREATES = [
    Create("required key first, matched key last", H100, body(["sshkey_team", "sshkey_ada"]), submitted(ADA_MATCHED),
           files={"id_ed25519.pub": ADA_FILE}),
    Create("local key is the required key", H100, body(["sshkey_team"]), submitted(HEADER),
           files={"id_ed25519.pub": "ssh-ed25519 AAAATEAM\n", "id_rsa.pub": "ssh-rsa AAAALIN"}),
    # A file that is not UTF-8 is passed over; the next one in order matches.
    Create("unreadable key file skipped", H100, body(["sshkey_team", "sshkey_lin"]),
           submitted(HEADER + "Using SSH key: lin-desktop (matched local key)\n"),
           files={"id_ed25519.pub": b"ssh-ed25519 AAAAADA \xff\n", "id_ecdsa.pub": "ssh-rsa AAAALIN me@here"}),
    Create("all keys required, no picker", H100, body(["sshkey_team", "sshkey_ops"]),
           submitted("Using project: training (proj_training)\nIncluding required SSH key(s): team-key, ops-key\n"),
           keys=[TEAM, {**LIN, "fid": "sshkey_ops", "name": "ops-key", "required": True}]),
    Create("cluster and rounded price", ["-i", "8xh100", "-r", "us-central1-a", "-m", "0.125", "-N", "2",
                                         "--k8s", "clust_t1"],
           body(["sshkey_team", "sshkey_ada"], cluster="clust_t1", price="$0.12"),
           submitted(ADA_MATCHED + "Using K8s cluster: train-k8s (clust_t1)\n"), files={"id_ed25519.pub": ADA_FILE}),
]


@pytest.mark.parametrize("case", CREATES, ids=[c.id for c in CREATES])
def test_create(zelk, platform, case):
    platform.set_scenario(scenario(keys=case.keys))
    write_key_files(zelk, case.files)
    result = zelk.run(*BASE, *case.args, env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    assert result.out == case.stdout
    assert raw_posted_bodies(platform) == [case.body]
    assert bid_polls(platform) == 0


def test_json_report_without_wait(zelk, platform):
    platform.set_scenario(scenario(created={"status": 201, "json": created_bid(region=None)}))
    write_key_files(zelk, {"id_ed25519.pub": ADA_FILE})
    result = zelk.run(*BASE, *H100, "--json", "--wait", env=platform_env(platform))
    assert result.status == 0, result
    progress = ADA_MATCHED + "\nValidating...\n\nCreating bid 'my-run'...\n"
    assert result.out.startswith(progress)
    assert result.out[len(progress):] == """\
{
  "bid": {
    "created_at": "2026-12-14T08:00:00Z",
    "fid": "bid_new",
    "instance_quantity": 2,
    "instance_type": "it_h100x8",
    "limit_price": "$20.00",
    "name": "my-run",
    "project": "proj_training",
    "region": null,
    "status": "Open"
  }
}
"""
    assert bid_polls(platform) == 0


WAIT_OPENING = "Waiting for instance(s) to start... (press Ctrl+C to cancel)\n"


@dataclass
class Wait:
    id: str
    flags: list[str]
    polls: list[dict]
    tail: str
    error: str | None = None
    instances: list | None = None


WAITS = [
    Wait("wait", ["--wait"], [demo_data.ok(created_bid(status="Allocated"))],
         "\r\x1b[K⠋ [00:00] Allocated | Instances: 2/2\n\nAll 2 instance(s) are now running!\n"
         "Use 'zelk ssh my-run' to connect.\n"),
    # The expected count is --num-instances, not the bid's own quantity.
    Wait("watch and wait wait once", ["--wait", "--watch"], [demo_data.ok(created_bid(status="Allocated", quantity=9))],
         "\r\x1b[K⠋ [00:00] Allocated | Instances: 2/2\n\nAll 2 instance(s) are now running!\n"
         "Use 'zelk ssh my-run' to connect.\n"),
    Wait("terminated", ["--watch"], [demo_data.ok(created_bid(status="Terminated"))],
         "\r\x1b[K⠋ [00:00] Terminated | Instances: 0/2 (1 provisioning)\n",
         error="Bid terminated - unable to start instances",
         instances=[instance("inst_n1", "my-run-1", "")]),
    Wait("poll fails", ["--wait"], [{"status": 500, "body": "down", "headers": [["content-type", "text/plain"]]}],
         "", error="ResponseError(ResponseContent { status: 500, content: \"down\", entity: None })"),
]


@pytest.mark.parametrize("case", WAITS, ids=[c.id for c in WAITS])
def test_wait(zelk, platform, case):
    platform.set_scenario(scenario(polls=case.polls, instances=case.instances))
    write_key_files(zelk, {"id_ed25519.pub": ADA_FILE})
    result = zelk.run(*BASE, *H100, *case.flags, env=platform_env(platform))
    report = "\nBid created successfully!\n  Name:   my-run\n  FID:    bid_new\n  Status: Open\n\n"
    assert result.out == ADA_MATCHED + "\nValidating...\n\nCreating bid 'my-run'...\n" + report + WAIT_OPENING + case.tail
    if case.error:
        assert result.exception == ("RuntimeError", case.error), result
    else:
        assert (result.status, result.exception) == (0, None), result
    assert bid_polls(platform) == 1


@dataclass
class Failure:
    id: str
    args: list[str]
    error: str
    stdout: str
    keys: list = field(default_factory=lambda: KEYS)
    created: dict | None = None


VALIDATING = ADA_MATCHED + "\nValidating...\n"

FAILURES = [
    Failure("no keys", H100, "No SSH keys found for project 'training'. Please add SSH keys before creating instances.",
            "Using project: training (proj_training)\n", keys=[]),
    Failure("unknown type", ["-i", "b300", "-r", "us-central1-a", "-m", "1"],
            "Unknown instance type 'b300'. Valid types: A100-80GB.SXM.4X, a100-80gb.sxm.4x, b200.8x, "
            "h100-80gb.sxm.8x, l40s-48gb.1x", VALIDATING),
    Failure("ambiguous type", ["-i", "A100-80gb.sxm.4x", "-r", "us-central1-a", "-m", "1"],
            "Ambiguous instance type 'A100-80gb.sxm.4x'. Did you mean: A100-80GB.SXM.4X, a100-80gb.sxm.4x?",
            VALIDATING),
    Failure("other region", ["-i", "h100-80gb.sxm.8x", "-r", "US-central1-a", "-m", "1"],
            "Instance type 'h100-80gb.sxm.8x' is not available in region 'US-central1-a'. Available: us-central1-a",
            VALIDATING),
    Failure("no region", ["-i", "b200.8x", "-r", "us-central1-a", "-m", "1"],
            "Instance type 'b200.8x' is not available in any region", VALIDATING),
    Failure("cluster not found", ["-i", "8xh100", "-r", "us-central1-a", "-m", "1", "--k8s", "nope"],
            "Cluster 'nope' not found", ADA_MATCHED),
    Failure("create refused", H100, 'ResponseError(ResponseContent { status: 400, content: "{\\"detail\\":\\"no\\"}", '
            'entity: Some(UnknownValue(Object {"detail": String("no")})) })',
            VALIDATING + "\nCreating bid 'my-run'...\n", created={"status": 400, "json": {"detail": "no"}}),
]


@pytest.mark.parametrize("case", FAILURES, ids=[c.id for c in FAILURES])
def test_failures(zelk, platform, case):
    platform.set_scenario(scenario(keys=case.keys, created=case.created))
    write_key_files(zelk, {"id_ed25519.pub": ADA_FILE})
    result = zelk.run(*BASE, *case.args, env=platform_env(platform))
    assert result.exception == ("RuntimeError", case.error), result
    assert result.out == case.stdout
    if case.created is None:
        assert posted_bodies(platform) == []


def test_key_picker_needs_a_terminal(zelk, platform):
    platform.set_scenario(scenario())
    result = zelk.run(*BASE, *H100, env=platform_env(platform, HOME=None))
    assert result.exception == ("RuntimeError", "Failed to get user selection"), result
    assert result.out == HEADER
    assert posted_bodies(platform) == []


PICKER = ["Select SSH key(s) to authorize", "ada-laptop (ssh-ed25519)", "lin-desktop (ssh-rsa)"]


@pytest.mark.parametrize("keys, shown, sent, error", [
    # Marked second, then first: the bid gets them in the list's order.
    (SPACE + UP + SPACE + ENTER, "No local SSH key matched platform keys.\r\nUsing SSH key(s): ada-laptop, lin-desktop",
     ["sshkey_team", "sshkey_ada", "sshkey_lin"], None),
    (ENTER, None, None, "At least one SSH key must be selected"),
], ids=["two keys marked", "nothing marked"])
def test_key_picker(zelk, platform, keys, shown, sent, error):
    platform.set_scenario(scenario())
    with Terminal(zelk, [*BASE, *H100, "--json"], platform_env(platform)) as term:
        at = term.expect("lin-desktop (ssh-rsa)")
        # Start on the second item, so that the marks go second then first.
        term.send("\x1b[B")
        term.send(keys)
        if shown:
            term.expect(shown, at)
        status, outcome = term.finish()
    for text in PICKER:
        assert text in term.output
    if error:
        assert outcome == {"exception": ["RuntimeError", error]}
        assert posted_bodies(platform) == []
    else:
        assert outcome == {"status": 0}, term.output
        assert [b["launch_specification"]["ssh_keys"] for b in posted_bodies(platform)] == [sent]
