"""scripts/check-text-hashes, which scripts/test runs over the program's
code, run here over one-line sources: each container or hash of a text
that does not hash with util::KeyedStringHash is named with its line, and
everything else passes."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("ZELK_SOURCE_DIR") or Path(__file__).resolve().parents[2])
SCRIPT = SOURCE / "scripts" / "check-text-hashes"

SET = "unordered_set keyed by text hashes with"
MAP = "unordered_map keyed by text hashes with"
STD_HASH = "std::hash of a text"

# (source, what the check names on its line, in order: nothing when it passes)
CASES = [
    ("std::unordered_set<std::string> names;", [f"{SET} std::hash"]),
    ("std::unordered_set<std::string_view> names;", [f"{SET} std::hash"]),
    ("std::unordered_set<const std::string_view> names;", [f"{SET} std::hash"]),
    ("std::unordered_map<std::string, int> counts;", [f"{MAP} std::hash"]),
    ("std::unordered_map<std::string_view, int, std::hash<std::string_view>> counts;",
     [f"{MAP} std::hash<std::string_view>", STD_HASH]),
    ("std::unordered_multimap<::std::string, int> counts;", [f"{MAP} std::hash"]),
    ("std::unordered_set<std::string, NameHash> names;", [f"{SET} NameHash"]),
    ("std::unordered_set<\n    std::string_view,\n    Hash> names;", [f"{SET} Hash"]),
    ("auto h = std::hash<std::string>{}(name);", [STD_HASH]),
    ("auto h = std::hash<std::string_view>{}(name);", [STD_HASH]),
    ("util::TextSet names;", []),
    ("std::unordered_set<std::string, util::KeyedStringHash> names;", []),
    ("std::unordered_map<std::string_view, int, util::KeyedStringHash, std::equal_to<>> counts;", []),
    ("std::unordered_set<int> ids;", []),
    ("std::unordered_map<int, std::string> names;", []),
    ("auto h = std::hash<int>{}(1);", []),
    ("std::set<std::string> ordered;", []),
    ("// std::unordered_set<std::string> in a comment", []),
    ('const char* text = "std::hash<std::string>";', []),
]


@pytest.fixture(scope="module")
def checked(tmp_path_factory):
    """The files of every case, one each, and the check's one run over them
    all. A line of code comes before each case, so that the line named is
    the case's own."""
    folder = tmp_path_factory.mktemp("sources")
    paths = []
    for index, (source, _) in enumerate(CASES):
        path = folder / f"case{index}.cpp"
        path.write_text("#include <string>\n" + source + "\n")
        paths.append(path)
    done = subprocess.run([sys.executable, str(SCRIPT), *map(str, paths)], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 1, done
    return paths, done.stderr


@pytest.mark.parametrize("index", range(len(CASES)), ids=[c[0].split("\n")[0] for c in CASES])
def test_each_text_hash_but_the_keyed_one_is_named_with_its_line(checked, index):
    paths, named = checked
    expected = CASES[index][1]
    lines = [line for line in named.splitlines() if line.startswith(f"  {paths[index]}:")]
    assert lines == [f"  {paths[index]}:2: {what}" for what in expected], named


def test_a_clean_file_passes(tmp_path):
    path = tmp_path / "clean.cpp"
    path.write_text("util::TextSet names;\n")
    done = subprocess.run([sys.executable, str(SCRIPT), str(path)], capture_output=True, text=True, timeout=60)
    assert (done.returncode, done.stderr) == (0, ""), done
