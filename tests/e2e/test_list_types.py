"""`instance list-types` against the stand-in platform: both tables, the
--json array in the platform's order, the region filter and the empty
results."""

from __future__ import annotations

import json
from dataclasses import dataclass
from typing import Callable

import pytest

import demo_data
from platform_env import platform_env

TABLE = """\
Fetching instance types...
╭──────────────────┬───────────┬─────────┬───────────────┬──────────┬────────────┬───────────╮
│ Name             │ FID       │ GPUs    │ Region        │ Capacity │ Spot Price │ Win Price │
├──────────────────┼───────────┼─────────┼───────────────┼──────────┼────────────┼───────────┤
│ a100-80gb.sxm.4x │ it_a100x4 │ 4x A100 │ eu-west1-b    │ 3        │ $6.20/hr   │ -         │
│ a100-80gb.sxm.4x │ it_a100x4 │ 4x A100 │ us-central1-a │ 8        │ $6.00/hr   │ $5.80/hr  │
│ h100-80gb.sxm.8x │ it_h100x8 │ 8x H100 │ us-central1-a │ 12       │ $16.00/hr  │ $14.50/hr │
│ l40s-48gb.1x     │ it_l40x1  │ 1x L40S │ eu-west1-b    │ 20       │ $1.10/hr   │ $0.95/hr  │
╰──────────────────┴───────────┴─────────┴───────────────┴──────────┴────────────┴───────────╯

Total: 4 entries
"""

VERBOSE_REGION_TABLE = """\
Fetching instance types...
╭──────────────────┬───────────┬──────────┬───────────┬─────────┬───────┬────────────┬──────────┬────────────┬───────────╮
│ Name             │ FID       │ GPU Type │ GPU Count │ GPU Mem │ RAM   │ Region     │ Capacity │ Spot Price │ Win Price │
├──────────────────┼───────────┼──────────┼───────────┼─────────┼───────┼────────────┼──────────┼────────────┼───────────┤
│ a100-80gb.sxm.4x │ it_a100x4 │ A100     │ 4         │ 80GB    │ 512GB │ eu-west1-b │ 3        │ $6.20/hr   │ -         │
│ l40s-48gb.1x     │ it_l40x1  │ L40S     │ 1         │ 48GB    │ 128GB │ eu-west1-b │ 20       │ $1.10/hr   │ $0.95/hr  │
╰──────────────────┴───────────┴──────────┴───────────┴─────────┴───────┴────────────┴──────────┴────────────┴───────────╯

Total: 2 entries
"""

# zone-9 before zone-10 in the table; the JSON keeps the platform's order.
NATURAL_TABLE = """\
Fetching instance types...
╭─────────┬───────┬──────────┬─────────┬──────────┬────────────┬───────────╮
│ Name    │ FID   │ GPUs     │ Region  │ Capacity │ Spot Price │ Win Price │
├─────────┼───────┼──────────┼─────────┼──────────┼────────────┼───────────┤
│ gpu-box │ it_gb │ 8x gpu-a │ zone-9  │ 1        │ 2.5/hr     │ -         │
│ gpu-box │ it_gb │ 8x gpu-a │ zone-10 │ -1       │ 3/hr       │ 2/hr      │
╰─────────┴───────┴──────────┴─────────┴──────────┴────────────┴───────────╯

Total: 2 entries
"""

HEADER_ONLY = """\
Fetching instance types...
╭──────┬─────┬──────┬────────┬──────────┬────────────┬───────────╮
│ Name │ FID │ GPUs │ Region │ Capacity │ Spot Price │ Win Price │
├──────┼─────┼──────┼────────┼──────────┼────────────┼───────────┤
╰──────┴─────┴──────┴────────┴──────────┴────────────┴───────────╯

Total: 0 entries
"""


def natural(data):
    data["types"] = [demo_data.instance_type("it_gb", "gpu-box", 8, "gpu-a", 80, 1024)]
    data["availability"] = [demo_data.auction("a1", "it_gb", "zone-10", -1, "3", "2"),
                            demo_data.auction("a2", "it_gb", "zone-9", 1, "2.5", None)]


def unknown_types_only(data):
    data["availability"] = [demo_data.auction("a1", "it_nowhere", "zone-1", 1, "1", None)]


def nothing_offered(data):
    data["availability"] = []


def natural_json(_data) -> str:
    common = {"fid": "it_gb", "gpu_count": 8, "gpu_memory_gb": 80, "gpu_type": "gpu-a", "name": "gpu-box",
              "ram_gb": 1024}
    objects = [{**common, "capacity": -1, "region": "zone-10", "spot_price": "3", "win_price": "2"},
               {**common, "capacity": 1, "region": "zone-9", "spot_price": "2.5", "win_price": None}]
    return "Fetching instance types...\n" + json.dumps(objects, indent=2, sort_keys=True) + "\n"


@dataclass
class Case:
    id: str
    args: list[str]
    stdout: str | Callable[[dict], str]
    prepare: Callable[[dict], None] | None = None


CASES = [
    Case("table", [], TABLE),
    Case("verbose in a region", ["-v", "--region", "eu-west1-b"], VERBOSE_REGION_TABLE),
    Case("natural order", [], NATURAL_TABLE, prepare=natural),
    Case("json keeps the platform order", ["--json", "--verbose"], natural_json, prepare=natural),
    Case("region in another case", ["-r", "EU-WEST1-B"],
         "Fetching instance types...\nNo instance types available in region 'EU-WEST1-B'\n"),
    Case("nothing offered", [], "Fetching instance types...\nNo instance types available\n",
         prepare=nothing_offered),
    Case("nothing offered json", ["--json"], "Fetching instance types...\nNo instance types available\n",
         prepare=nothing_offered),
    Case("no known type", [], HEADER_ONLY, prepare=unknown_types_only),
    Case("no known type json", ["--json"], "Fetching instance types...\n[]\n", prepare=unknown_types_only),
]


@pytest.mark.parametrize("case", CASES, ids=[c.id for c in CASES])
def test_instance_list_types(zelk, platform, case):
    data = demo_data.account()
    if case.prepare:
        case.prepare(data)
    platform.set_scenario(demo_data.scenario_from(data))
    result = zelk.run("instance", "list-types", *case.args, env=platform_env(platform))
    assert result.exception is None, result
    assert result.status == 0
    assert result.out == (case.stdout(data) if callable(case.stdout) else case.stdout)
    assert result.err == ""
    assert sorted(r["target"] for r in platform.requests) == ["/v2/instance-types", "/v2/spot/availability"]


@pytest.mark.parametrize("failing", ["/v2/instance-types", "/v2/spot/availability"])
def test_a_failing_fetch_fails_the_command(zelk, platform, failing):
    scenario = demo_data.scenario()
    scenario["routes"].insert(0, {"method": "GET", "path": failing,
                                  "responses": [{"status": 503, "body": "down"}]})
    platform.set_scenario(scenario)
    result = zelk.run("instance", "list-types", "--json", env=platform_env(platform))
    assert result.exception is not None and "503" in result.exception[1]
    assert result.out == "Fetching instance types...\n"
