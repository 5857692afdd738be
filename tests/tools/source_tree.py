"""Runs a source checker of tools/ on a small tree written for one case."""

import os
import subprocess
import sys
import tempfile


def run_checker(checker, tree):
    """Writes tree ({path: text}) into a folder of its own, runs the checker
    on it and removes the folder; returns the exit code and the output."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, "-B", checker, root], capture_output=True, text=True)
        return done.returncode, done.stdout
