"""Tests of the generator's command line: writing, --check and broken descriptions.

Each test works on a copy of the description in a temporary project root.
"""

import json
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
GENERATOR = ROOT / "tools" / "generator" / "dpcgen.py"
DESCRIPTION = "service/DPCService.json"


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="dpcgen-test-"))
        (self.root / "service").mkdir()
        shutil.copy(ROOT / DESCRIPTION, self.root / DESCRIPTION)

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_generator(self, *args):
        return subprocess.run([sys.executable, str(GENERATOR), "--root", str(self.root), *args],
                              capture_output=True, text=True, check=False)

    def edit_description(self, change):
        path = self.root / DESCRIPTION
        description = json.loads(path.read_text())
        change(description)
        path.write_text(json.dumps(description))

    def test_written_tree_passes_check(self):
        self.assertEqual(self.run_generator().returncode, 0)
        result = self.run_generator("--check")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue((self.root / "generated/includes/dpc/impl_type_rmsmmessage.h").is_file())
        self.assertTrue((self.root / "generated/includes/impl_type_uint8_t.h").is_file())

    def test_check_lists_differing_missing_and_extra_files(self):
        self.run_generator()
        (self.root / "generated/includes/dpc/impl_type_laneinfo.h").write_text("// edited\n")
        (self.root / "generated/includes/impl_type_uint8.h").unlink()
        (self.root / "generated/includes/dpc/impl_type_stale.h").write_text("// stale\n")

        result = self.run_generator("--check")

        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.splitlines(), [
            "differs: generated/includes/dpc/impl_type_laneinfo.h",
            "missing: generated/includes/impl_type_uint8.h",
            "extra:   generated/includes/dpc/impl_type_stale.h",
        ])

    def test_writing_removes_generated_leftovers_but_keeps_foreign_files(self):
        self.run_generator()
        includes = self.root / "generated/includes/dpc"
        leftover = includes / "impl_type_removedrecord.h"
        shutil.copy(includes / "impl_type_laneinfo.h", leftover)
        foreign = self.root / "generated/README.txt"
        foreign.write_text("kept\n")

        self.assertEqual(self.run_generator().returncode, 0)

        self.assertFalse(leftover.exists())
        self.assertTrue(foreign.is_file())

    def test_broken_descriptions_are_refused_with_a_reason(self):
        cases = {
            "unknown type": lambda d: d["records"][0]["fields"][0].update(type="UInt7"),
            "repeated event id": lambda d: d["service"]["events"][1].update(id=d["service"]["events"][0]["id"]),
            "event of a non-record": lambda d: d["service"]["events"][0].update(payload="UInt8"),
            "event named like a proxy member": lambda d: d["service"]["events"][0].update(name="OfferService"),
            "field named like a member": lambda d: d["records"][0]["fields"][0].update(name="enumerate"),
            "keyword as field name": lambda d: d["records"][0]["fields"][0].update(name="class"),
            "record containing itself": lambda d: d["records"][0]["fields"].append(
                {"name": "self", "type": "dpc::" + d["records"][0]["name"]}),
        }
        for name, change in cases.items():
            with self.subTest(name):
                shutil.copy(ROOT / DESCRIPTION, self.root / DESCRIPTION)
                self.edit_description(change)

                result = self.run_generator()

                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.startswith("dpcgen: "), result.stderr)
                self.assertFalse((self.root / "generated").exists())

    def test_unreadable_description_is_refused(self):
        (self.root / DESCRIPTION).write_text("{ not json")
        result = self.run_generator()
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot read", result.stderr)


if __name__ == "__main__":
    unittest.main()
