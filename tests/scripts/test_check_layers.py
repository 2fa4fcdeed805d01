#!/usr/bin/env python3
"""scripts/check-layers against a small tree of its own and a link graph written as CMake writes it:
a clean tree passes, each deliberate violation below, put into that tree alone, is reported on its
file and line, a private link is not passed on while a public one is, and a folder naming a target
CMake does not declare is reported. The repository itself passes with the graph its CMake files
declare."""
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
    # The data-file manager links the transfer publicly: the wizard, which links it, reaches it.
    "src/wizard/Fetch.cpp": '#include "transfer/Transcript.h"\n',
    "src/presets/Send.cpp": '#include "transfer/Transcript.h"\n',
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
    # The preset screens link the transfer privately: they do not pass it on.
    ("src/screens/Transfer.cpp", '#include "transfer/Transcript.h"\n', "does not link"),
    ("src/core/Value2.inl", '#include "shell/Scene.cpp"\n', "does not link"),
    ("tools/fakeunit/Screen.cpp", '#include "screens/Screen.h"\n', "does not link"),
    ("fuzz/config/Fuzz.cpp", '#include "shell/Scene.cpp"\n', "does not link"),
    ("tools/newtool/main.cpp", '#include "core/Value.h"\n', "no folder of the layering table"),
    ("src/newlib/New.h", "#pragma once\n", "no folder of the layering table"),
    ("tests/shell/GlTest.cpp", "#include <GL/glext.h>\n", "is GL"),
]


# The fixture's link graph, as link-graph.txt reads: target, folder of its CMakeLists.txt, public
# links, private links.
GRAPH = [
    ("fw_xml", "framework/xml", "", ""),
    ("fw_io", "framework/io", "", ""),
    ("fw_core", "framework", "fw_xml,fw_io", ""),
    ("fw_gl", "framework/gl", "fw_core", ""),
    ("fw_sdl", "framework/platform", "fw_gl,fw_core", ""),
    ("rz4_core", "src/core", "", ""),
    ("rz4_model", "src/model", "rz4_core", ""),
    ("rz4_formats", "src/formats", "rz4_core,fw_xml,fw_io", ""),
    ("rz4_transfer", "src/transfer", "", "rz4_core,fw_io"),
    ("rz4_link", "src/link", "rz4_core", ""),
    ("rz4_widgets", "src/controls", "fw_core,rz4_core", ""),
    ("rz4_table", "src/controls", "rz4_widgets", ""),
    ("rz4_binding", "src/controls", "rz4_table,rz4_link", ""),
    ("rz4_bound", "src/controls", "rz4_binding", ""),
    ("rz4_panel", "src/controls", "rz4_bound", ""),
    ("rz4_controls", "src/controls", "rz4_panel", ""),
    ("rz4_shell", "src/shell", "rz4_controls,rz4_formats,rz4_link", ""),
    ("rz4_dsp", "src/graphs/dsp", "rz4_core", ""),
    ("rz4_graphs", "src/graphs", "rz4_shell,rz4_dsp,fw_gl", ""),
    ("rz4_screens", "src/screens", "rz4_graphs,rz4_shell,rz4_presets", ""),
    ("rz4_datafiles", "src/datafiles", "rz4_shell,rz4_transfer", ""),
    ("rz4_presets", "src/presets", "rz4_shell", "rz4_transfer"),
    ("rz4_wizard", "src/wizard", "rz4_shell,rz4_datafiles", ""),
    ("rz4_app", "app", "rz4_screens,rz4_wizard,fw_sdl", ""),
    ("rz4control", "app", "", "rz4_app"),
    ("fakeunit_lib", "tools/fakeunit", "rz4_model", ""),
    ("fakeunit_presets", "tools/fakeunit", "fakeunit_lib", "rz4_formats"),
    ("demofiles_lib", "tools/demofiles", "", "rz4_formats"),
    ("rz4_fontgen", "tools/fontgen", "", ""),
    ("fuzz_config", "fuzz/config", "", "rz4_formats"),
    ("fuzz_streams", "fuzz/core", "", "rz4_core"),
    ("fuzz_datafiles", "fuzz/datafiles", "", "rz4_formats"),
    ("fuzz_listings", "fuzz/datafiles_sync", "", "rz4_datafiles"),
    ("fuzz_laws", "fuzz/laws", "", "rz4_model"),
    ("fuzz_console", "fuzz/link", "", "rz4_link"),
    ("fuzz_structure", "fuzz/model", "", "rz4_model"),
    ("fuzz_wiring", "fuzz/model", "", "rz4_model"),
    ("fuzz_panel", "fuzz/panel", "", "rz4_controls"),
    ("fuzz_preset_file", "fuzz/presets", "", "rz4_formats"),
    ("fuzz_xml", "fuzz/xml", "", "fw_core,fw_xml"),
]


def write_graph(path, rows):
    with open(path, "w") as graph:
        graph.write("".join("\t".join(row) + "\n" for row in rows))


def run(root, graph=None):
    command = [sys.executable, CHECK, "--root", root]
    if graph:
        command += ["--graph", graph]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    return result.returncode, result.stdout


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-layers")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        for path, text in CLEAN.items():
            self.write(path, text)
        self.graph = os.path.join(tempfile.mkdtemp(prefix="check-layers-graph"), "link-graph.txt")
        self.addCleanup(shutil.rmtree, os.path.dirname(self.graph), ignore_errors=True)
        write_graph(self.graph, GRAPH)

    def write(self, path, text):
        os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
        with open(os.path.join(self.root, path), "w") as f:
            f.write(text)

    def test_a_tree_whose_includes_point_down_passes(self):
        code, output = run(self.root, self.graph)
        self.assertEqual(code, 0, output)

    def test_each_deliberate_violation_is_reported_on_its_line(self):
        for path, text, message in VIOLATIONS:
            with self.subTest(file=path):
                self.write(path, text)
                code, output = run(self.root, self.graph)
                os.remove(os.path.join(self.root, path))
                self.assertEqual(code, 1, output)
                reported = [line for line in output.splitlines() if line.startswith(path + ":")]
                self.assertEqual(len(reported), 1, output)
                self.assertIn(message, reported[0])
                if "no folder" not in message:
                    self.assertTrue(reported[0].startswith(path + ":1: "), reported[0])

    def test_a_private_link_is_not_passed_on_and_a_public_one_is(self):
        # The wizard reaches the transfer only through the data-file manager's link.
        private = [row if row[0] != "rz4_datafiles" else ("rz4_datafiles", "src/datafiles", "rz4_shell",
                                                          "rz4_transfer") for row in GRAPH]
        write_graph(self.graph, private)
        code, output = run(self.root, self.graph)
        self.assertEqual(code, 1, output)
        self.assertIn('src/wizard/Fetch.cpp:1: "transfer/Transcript.h" is in a library rz4_wizard does not link',
                      output)
        self.assertEqual(len([line for line in output.splitlines() if "does not link" in line]), 1, output)

    def test_a_folder_naming_a_target_cmake_does_not_declare_is_reported(self):
        write_graph(self.graph, [row for row in GRAPH if row[0] != "rz4_dsp"])
        code, output = run(self.root, self.graph)
        self.assertEqual(code, 1, output)
        self.assertIn("src/graphs/dsp/: the folder table names rz4_dsp, which CMake does not declare", output)

    def test_the_repository_itself_passes(self):
        # With the graph of a tree configured for the purpose from the CMake files.
        code, output = run(ROOT)
        self.assertEqual(code, 0, output)


if __name__ == "__main__":
    unittest.main()
