"""README's examples, as the tests run them: `python3 readme_examples.py python` prints the
Python example (for mypy), `sh` the command-line examples."""

import re
import sys
from pathlib import Path

README = Path(__file__).resolve().parents[2] / "README.md"


def blocks(language, readme=README):
    """The fenced blocks of `language`, in README's order."""
    text = readme.read_text(encoding="utf-8")
    return [m.group(2) for m in re.finditer(r"^```(\w*)\n(.*?)^```", text, re.M | re.S)
            if m.group(1) == language]


def python_examples(readme=README):
    return blocks("python", readme)


def ctl_examples(readme=README):
    """Shell blocks that drive orvexq7ctl."""
    return [b for b in blocks("sh", readme) if "build/bin/orvexq7ctl" in b]


def simulator_lines(readme=README):
    """Each shell line that starts a simulator of its own."""
    lines = []
    for block in blocks("sh", readme):
        for line in block.splitlines():
            if line.startswith("build/bin/orvexq7sim"):
                lines.append(line.split("#")[0].strip())
    return lines


if __name__ == "__main__":
    chosen = python_examples() if sys.argv[1:] == ["python"] else ctl_examples()
    sys.stdout.write("\n".join(chosen))
