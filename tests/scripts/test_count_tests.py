#!/usr/bin/env python3
"""scripts/count-tests, as scripts/test runs it, on a tree of suites that misbehave on purpose
(tests/scripts/count-tests): a suite whose process ends with status 0 before its failing case makes
the run red and is named; a case that skips itself is counted as skipped, not passed; an
each-case suite that loses a case, a suite that cannot list its cases and a process that fails
after its cases passed are each red and named.

    test_count_tests.py [CXX_COMPILER [GENERATOR]]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COUNT = os.path.join(ROOT, "scripts", "count-tests")
FIXTURE = os.path.join(ROOT, "tests", "scripts", "count-tests")
COMPILER = sys.argv[1] if len(sys.argv) > 1 else None
GENERATOR = sys.argv[2] if len(sys.argv) > 2 else None
SUMMARY = re.compile(r"^count-tests: .*: (\d+) passed, (\d+) failed, (\d+) skipped$")


class CountTestsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The tree runs the sanitized share of the suites that start the executable, as the
        # sanitized tree of scripts/test does; the other share gets a tree of its own.
        cls.tree = cls.fixture_tree("sanitized")
        cls.app_runs_tree = cls.fixture_tree("app-runs")

    @classmethod
    def fixture_tree(cls, test_set):
        tree = tempfile.mkdtemp(prefix="count-tests")
        configure = ["cmake", "-S", FIXTURE, "-B", tree, f"-DRZ4_ROOT={ROOT}", f"-DRZ4_TEST_SET={test_set}"]
        if COMPILER:
            configure.append(f"-DCMAKE_CXX_COMPILER={COMPILER}")
        if GENERATOR:
            configure += ["-G", GENERATOR]
        # The fixture's suites are built plainly, whatever flags the project's tree is built with.
        environment = {k: v for k, v in os.environ.items() if k not in ("CXXFLAGS", "LDFLAGS")}
        for command in (configure, ["cmake", "--build", tree, "-j", "2"]):
            built = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   env=environment)
            if built.returncode != 0:
                shutil.rmtree(tree, ignore_errors=True)
                raise AssertionError(f"{' '.join(command)} failed:\n{built.stdout}")
        # CTest learns the each-case suites' cases once, as a first run in a fresh tree does.
        subprocess.run(["ctest", "-N"], cwd=tree, stdout=subprocess.DEVNULL, check=True)
        return tree

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree, ignore_errors=True)
        shutil.rmtree(cls.app_runs_tree, ignore_errors=True)

    def run_label(self, label, **environment):
        """(exit status, (passed, failed, skipped), what it said on standard error) of the run of
        the suites labelled `label`."""
        return self.run_count(["-L", f"^{label}$"], **environment)

    def run_count(self, arguments, tree=None, **environment):
        """The same for a run with these CTest arguments (in the fixture's sanitized tree unless
        another is given)."""
        result = subprocess.run([sys.executable, COUNT, tree or self.tree, "-j", "2", *arguments],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300,
                                env={**os.environ, **environment})
        last = result.stdout.strip().splitlines()[-1]
        match = SUMMARY.match(last)
        self.assertIsNotNone(match, result.stdout)
        return result.returncode, tuple(int(n) for n in match.groups()), result.stderr

    def test_suites_that_pass_count_each_case_and_the_run_is_green(self):
        # Two plain cases, two of a parameter, and a script; the disabled case is not counted.
        code, counts, said = self.run_label("clean")
        self.assertEqual((code, counts), (0, (4, 0, 0)), said)

    def test_a_suite_whose_process_ends_early_with_status_zero_is_red_and_named(self):
        code, (passed, failed, _), said = self.run_label("lost")
        self.assertEqual(code, 1, said)
        self.assertEqual(passed, 0, said)
        self.assertEqual(failed, 3, said)
        self.assertIn("suite fake_lost lost 3 of its 3 cases", said)
        self.assertIn("Lost.FailsButNeverRuns", said)

    def test_a_case_that_skips_itself_is_counted_as_skipped(self):
        # A case of a whole suite and a script that says it skipped through its return code.
        code, counts, said = self.run_label("skips")
        self.assertEqual((code, counts), (0, (1, 0, 2)), said)

    def test_an_each_case_suite_counts_its_skip_and_names_the_case_it_lost(self):
        code, counts, said = self.run_label("each")
        self.assertEqual((code, counts), (1, (1, 1, 1)), said)
        self.assertIn("suite fake_each lost 1 of its 3 cases", said)
        self.assertIn("Each.EndsTheProcessWithStatusZero", said)

    def test_a_suite_that_cannot_list_its_cases_is_red_and_named(self):
        code, (passed, failed, _), said = self.run_label("unlisted", FAKE_LISTING_FAILS="1")
        self.assertEqual(code, 1, said)
        self.assertGreaterEqual(failed, 1, said)
        self.assertIn("suite fake_unlisted cannot list its cases", said)

    def test_a_process_that_fails_after_its_cases_passed_is_red_and_named(self):
        code, counts, said = self.run_label("badexit")
        self.assertEqual((code, counts), (1, (1, 1, 0)), said)
        self.assertIn("fake_bad_exit failed although each of its cases passed", said)

    def test_a_rerun_of_the_failed_entries_counts_those_alone(self):
        with tempfile.TemporaryDirectory() as scratch:
            mark = os.path.join(scratch, "ran")
            code, counts, said = self.run_label("(clean|flaky)", FAKE_FLAKY_MARK=mark)
            self.assertEqual((code, counts), (1, (4, 1, 0)), said)
            code, counts, said = self.run_count(["--rerun-failed"], FAKE_FLAKY_MARK=mark)
            self.assertEqual((code, counts), (0, (1, 0, 0)), said)
            self.assertNotIn("lost", said)

    def test_a_repeated_entry_counts_once_by_its_last_run(self):
        with tempfile.TemporaryDirectory() as scratch:
            mark = os.path.join(scratch, "ran")
            code, counts, said = self.run_count(["-L", "^(clean|flaky)$", "--repeat", "until-pass:2"],
                                                FAKE_FLAKY_MARK=mark)
            self.assertEqual((code, counts), (0, (5, 0, 0)), said)
            code, counts, said = self.run_count(["-L", "^badexit$", "--repeat", "until-pass:2"])
            self.assertEqual((code, counts), (1, (1, 1, 0)), said)

    def test_the_cases_of_a_suite_that_starts_the_executable_run_once_between_the_two_trees(self):
        code, counts, said = self.run_label("shared")
        self.assertEqual((code, counts), (0, (1, 0, 0)), said)
        # The tree of unsanitized runs holds the other cases of those suites, and no other suite.
        code, counts, said = self.run_count(["-L", "^shared$"], tree=self.app_runs_tree)
        self.assertEqual((code, counts), (0, (2, 0, 0)), said)
        listed = subprocess.run(["ctest", "-N"], cwd=self.app_runs_tree, stdout=subprocess.PIPE, text=True,
                                check=True).stdout
        self.assertIn("Shared.Unsanitized", listed)
        self.assertIn("Shared.AlsoUnsanitized", listed)
        self.assertNotIn("Shared.UnderTheSanitizers", listed)
        self.assertNotIn("fake_clean", listed)

    def test_a_pattern_that_names_no_case_of_its_suite_is_red_and_named(self):
        # Its case would silently run in the other tree, or nowhere: in either tree it fails.
        for tree in (self.tree, self.app_runs_tree):
            code, counts, said = self.run_count(["-L", "^misnamed$"], tree=tree)
            self.assertEqual((code, counts[1]), (1, 1), said)
            self.assertIn("suite fake_misnamed holds no case its pattern Shared.NoSuchCase names", said)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
