"""The environment that points a run at a platform: its address and an API
key, plus what a test adds (a value of None removes a variable, as in
Zelk.env).

    zelk.run("instance", "list", env=platform_env(platform))
    platform_env(platform, key="sk-AB/CD", ZELK_LOG="debug", HOME=None)
    platform_env("http://127.0.0.1:9")       # an address no platform serves

`platform` is anything with a `url` (the stand-in platform, the silent one)
or the address itself.
"""

from __future__ import annotations

API_KEY = "test-api-key"


def platform_env(platform, key: str = API_KEY, **extra: str | None) -> dict[str, str | None]:
    url = platform if isinstance(platform, str) else platform.url
    return {"QUORVAN_API_KEY": key, "QUORVAN_API_URL": url, **extra}
