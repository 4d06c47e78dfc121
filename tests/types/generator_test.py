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

    def test_records_the_wire_format_cannot_carry_unchanged_are_refused(self):
        cases = {
            "field named like its record": (
                lambda d: d["records"][0]["fields"][0].update(name=d["records"][0]["name"]),
                "is named like its record"),
            "name starting with an underscore": (
                lambda d: d["records"][0]["fields"][0].update(name="_reserved"),
                "starts with '_'"),
            "list of arrays": (
                lambda d: d["vectors"].append({"namespace": "dpc", "name": "vector_array",
                                               "element": "dpc::array_uint8_10"})
                or d["records"][0]["fields"].append({"name": "arrays", "type": "dpc::vector_array"}),
                "no list of arrays"),
            "records sharing a C name": (
                lambda d: d["records"].append({"name": "dpc_SM4Decision", "fields": [{"name": "x", "type": "UInt8"}]}),
                "would both be the C type dpc_SM4Decision"),
        }
        for name, (change, reason) in cases.items():
            with self.subTest(name):
                shutil.copy(ROOT / DESCRIPTION, self.root / DESCRIPTION)
                self.edit_description(change)

                result = self.run_generator()

                self.assertEqual(result.returncode, 2)
                self.assertIn(reason, result.stderr)
                self.assertFalse((self.root / "generated").exists())

    def test_check_covers_the_wire_files(self):
        self.run_generator()
        (self.root / "generated/idl/DPCService.idl").write_text("// edited\n")
        (self.root / "generated/src/wire/dpcservice_wire.cpp").unlink()

        result = self.run_generator("--check")

        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.splitlines(), [
            "differs: generated/idl/DPCService.idl",
            "missing: generated/src/wire/dpcservice_wire.cpp",
        ])

    def test_idl_keeps_names_escaping_idl_keywords(self):
        self.run_generator()
        idl = (self.root / "generated/idl/DPCService.idl").read_text()

        self.assertIn("module dpc {\n", idl)
        self.assertIn("  @final\n  struct _attribute {\n", idl)  # dpc::attribute
        self.assertIn("  @final\n  struct _Object {\n", idl)  # dpc::Object
        self.assertIn("    _attribute point_attri;\n", idl)
        self.assertIn("    sequence<ObjectTrim> ba_obj_list2sm;\n", idl)
        self.assertIn("  typedef LineGeometry array_LineGeometry_4[4];\n", idl)
        self.assertIn("  double velocity_covariance[3][3];\n", idl)  # root-level LidarObjects
        self.assertIn("idlc -f case-sensitive", idl)

    def test_unreadable_description_is_refused(self):
        (self.root / DESCRIPTION).write_text("{ not json")
        result = self.run_generator()
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot read", result.stderr)


if __name__ == "__main__":
    unittest.main()
