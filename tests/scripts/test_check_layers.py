#!/usr/bin/env python3
"""scripts/check-layers against a small tree of its own: a clean tree passes, and each deliberate
violation below, put into that tree alone, is reported on its file and line."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "check-layers")

# A tree whose every include points down.
CLEAN = {
    "src/core/Value.h": "#pragma once\n#include <vector>\n",
    "src/core/Value.inl": '#include "core/Value.h"\n',
    "src/transfer/Transcript.h": '#pragma once\n#include "core/Value.h"\n#include <curl/curl.h>\n',
    "src/link/Console.cpp": '#include "core/Value.h"\n#include <boost/asio/io_context.hpp>\n',
    "src/controls/widgets/Button.h": '#pragma once\n#include "framework/model/Node.h"\n',
    "src/shell/Scene.cpp": '#include "controls/widgets/Button.h"\n#include "core/Value.h"\n',
    "src/screens/Screen.h": '#pragma once\n#include "shell/Scene.cpp"\n',
    "src/graphs/Graph.cpp": '#include "framework/gl/Renderer.h"\n',
    "src/datafiles/Sync.cpp": '#include "transfer/Transcript.h"\n',
    "framework/model/Node.h": "#pragma once\n",
    "framework/gl/Renderer.h": "#pragma once\n#include <GL/gl.h>\n",
    "framework/platform/Window.cpp": '#include "framework/gl/Renderer.h"\n#include <SDL2/SDL.h>\n',
    "app/main.cpp": '#include "screens/Screen.h"\n#include "framework/platform/Window.cpp"\n#include <SDL2/SDL.h>\n',
    "tools/fakeunit/Unit.cpp": '#include "core/Value.h"\n',
    "tests/shell/SceneTest.cpp": '#include "shell/Scene.cpp"\n#include "tools/fakeunit/Unit.cpp"\n',
    "tests/link/ConsoleTest.cpp": "#include <boost/asio/io_context.hpp>\n",
}

# (file, its text, what the report must say about its first line)
VIOLATIONS = [
    ("src/shell/Angle.cpp", "#include <core/Value.h>\n", "one of our headers"),
    ("src/shell/Tail.cpp", "#include <widgets/Button.h>\n", "one of our headers"),
    ("src/core/Bare.cpp", '#include "Value.h"\n', "not a path"),
    ("tests/shell/HasTest.cpp", '#if __has_include("Unit.cpp")\n#endif\n', "not a path"),
    ("src/core/Spelt.cpp", '#include "src/core/Value.h"\n', "names src/"),
    ("src/core/Up.cpp", '#include "screens/Screen.h"\n', "does not link"),
    ("src/graphs/Gl.cpp", "#include <GL/gl.h>\n", "is GL"),
    ("src/shell/Asio.cpp", "#include <boost/asio/io_context.hpp>\n", "is asio"),
    ("src/screens/Sdl.cpp", "#include <SDL2/SDL.h>\n", "is SDL"),
    ("src/shell/Gl.cpp", '#include "framework/gl/Renderer.h"\n', "does not link"),
    ("src/shell/Platform.cpp", '#include "framework/platform/Window.cpp"\n', "does not link"),
    ("src/shell/Transfer.cpp", '#include "transfer/Transcript.h"\n', "does not link"),
    # The data-file manager links the transfer privately: it does not pass it on.
    ("src/wizard/Transfer.cpp", '#include "transfer/Transcript.h"\n', "does not link"),
    ("src/core/Value2.inl", '#include "shell/Scene.cpp"\n', "does not link"),
    ("tools/fakeunit/Screen.cpp", '#include "screens/Screen.h"\n', "does not link"),
    ("fuzz/config/Fuzz.cpp", '#include "shell/Scene.cpp"\n', "does not link"),
    ("tools/newtool/main.cpp", '#include "core/Value.h"\n', "no folder of the layering table"),
    ("src/newlib/New.h", "#pragma once\n", "no folder of the layering table"),
    ("tests/shell/GlTest.cpp", "#include <GL/glext.h>\n", "is GL"),
]


def run(root):
    result = subprocess.run([sys.executable, CHECK, "--root", root], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=120)
    return result.returncode, result.stdout


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-layers")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        for path, text in CLEAN.items():
            self.write(path, text)

    def write(self, path, text):
        os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
        with open(os.path.join(self.root, path), "w") as f:
            f.write(text)

    def test_a_tree_whose_includes_point_down_passes(self):
        code, output = run(self.root)
        self.assertEqual(code, 0, output)

    def test_each_deliberate_violation_is_reported_on_its_line(self):
        for path, text, message in VIOLATIONS:
            with self.subTest(file=path):
                self.write(path, text)
                code, output = run(self.root)
                os.remove(os.path.join(self.root, path))
                self.assertEqual(code, 1, output)
                reported = [line for line in output.splitlines() if line.startswith(path + ":")]
                self.assertEqual(len(reported), 1, output)
                self.assertIn(message, reported[0])
                if "no folder" not in message:
                    self.assertTrue(reported[0].startswith(path + ":1: "), reported[0])

    def test_the_repository_itself_passes(self):
        code, output = run(ROOT)
        self.assertEqual(code, 0, output)


if __name__ == "__main__":
    unittest.main()
