"""The demo account (demo_data.account()) as `instance list` prints it, for
the tests that check a whole run of it against the stand-in platform.

    assert zelk.run("instance", "list", env=platform_env(platform)).out == ACTIVE_TABLE
"""

G, Y, M, E = "\x1b[32m", "\x1b[33m", "\x1b[35m", "\x1b[0m"

# Without --all: every bid but the terminated one.
ACTIVE_TABLE = f"""\
Fetching bids...
╭────────────────┬──────────────────┬───────────────┬────────────┬───────────┬────────────┬────────────╮
│ Name           │ Instance Type    │ Region        │ Status     │ Instances │ Created By │ Age        │
├────────────────┼──────────────────┼───────────────┼────────────┼───────────┼────────────┼────────────┤
│ llama-finetune │ h100-80gb.sxm.8x │ us-central1-a │ {G}Allocated{E}  │ 2/2       │ ada        │ 2d 5h ago  │
│ eval-sweep     │ a100-80gb.sxm.4x │ eu-west1-b    │ {Y}Open{E}       │ 0/4       │ lin        │ 3h 12m ago │
│ batch-infer    │ a100-80gb.sxm.4x │ eu-west1-b    │ {Y}Preempting{E} │ 1/1       │ ada        │ 42m ago    │
│ notebook       │ l40s-48gb.1x     │ -             │ {M}Paused{E}     │ 0/1       │ user_gone  │ 5d 1h ago  │
╰────────────────┴──────────────────┴───────────────┴────────────┴───────────┴────────────┴────────────╯

Total: 4 bid(s)
"""
