#!/usr/bin/env python3
"""Test of check_includes.py: it passes a tree that only includes downwards and fails, naming
the file, the include and the rule, on each kind of include that points the wrong way."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check_includes.py")

CLEAN = {
    "engine/core/Object.h": "",
    "engine/render/Sprite.h": '#include "engine/core/Object.h"\n',
    "engine/ui/Image.h": '#include "engine/render/Sprite.h"\n#include <vector>\n',
    "services/analytics/Log.h": '#include "engine/core/Object.h"\n',
    "game/dig/Dig.cpp": '#include "engine/ui/Image.h"\n#include "services/analytics/Log.h"\n',
    "app/main.cpp": '#include "game/dig/Dig.cpp"\n',
    "tests/engine/ui/ImageTest.cpp": '#include "engine/ui/Image.h"\n#include "tests/support/TestWorld.h"\n',
    "tests/support/TestWorld.h": '#include "engine/core/Object.h"\n',
    "tests/support/game/Scene.h": '#include "game/dig/Dig.cpp"\n',
}

# (planted file, its text, what the report must say)
PLANTED = [
    ("engine/core/Bad.h", '#include "game/dig/Dig.cpp"\n', "engine may not include game"),
    ("services/analytics/Bad.cpp", '#  include "ads/Banner.h"\n', "services may not include ads"),
    ("engine/render/Bad.cpp", '#include "engine/ui/Image.h"\n', "engine/render may not include engine/ui"),
    ("tests/engine/ui/BadTest.cpp", '#include "tests/support/game/Scene.h"\n', "engine may not include game"),
    ("tests/support/Bad.h", '#include "services/analytics/Log.h"\n', "engine may not include services"),
]


def write(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def run(root):
    p = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
    return p.returncode, p.stdout


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        write(root, CLEAN)
        code, out = run(root)
        if code != 0:
            failures.append(f"clean tree rejected:\n{out}")
    for rel, text, rule in PLANTED:
        with tempfile.TemporaryDirectory() as root:
            write(root, CLEAN)
            write(root, {rel: text})
            code, out = run(root)
            include = text.split('"')[1]
            if code == 0:
                failures.append(f"{rel}: planted upward include passed")
            elif rel not in out or include not in out or rule not in out:
                failures.append(f"{rel}: report does not name the file, '{include}' and '{rule}':\n{out}")
    # Folders the checker has no order for are still held to "no cycles".
    with tempfile.TemporaryDirectory() as root:
        write(root, CLEAN)
        write(root, {"engine/physics/Body.h": '#include "engine/jobs/Pool.h"\n',
                     "engine/jobs/Pool.h": '#include "engine/physics/Body.h"\n'})
        code, out = run(root)
        if code == 0 or "engine/jobs and engine/physics reach each other" not in out.replace(
                "engine/physics and engine/jobs", "engine/jobs and engine/physics"):
            failures.append(f"a cycle between new folders passed or was not named:\n{out}")
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
