"""What a listing that never ends costs: `instance list` against a stand-in
platform whose every bid page is one bid of PAGE MiB with a cursor never
sent before. Gives the pages requested, the wall time, the peak resident
memory of the process that ran the module, and how the run ended.

    /usr/bin/python3 bench/paged_listing.py [--module-dir build/commands-release/python]
        [--page-mib 4] [--address-space-gib 8]

The run's address space is capped (8 GiB unless told), so a build that keeps
every page ends when it runs out instead of taking the machine's memory.
"""

from __future__ import annotations

import argparse
import json
import os
import tempfile

from bench_runs import RELEASE_MODULE_DIR, run_capped, start_platform, stop_platform

import demo_data  # noqa: E402  (tests/e2e, put on the path by bench_runs)


def scenario(page_mib: int) -> dict:
    big = demo_data.served(demo_data.account()["bids"])[0]
    big["name"] = "n" * (page_mib << 20)
    return {"routes": [
        {"method": "GET", "path": "/v2/spot/bids", "endless_pages": [big]},
        {"method": "GET", "path": "/v2/instance-types", "responses": [{"json": []}]},
        {"method": "GET", "path": "/v2/me/teammates", "responses": [{"json": []}]},
    ]}


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--module-dir", default=RELEASE_MODULE_DIR)
    parser.add_argument("--page-mib", type=int, default=4)
    parser.add_argument("--address-space-gib", type=int, default=8)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as workdir:
        record_file = os.path.join(workdir, "requests.jsonl")
        server, url = start_platform(scenario(args.page_mib), workdir, record_file=record_file)
        try:
            figures = run_capped(args.module_dir, url, args.address_space_gib << 30)
        finally:
            stop_platform(server)
        with open(record_file) as f:
            pages = sum(1 for line in f if json.loads(line)["target"].startswith("/v2/spot/bids"))
    print(f"pages requested: {pages}")
    print(f"wall time:       {figures['seconds']:.2f} s")
    print(f"peak RSS:        {figures['peak_kib'] / 1024:.0f} MB")
    print(f"outcome:         {figures['outcome'][:200]}")


if __name__ == "__main__":
    main()
