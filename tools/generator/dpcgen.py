#!/usr/bin/env python3
"""Generates the code of the service DPCService from service/DPCService.json into generated/.

    python3 tools/generator/dpcgen.py          writes every generated file
    python3 tools/generator/dpcgen.py --check  compares instead; lists differing, missing
                                                and extra files and exits 1 if any

Each emitter module has emit(model) -> gencore.Emission; generated/CMakeLists.txt is
assembled from the emitters' CMake sections in the order of EMITTERS.
"""

import argparse
import importlib
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import gencore  # noqa: E402  (needs the path above)

# Emitters in dependency order of the targets they declare.
EMITTERS = ("types_gen", "service_gen", "wire_gen")

CMAKE_HEAD = "# Targets of the generated code, one section per emitter.\n"


def generate(model: gencore.Model) -> dict:
    files = {}
    sections = []
    for name in EMITTERS:
        emission = importlib.import_module(name).emit(model)
        clash = files.keys() & emission.files.keys()
        if clash:
            raise gencore.DescriptionError(f"{name} emits files another emitter emits: {sorted(clash)}")
        files.update(emission.files)
        if emission.cmake:
            sections.append(emission.cmake)
    files[f"{gencore.OUTPUT_DIR}/CMakeLists.txt"] = CMAKE_HEAD + "".join("\n" + s for s in sections)
    return gencore.render(files)


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="compare with the files on disk instead of writing")
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[2],
                        help="project root (default: the checkout this script lies in)")
    args = parser.parse_args(argv)

    try:
        files = generate(gencore.load(args.root / gencore.DESCRIPTION))
    except gencore.DescriptionError as err:
        print(f"dpcgen: {err}", file=sys.stderr)
        return 2

    if args.check:
        problems = gencore.check(args.root, files)
        for line in problems:
            print(line)
        if problems:
            print(f"dpcgen: {len(problems)} generated file(s) out of date; run {gencore.GENERATOR}",
                  file=sys.stderr)
            return 1
        return 0

    for rel in gencore.write(args.root, files):
        print(f"updated {rel}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
