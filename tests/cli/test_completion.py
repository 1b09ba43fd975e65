"""Bash completion offers what the programs take: each command's own options, nothing else."""

import re
import shlex
import subprocess
from pathlib import Path

import pytest

from conftest import APP, CTL, SIM, SOURCE, run

BASH_COMPLETION = Path("/usr/share/bash-completion/bash_completion")
COMPLETIONS = SOURCE / "packaging" / "completions"

pytestmark = pytest.mark.skipif(not BASH_COMPLETION.exists(), reason="bash-completion is missing")


def complete(program, line):
    """What bash offers for the last word of `line`, as the completion script sets it."""
    words = shlex.split(line) + ([""] if line.endswith(" ") else [])
    script = f"""
source {BASH_COMPLETION}
source {COMPLETIONS / program}
COMP_WORDS=({" ".join(shlex.quote(w) for w in words)})
COMP_CWORD={len(words) - 1}
COMP_LINE={shlex.quote(line)}
COMP_POINT=${{#COMP_LINE}}
_{program}
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
    done = subprocess.run(["bash", "-c", script], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return sorted(done.stdout.split())


COMMANDS = ["status", "download", "upload", "diff", "run", "stop", "trigger", "relay",
            "describe", "check", "log"]
# A value for each option that takes one; an accepted option then fails for other reasons.
VALUES = {"address": "127.0.0.1", "port": "1", "pin": "1", "timeout": "1", "svg": "x.svg",
          "png": "x.png", "png-width": "10", "pdf": "x.pdf", "width-mm": "85", "table": "md",
          "since": "2000-01-01", "serial": "1", "front-end": "app"}


def test_the_commands_are_offered_first():
    assert complete("orvexq7ctl", "orvexq7ctl ") == sorted(COMMANDS)
    assert complete("orvexq7ctl", "orvexq7ctl --port 23 d") == ["describe", "diff", "download"]


@pytest.mark.parametrize("command", COMMANDS)
def test_each_command_is_offered_the_options_the_tool_takes(command):
    offered = complete("orvexq7ctl", f"orvexq7ctl {command} --")
    every = complete("orvexq7ctl", "orvexq7ctl --")
    assert set(offered) <= set(every)
    for option in every:
        name = option[2:]
        if name in ("help", "version"):
            continue
        value = [VALUES[name]] if name in VALUES else []
        _, _, err = run(CTL, command, option, *value)
        refused = f"orvexq7ctl: {command} does not take {option}\n" in err
        assert (option in offered) != refused, f"{command} {option}: {err}"


def test_arguments_and_values_are_offered_where_they_are_words():
    assert complete("orvexq7ctl", "orvexq7ctl trigger ") == ["freerun", "none", "once", "stop"]
    assert complete("orvexq7ctl", "orvexq7ctl relay ") == ["close", "open"]
    assert complete("orvexq7ctl", "orvexq7ctl describe --table ") == ["csv", "md"]


OTHERS = [("orvexq7sim", SIM), ("orvexq7", APP)]


@pytest.mark.parametrize("name, program", OTHERS, ids=[o[0] for o in OTHERS])
def test_the_other_programs_are_offered_the_options_of_their_help(name, program):
    _, help_text, _ = run(program, "--help")
    listed = set(re.findall(r"^\s+(?:-\w, )?(--[\w-]+)", help_text, re.MULTILINE))
    assert complete(name, f"{name} --") == sorted(listed - {"--help-all"})
