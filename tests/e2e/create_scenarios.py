"""`instance create` set up for a test: the account's SSH keys (TEAM is
required, ADA matches the key file ADA_FILE), instance types with spot
availability, and a scenario that answers the create (bid_new), its polls
and its instances.

    platform.set_scenario(scenario(keys=[TEAM], created={"status": 400, "json": {}}))
    write_key_files(zelk, {"id_ed25519.pub": ADA_FILE})          # into ~/.ssh
    zelk.run(*BASE, *H100, env=platform_env(platform))          # a valid create of my-run
"""

from __future__ import annotations

import urllib.parse

import demo_data

TEAM = {"fid": "sshkey_team", "name": "team-key", "project": "proj_training",
        "public_key": "ssh-ed25519 AAAATEAM team@corp", "created_at": "2026-01-01T00:00:00Z", "required": True}
ADA = {"fid": "sshkey_ada", "name": "ada-laptop", "project": "proj_training",
       "public_key": "ssh-ed25519 AAAAADA ada@laptop", "created_at": "2026-01-02T00:00:00Z", "required": False}
LIN = {"fid": "sshkey_lin", "name": "lin-desktop", "project": "proj_training",
       "public_key": "ssh-rsa AAAALIN", "created_at": "2026-01-03T00:00:00Z", "required": False}
KEYS = [TEAM, ADA, LIN]

# The key file of ada's laptop as ssh-keygen leaves it, with another comment
# and a tab: it still matches the registered key.
ADA_FILE = "ssh-ed25519\tAAAAADA  ada@other-host\n"

TYPES = [
    demo_data.instance_type("it_h100x8", "h100-80gb.sxm.8x", 8, "H100", 80, 1024),
    demo_data.instance_type("it_a100x4", "a100-80gb.sxm.4x", 4, "A100", 80, 512),
    demo_data.instance_type("it_a100x4n", "A100-80GB.SXM.4X", 4, "A100", 80, 512),
    demo_data.instance_type("it_l40x1", "l40s-48gb.1x", 1, "L40S", 48, 128),
    demo_data.instance_type("it_b200x8", "b200.8x", 8, "B200", 180, 2048),
]
AVAILABILITY = [
    demo_data.auction("auc_1", "it_h100x8", "us-central1-a", 12, "1.50", "1.40"),
    demo_data.auction("auc_2", "it_h100x8", "us-central1-a", 99, "9.99", None),
    demo_data.auction("auc_3", "it_a100x4", "eu-west1-b", 3, "$6.20", None),
    demo_data.auction("auc_4", "it_a100x4n", "us-central1-a", 5, "6.00", None),
    demo_data.auction("auc_5", "it_l40x1", "eu-west1-b", 20, "1.10", "0.95"),
    demo_data.auction("auc_6", "it_a100x4", "us-central1-a", 8, "6.00", "5.80"),
]

NEW_BID = "bid_new"
INSTANCES_QUERY = urllib.parse.urlencode({"project": "proj_training", "bid_fid_in": NEW_BID})


def created_bid(name="my-run", status="Open", region="us-central1-a", quantity=2) -> dict:
    now = demo_data.utc_now()
    record = demo_data.bid(now, NEW_BID, name, "proj_training", status, "it_h100x8", region, [], quantity)
    record["created_at"] = "2026-12-14T08:00:00Z"
    record["limit_price"] = "$20.00"
    return record


def instance(fid: str, name: str, destination: str | None) -> dict:
    record = demo_data.instance(demo_data.utc_now(), fid, name, "proj_training", "STATUS_RUNNING", NEW_BID, minutes=1)
    record["ssh_destination"] = destination
    return record


def scenario(keys=KEYS, created=None, polls=None, instances=None) -> dict:
    data = demo_data.account()
    data["types"], data["availability"] = TYPES, AVAILABILITY
    s = demo_data.scenario_from(data)
    s["routes"] += [
        {"method": "GET", "path": "/v2/kubernetes/clusters/clust_t1",
         "responses": [demo_data.ok(data["clusters"]["proj_training"][0])]},
        {"method": "GET", "path": "/v2/ssh-keys", "query": "project=proj_training",
         "responses": [demo_data.ok(keys)]},
        {"method": "POST", "path": "/v2/spot/bids",
         "responses": [created or {"status": 201, "json": created_bid()}]},
        {"method": "GET", "path": f"/v2/spot/bids/{NEW_BID}",
         "responses": polls or [demo_data.ok(created_bid(status="Allocated"))]},
        {"method": "GET", "path": "/v2/instances", "query": INSTANCES_QUERY,
         "responses": [demo_data.listing(instances if instances is not None else [
             instance("inst_n1", "my-run-1", "n1.example"), instance("inst_n2", "my-run-2", "n2.example")])]},
    ]
    return s


def write_key_files(zelk, files: dict[str, bytes | str]) -> None:
    ssh = zelk.home / ".ssh"
    ssh.mkdir(exist_ok=True)
    for name, content in files.items():
        path = ssh / name
        if isinstance(content, bytes):
            path.write_bytes(content)
        else:
            path.write_text(content)


# The command and its options for a bid of two H100 nodes in us-central1-a.
BASE = ["instance", "create", "-p", "training", "-n", "my-run"]
H100 = ["-i", "H100-80GB.SXM.8X", "-r", "us-central1-a", "-m", "19.999", "-N", "2"]
