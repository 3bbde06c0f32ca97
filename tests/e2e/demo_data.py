"""A small demo account for the stand-in platform: three projects, bids in
every status, instance types with spot availability, and clusters.

    python3 demo_data.py > scenario.json     # a scenario for stand_in_platform.py

The tests build their scenarios from `account` and `scenario_from`; the
scenario this script writes (`demo_scenario`, what scripts/demo serves)
adds what every other command asks for: bids by name and by FID with their
instances, clusters by FID, SSH keys, and a bid that `instance create`
makes and `--wait` sees running.

Creation times are set relative to the moment the scenario is made, so the
ages in the tables read naturally.
"""

from __future__ import annotations

import datetime
import json
import sys
import urllib.parse


def stamp(now: datetime.datetime, **ago) -> str:
    return (now - datetime.timedelta(**ago)).strftime("%Y-%m-%dT%H:%M:%SZ")


def bid(now, fid, name, project, status, type_fid, region, instances, quantity, creator="user_ada", **ago):
    return {
        "fid": fid, "name": name, "project": project, "created_by": creator,
        "created_at": stamp(now, **ago), "deactivated_at": None, "limit_price": "$12.00",
        "instance_quantity": quantity, "instance_type": type_fid, "region": region,
        "instances": instances,
        "launch_specification": {"volumes": [], "ssh_keys": ["sshkey_1"], "startup_script": None,
                                 "kubernetes_cluster": None, "image_version": None, "memory_gb": None},
        "status": status,
    }


def instance(now, fid, name, project, status, bid_fid=None, **ago):
    return {
        "fid": fid, "name": name, "project": project, "created_at": stamp(now, **ago),
        "created_by": "user_ada", "instance_type": "it_h100x8", "region": "us-central1-a",
        "bid": bid_fid, "reservation": None, "ssh_destination": f"{fid}.demo.example",
        "private_ip": "10.0.0.2", "status": status,
    }


def instance_type(fid, name, gpus, gpu_type, gpu_mem, ram):
    return {
        "fid": fid, "name": name, "num_cpus": 8 * max(gpus, 1), "cpu_type": "cpu-x", "ram_gb": ram,
        "num_gpus": gpus, "gpu_type": gpu_type, "gpu_memory_gb": gpu_mem, "gpu_socket": "sxm",
        "local_storage_gb": 1000, "network_type": None, "ib_count": 0, "bridge_count": 0,
    }


def auction(fid, type_fid, region, capacity, last, lowest):
    return {"fid": fid, "instance_type": type_fid, "region": region, "capacity": capacity,
            "last_instance_price": last, "lowest_allocated_price": lowest,
            "adjustable_memory": False, "default_image_version": None}


def cluster(now, fid, project, name, region, status, instances, kube_host=None, **ago):
    return {
        "fid": fid, "project": project, "name": name, "region": region, "created_at": stamp(now, **ago),
        "kube_host": kube_host, "ssh_keys": ["sshkey_1"], "instances": instances, "join_command": None,
        "status": status, "deleted_at": None, "k8s_version": "1.30",
    }


def utc_now() -> datetime.datetime:
    return datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)


def account(now: datetime.datetime | None = None) -> dict:
    """The demo account's records, by kind; clusters and instances by project."""
    now = now or utc_now()
    projects = [
        {"fid": "proj_research", "name": "research", "created_at": stamp(now, days=90)},
        {"fid": "proj_training", "name": "training", "created_at": stamp(now, days=60)},
        {"fid": "proj_sandbox", "name": "sandbox", "created_at": stamp(now, days=30)},
    ]
    bids = [
        bid(now, "bid_a1", "llama-finetune", "proj_training", "Allocated", "it_h100x8", "us-central1-a",
            ["inst_1", "inst_2"], 2, days=2, hours=5),
        bid(now, "bid_o1", "eval-sweep", "proj_research", "Open", "it_a100x4", "eu-west1-b", [], 4,
            creator="user_lin", hours=3, minutes=12),
        bid(now, "bid_p1", "batch-infer", "proj_research", "Preempting", "it_a100x4", "eu-west1-b",
            ["inst_3"], 1, minutes=42),
        bid(now, "bid_z1", "notebook", "proj_sandbox", "Paused", "it_l40x1", None, [], 1,
            creator="user_gone", days=5, hours=1),
        bid(now, "bid_t1", "old-run", "proj_training", "Terminated", "it_h100x8", "us-central1-a", [], 8,
            days=20, hours=2),
    ]
    teammates = [
        {"id": "1", "fid": "user_ada", "user_name": "ada", "email": "ada@demo.example",
         "organization_role": "admin", "project_ids": [], "deactivated_at": None},
        {"id": "2", "fid": "user_lin", "user_name": "lin", "email": None,
         "organization_role": None, "project_ids": [], "deactivated_at": None},
        {"id": "3", "fid": "user_gone", "user_name": None, "email": None,
         "organization_role": None, "project_ids": [], "deactivated_at": None},
    ]
    types = [
        instance_type("it_h100x8", "h100-80gb.sxm.8x", 8, "H100", 80, 1024),
        instance_type("it_a100x4", "a100-80gb.sxm.4x", 4, "A100", 80, 512),
        instance_type("it_l40x1", "l40s-48gb.1x", 1, "L40S", 48, 128),
    ]
    availability = [
        auction("auc_1", "it_h100x8", "us-central1-a", 12, "$16.00", "$14.50"),
        auction("auc_2", "it_a100x4", "eu-west1-b", 3, "$6.20", None),
        auction("auc_3", "it_a100x4", "us-central1-a", 8, "$6.00", "$5.80"),
        auction("auc_4", "it_l40x1", "eu-west1-b", 20, "$1.10", "$0.95"),
    ]
    clusters = {
        "proj_research": [cluster(now, "clust_r1", "proj_research", "research-k8s", "eu-west1-b", "Available",
                                  ["inst_3", "inst_4"], kube_host="10.1.0.1", days=12, hours=3)],
        "proj_training": [cluster(now, "clust_t1", "proj_training", "train-k8s", "us-central1-a", "Pending",
                                  ["inst_1", "inst_2"], hours=1, minutes=5),
                          cluster(now, "clust_t0", "proj_training", "train-k8s-old", "us-central1-a",
                                  "Terminated", [], days=40)],
        "proj_sandbox": [],
    }
    instances = {
        "proj_research": [instance(now, "inst_3", "batch-infer-1", "proj_research", "STATUS_RUNNING", "bid_p1",
                                   minutes=40),
                          instance(now, "inst_4", "research-node-1", "proj_research", "STATUS_STOPPED", None,
                                   days=12)],
        "proj_training": [instance(now, "inst_1", "llama-finetune-1", "proj_training", "STATUS_RUNNING", "bid_a1",
                                   days=2),
                          instance(now, "inst_2", "llama-finetune-2", "proj_training", "STATUS_STARTING", "bid_a1",
                                   days=2)],
        "proj_sandbox": [],
    }
    return {"projects": projects, "bids": bids, "teammates": teammates, "types": types,
            "availability": availability, "clusters": clusters, "instances": instances}


def many_bids(count: int) -> dict:
    """The account with `count` Open bids instead of its own, one a minute
    apart: output long enough to be written while it is made."""
    data = account()
    now = utc_now()
    data["bids"] = [bid(now, f"bid_{i}", f"run-{i:05}", "proj_1", "Open", "it_h100x8", "us-central1-a", [], 1,
                        minutes=i) for i in range(count)]
    return data


def ok(value, delay: float = 0) -> dict:
    response = {"status": 200, "json": value}
    if delay:
        response["delay"] = delay
    return response


def listing(records: list, delay: float = 0) -> dict:
    """A page that holds every record and names no next one."""
    return ok({"data": records, "next_cursor": None}, delay)


def served(records: list) -> list:
    """Bids or clusters in the order the stand-in serves them: reversed, so
    that the records `account` lists in display order arrive out of it and
    every expected table or picker also proves the command's own sorting."""
    return list(reversed(records))


def scenario_from(data: dict, delay: float = 0) -> dict:
    """Routes serving `data` (as `account` gives it); every answer waits
    `delay` seconds. Bids are listed whole on GET /v2/spot/bids whatever
    the query, and cancelled with 204. Bids and clusters are served in the
    order `served` gives, projects and instances as listed."""
    routes = [
        {"method": "GET", "path": "/v2/projects", "responses": [ok(data["projects"], delay)]},
        {"method": "GET", "path": "/v2/spot/bids",
         "responses": [listing(served(data["bids"]), delay)]},
        {"method": "GET", "path": "/v2/me/teammates", "responses": [ok(data["teammates"], delay)]},
        {"method": "GET", "path": "/v2/instance-types", "responses": [ok(data["types"], delay)]},
        {"method": "GET", "path": "/v2/spot/availability", "responses": [ok(data["availability"], delay)]},
    ]
    for bid_record in data["bids"]:
        routes.append({"method": "DELETE", "path": f"/v2/spot/bids/{bid_record['fid']}",
                       "responses": [{"status": 204, "body": ""}]})
    for project, listed in data["clusters"].items():
        routes.append({"method": "GET", "path": "/v2/kubernetes/clusters", "query": f"project={project}",
                       "responses": [ok(served(listed), delay)]})
    for project, listed in data["instances"].items():
        routes.append({"method": "GET", "path": "/v2/instances", "query": f"project={project}",
                       "responses": [listing(listed, delay)]})
    return {"routes": routes}


def scenario(now: datetime.datetime | None = None) -> dict:
    return scenario_from(account(now))


def cluster_and_key_routes(data: dict) -> list[dict]:
    """Routes for what the commands look up one by one: each cluster by
    FID, and each project's SSH keys when `data` has them ("keys", by
    project)."""
    routes = []
    for listed in data["clusters"].values():
        for record in listed:
            routes.append({"method": "GET", "path": f"/v2/kubernetes/clusters/{record['fid']}",
                           "responses": [ok(record)]})
    for project, keys in data.get("keys", {}).items():
        routes.append({"method": "GET", "path": "/v2/ssh-keys", "query": f"project={project}",
                       "responses": [ok(keys)]})
    return routes


# What `instance create` makes in the demo, whatever name was asked for:
# the stand-in answers every create with this one bid.
CREATED_BID = "bid_demo_new"


def ssh_key(fid: str, name: str, project: str, required: bool = True,
            created_at: str = "2025-01-01T00:00:00Z") -> dict:
    return {"fid": fid, "name": name, "project": project, "public_key": f"ssh-ed25519 AAAA{fid} {name}",
            "created_at": created_at, "required": required}


def demo_account(now: datetime.datetime | None = None) -> dict:
    """`account` as the demo shows it: each project has one SSH key, required,
    so that `instance create` asks for none; and every host is a name under
    demo.example, which never resolves, so an `ssh` the demo starts fails at
    once instead of reaching a machine."""
    data = account(now)
    data["keys"] = {project["fid"]: [] for project in data["projects"]}
    data["keys"]["proj_training"].append(ssh_key("sshkey_1", "ada-laptop", "proj_training"))
    data["keys"]["proj_research"].append(ssh_key("sshkey_r1", "research-team", "proj_research"))
    data["keys"]["proj_sandbox"].append(ssh_key("sshkey_s1", "sandbox-shared", "proj_sandbox"))
    research = data["clusters"]["proj_research"][0]
    research.update(kube_host="research-k8s.demo.example", ssh_keys=["sshkey_r1"])
    return data


def created_bid(now, status, instances) -> dict:
    record = bid(now, CREATED_BID, "demo-run", "proj_training", status, "it_h100x8", "us-central1-a",
                 [i["fid"] for i in instances], 2, seconds=5)
    record["limit_price"] = "$20.00"
    return record


def newest_first(records: list) -> list:
    return sorted(records, key=lambda record: record["created_at"], reverse=True)


def demo_scenario(now: datetime.datetime | None = None) -> dict:
    """The routes of `scenario_from(demo_account())`, except that the bids
    are listed as the platform lists them: narrowed by the query's status,
    paged by its limit, newest first (the stand-in's "listing" route); and:
    GET /v2/spot/bids by name (an unknown name finds none) and by FID, each
    bid's instances, each cluster by FID, each project's SSH keys, and POST
    /v2/spot/bids, whose bid is Open at the first poll and Allocated with
    two running instances from the second on."""
    now = now or utc_now()
    data = demo_account(now)
    result = scenario_from(data)
    routes = result["routes"]
    # The tests' listing answers whatever the query asks, so that they see
    # what zelk itself does with the bids; a newcomer trying `--state` or
    # `--limit` would read that as zelk's filter being broken.
    (bid_list,) = [r for r in routes if r["method"] == "GET" and r["path"] == "/v2/spot/bids"]
    del bid_list["responses"]
    bid_list["listing"] = newest_first(data["bids"])
    all_instances = [i for listed in data["instances"].values() for i in listed]
    for name in sorted({b["name"] for b in data["bids"]}):
        routes.append({"method": "GET", "path": "/v2/spot/bids", "query": urllib.parse.urlencode({"name": name}),
                       "responses": [listing([b for b in data["bids"] if b["name"] == name])]})
    routes.append({"method": "GET", "path": "/v2/spot/bids", "with_parameter": "name", "responses": [listing([])]})
    for record in data["bids"]:
        routes.append({"method": "GET", "path": f"/v2/spot/bids/{record['fid']}", "responses": [ok(record)]})
        query = urllib.parse.urlencode({"project": record["project"], "bid_fid_in": record["fid"]})
        routes.append({"method": "GET", "path": "/v2/instances", "query": query,
                       "responses": [listing([i for i in all_instances if i["bid"] == record["fid"]])]})
    routes += cluster_and_key_routes(data)

    started = [instance(now, f"inst_new{n}", f"demo-run-{n}", "proj_training", "STATUS_RUNNING", CREATED_BID,
                        seconds=3) for n in (1, 2)]
    routes += [
        {"method": "POST", "path": "/v2/spot/bids", "responses": [{"status": 201, "json": created_bid(now, "Open", [])}]},
        {"method": "GET", "path": f"/v2/spot/bids/{CREATED_BID}",
         "responses": [ok(created_bid(now, "Open", [])), ok(created_bid(now, "Allocated", started))]},
        {"method": "GET", "path": "/v2/instances",
         "query": urllib.parse.urlencode({"project": "proj_training", "bid_fid_in": CREATED_BID}),
         "responses": [listing([]), listing(started)]},
    ]
    return result


if __name__ == "__main__":
    json.dump(demo_scenario(), sys.stdout, indent=2)
    sys.stdout.write("\n")
