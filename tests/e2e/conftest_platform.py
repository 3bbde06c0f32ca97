"""Loads the stand-in platform (platform.py, whose name a standard module
also has) and offers it to tests as the `platform` fixture.

    from conftest_platform import Platform, platform  # noqa: F401
"""

import importlib.util
import os
import sys

import pytest

_HERE = os.path.dirname(os.path.abspath(__file__))


def _load():
    name = "zelk_stand_in_platform"
    if name in sys.modules:
        return sys.modules[name]
    spec = importlib.util.spec_from_file_location(name, os.path.join(_HERE, "platform.py"))
    module = importlib.util.module_from_spec(spec)
    sys.modules[name] = module
    spec.loader.exec_module(module)
    return module


Platform = _load().Platform
PLATFORM_SCRIPT = os.path.join(_HERE, "platform.py")


@pytest.fixture
def platform():
    """A started stand-in platform, stopped after the test."""
    server = Platform().start()
    try:
        yield server
    finally:
        server.stop()
