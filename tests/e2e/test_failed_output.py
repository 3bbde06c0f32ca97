"""Standard output that cannot be written for another reason than a gone
reader (a full disk, a closed descriptor) fails the command with an error
naming the reason, whether the output is short and held until the last
flush or long and written as it is made; nothing passes for a success.
Standard error likewise. A reader that goes away still ends the run
quietly with 141 (test_closed_output.py)."""

from __future__ import annotations

import pytest

import demo_data
from cluster_scenarios import scenario as cluster_scenario
from cluster_scenarios import ssh_account
from platform_env import platform_env
from ssh_scenarios import PROBE, Ssh, gpu_bid, scenario, three_nodes

FULL = "Failed to write to standard output: No space left on device"
CLOSED = "Failed to write to standard output: Bad file descriptor"

# Shells in front of the run: standard output on /dev/full, or closed.
ON_DEV_FULL = ["/bin/sh", "-c", 'exec "$@" >/dev/full', "sh"]
STDOUT_CLOSED = ["/bin/sh", "-c", 'exec "$@" >&-', "sh"]
STDERR_ON_DEV_FULL = ["/bin/sh", "-c", 'exec "$@" 2>/dev/full', "sh"]


@pytest.mark.parametrize("args,data,prefix,error", [
    # Short: everything waits in the run's buffer until the last flush.
    pytest.param(["k8s", "list", "--json"], demo_data.account(), ON_DEV_FULL, FULL, id="short json, full"),
    pytest.param(["instance", "list"], demo_data.account(), ON_DEV_FULL, FULL, id="short table, full"),
    pytest.param(["--help"], demo_data.account(), ON_DEV_FULL, FULL, id="help, full"),
    # Long: the table and the document are written while they are made.
    pytest.param(["instance", "list"], demo_data.many_bids(3000), ON_DEV_FULL, FULL, id="long table, full"),
    pytest.param(["instance", "list", "--json"], demo_data.many_bids(3000), ON_DEV_FULL, FULL, id="long json, full"),
    pytest.param(["k8s", "list", "--json"], demo_data.account(), STDOUT_CLOSED, CLOSED, id="short json, closed"),
    pytest.param(["instance", "list"], demo_data.many_bids(3000), STDOUT_CLOSED, CLOSED, id="long table, closed"),
    # Standard error alike (only its gone reader is let pass).
    pytest.param(["instance", "list", "--bogus"], demo_data.account(), STDERR_ON_DEV_FULL,
                 "Failed to write to standard error: No space left on device", id="usage error, full"),
])
def test_output_that_cannot_be_written_fails_the_command(zelk, platform, args, data, prefix, error):
    platform.set_scenario(demo_data.scenario_from(data))
    result = zelk.run(*args, env=platform_env(platform), prefix=prefix)
    assert result.exception == ("RuntimeError", error), result
    assert result.stderr == b"", result


def gpu_run_scenario():
    now = demo_data.utc_now()
    nodes = three_nodes(now)
    return scenario([gpu_bid(now, instances=nodes)], [nodes])


# The line before ssh takes over is the first flush of each run but the
# first one, where the readiness wait's own line fails first.
@pytest.mark.parametrize("args,make_scenario", [
    pytest.param(["ssh", "gpu-run"], gpu_run_scenario, id="ssh after the readiness wait"),
    pytest.param(["ssh", "gpu-run", "--no-wait"], gpu_run_scenario, id="ssh session"),
    pytest.param(["ssh", "gpu-run", "--no-wait", "--node", "1", "--", "hostname"], gpu_run_scenario,
                 id="ssh command on one node"),
    pytest.param(["k8s", "ssh", "research-k8s", "-i", "k"], lambda: cluster_scenario(ssh_account()),
                 id="k8s ssh session"),
    pytest.param(["k8s", "ssh", "research-k8s", "-i", "k", "hostname"], lambda: cluster_scenario(ssh_account()),
                 id="k8s ssh command"),
])
def test_the_line_before_ssh_that_cannot_be_written_fails_before_ssh_replaces_the_run(zelk, platform, args,
                                                                                       make_scenario):
    platform.set_scenario(make_scenario())
    ssh = Ssh(zelk)
    result = zelk.run(*args, env=platform_env(platform), prefix=ON_DEV_FULL)
    assert result.exception == ("RuntimeError", FULL), result
    # No login replaced the run (a readiness probe may have run).
    assert [argv for argv in ssh.argvs() if argv[:len(PROBE)] != PROBE] == [], ssh.argvs()
