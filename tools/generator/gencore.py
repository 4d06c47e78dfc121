"""Core of the code generator: the service description as a checked type model,
the banner every generated file carries, and writing or checking the output tree.

Emitters (types_gen, ...) get the Model and return an Emission; they never touch
the file system themselves.
"""

import dataclasses
import json
import re
from pathlib import Path
from typing import Dict, List, Optional

GENERATOR = "tools/generator/dpcgen.py"
DESCRIPTION = "service/DPCService.json"
OUTPUT_DIR = "generated"
INCLUDE_DIR = OUTPUT_DIR + "/includes"

# Built-in C++ types a scalar alias may name, with the header that declares them.
BUILTINS = {
    "std::uint8_t": "<cstdint>",
    "std::uint16_t": "<cstdint>",
    "std::uint32_t": "<cstdint>",
    "std::uint64_t": "<cstdint>",
    "std::int8_t": "<cstdint>",
    "std::int32_t": "<cstdint>",
    "float": None,
    "double": None,
    "bool": None,
    "ara::core::String": '"ara/core/string.h"',
}

_IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
# C++ keywords, which no type, field or event may be named.
_CPP_KEYWORDS = {
    "alignas", "alignof", "asm", "auto", "bool", "case", "catch", "char", "class", "const",
    "constexpr", "const_cast", "continue", "decltype", "default", "delete", "do", "double",
    "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
    "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept",
    "nullptr", "operator", "private", "protected", "public", "register", "reinterpret_cast",
    "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
    "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while",
    "and", "or", "not", "xor", "bitand", "bitor", "compl",
}
# Member names every record declares besides its fields.
RECORD_MEMBERS = {"IsPlane", "enumerate", "fun", "F"}


class DescriptionError(Exception):
    """The service description is malformed or inconsistent."""


@dataclasses.dataclass
class Field:
    name: str
    type: "TypeInfo"


@dataclasses.dataclass
class TypeInfo:
    """One named type of the description: scalar alias, fixed array, list, matrix or record."""

    kind: str  # "scalar", "array", "vector", "matrix" or "record"
    namespace: str  # "" for the root namespace
    name: str
    builtin: Optional[str] = None  # scalar alias of a built-in type
    target: Optional["TypeInfo"] = None  # scalar alias of another alias
    element: Optional["TypeInfo"] = None  # array, list and matrix (row type)
    size: int = 0  # array length, matrix row count
    fields: List[Field] = dataclasses.field(default_factory=list)

    @property
    def qname(self) -> str:
        """The type's name as the description and the generated code spell it."""
        return f"{self.namespace}::{self.name}" if self.namespace else self.name

    @property
    def header(self) -> str:
        """Include path of the type's header, relative to the include directory."""
        prefix = self.namespace.replace("::", "/") + "/" if self.namespace else ""
        return f"{prefix}impl_type_{self.name.lower()}.h"

    def is_scalar_value(self) -> bool:
        """A scalar held in place: every scalar alias but the string."""
        base = self
        while base.target is not None:
            base = base.target
        return base.kind == "scalar" and base.builtin != "ara::core::String"


def is_plane(record: TypeInfo) -> bool:
    """True when every field is an in-place scalar or a fixed array of such scalars.

    That is the shape a peer may copy as one block; strings, lists, nested records,
    arrays of records and matrices (arrays of arrays) make a record non-plane.
    """
    for field in record.fields:
        t = field.type
        if t.kind == "array":
            t = t.element
        if not t.is_scalar_value():
            return False
    return True


@dataclasses.dataclass
class Event:
    name: str
    payload: TypeInfo
    id: int


@dataclasses.dataclass
class Service:
    namespace: str
    name: str
    identifier: str
    version: str
    events: List[Event]


@dataclasses.dataclass
class Model:
    types: Dict[str, TypeInfo]  # by qualified name, in description order
    service: Service

    def of_kind(self, kind: str) -> List[TypeInfo]:
        return [t for t in self.types.values() if t.kind == kind]


@dataclasses.dataclass
class Emission:
    """What one emitter contributes: files by path relative to the project root,
    and a section of generated/CMakeLists.txt."""

    files: Dict[str, str]
    cmake: str = ""


def _check_identifier(name: str, what: str) -> None:
    if not _IDENTIFIER.match(name) or name in _CPP_KEYWORDS:
        raise DescriptionError(f"{what} '{name}' is not a usable C++ identifier")


def _require(entry: dict, keys, what: str) -> None:
    missing = [k for k in keys if k not in entry]
    if missing:
        raise DescriptionError(f"{what}: missing {', '.join(missing)} in {entry}")


def load(path: Path) -> Model:
    """Reads and checks the description; every inconsistency raises DescriptionError."""
    try:
        raw = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as err:
        raise DescriptionError(f"cannot read {path}: {err}") from err

    types: Dict[str, TypeInfo] = {}

    def declare(t: TypeInfo) -> None:
        for part in t.namespace.split("::") if t.namespace else []:
            _check_identifier(part, "namespace")
        _check_identifier(t.name, "type name")
        if t.qname in types:
            raise DescriptionError(f"type '{t.qname}' declared twice")
        types[t.qname] = t

    pending = []  # (type, json entry) resolved once every name is declared
    for section, kind in (("scalars", "scalar"), ("arrays", "array"), ("vectors", "vector"),
                          ("matrices", "matrix"), ("records", "record")):
        for entry in raw.get(section, []):
            _require(entry, ["name"], section)
            t = TypeInfo(kind=kind, namespace=entry.get("namespace", ""), name=entry["name"])
            declare(t)
            pending.append((t, entry))

    def lookup(name: str, user: str) -> TypeInfo:
        if name not in types:
            raise DescriptionError(f"{user} uses unknown type '{name}'")
        return types[name]

    for t, entry in pending:
        if t.kind == "scalar":
            _require(entry, ["type"], t.qname)
            if entry["type"] in BUILTINS:
                t.builtin = entry["type"]
            else:
                t.target = lookup(entry["type"], t.qname)
                if t.target.kind != "scalar":
                    raise DescriptionError(f"scalar '{t.qname}' aliases non-scalar '{t.target.qname}'")
        elif t.kind == "array":
            _require(entry, ["element", "size"], t.qname)
            t.element, t.size = lookup(entry["element"], t.qname), entry["size"]
        elif t.kind == "vector":
            _require(entry, ["element"], t.qname)
            t.element = lookup(entry["element"], t.qname)
        elif t.kind == "matrix":
            _require(entry, ["row", "rows"], t.qname)
            t.element, t.size = lookup(entry["row"], t.qname), entry["rows"]
            if t.element.kind != "array":
                raise DescriptionError(f"matrix '{t.qname}' has a row type that is not an array")
        else:
            _require(entry, ["fields"], t.qname)
            for f in entry["fields"]:
                _require(f, ["name", "type"], t.qname)
                t.fields.append(Field(f["name"], lookup(f["type"], t.qname)))
        if t.kind in ("array", "matrix") and (not isinstance(t.size, int) or t.size <= 0):
            raise DescriptionError(f"'{t.qname}' needs a positive size")

    _check_records(types)
    _check_headers(types)
    service = _load_service(raw, types)
    return Model(types=types, service=service)


def _check_records(types: Dict[str, TypeInfo]) -> None:
    for t in types.values():
        if t.kind != "record":
            continue
        if not t.fields:
            raise DescriptionError(f"record '{t.qname}' has no fields")
        seen = set()
        for f in t.fields:
            _check_identifier(f.name, f"field of '{t.qname}'")
            if f.name in seen or f.name in RECORD_MEMBERS:
                raise DescriptionError(f"field '{f.name}' of '{t.qname}' clashes with another member")
            seen.add(f.name)
        # A field must not hide a type name that the record's declarations spell.
        spelled = {f.type.qname.split("::")[0] for f in t.fields}
        clash = seen & spelled
        if clash:
            raise DescriptionError(f"fields {sorted(clash)} of '{t.qname}' hide type names")
    # Records hold arrays and nested records in place, so they must not contain themselves.
    state: Dict[str, int] = {}

    def visit(t: TypeInfo, chain: List[str]) -> None:
        if state.get(t.qname) == 2:
            return
        if state.get(t.qname) == 1:
            raise DescriptionError("type contains itself: " + " -> ".join(chain + [t.qname]))
        state[t.qname] = 1
        inner = [f.type for f in t.fields] if t.kind == "record" else (
            [t.element] if t.kind in ("array", "matrix") else [])
        for sub in inner:
            visit(sub, chain + [t.qname])
        state[t.qname] = 2

    for t in types.values():
        visit(t, [])


def _check_headers(types: Dict[str, TypeInfo]) -> None:
    headers: Dict[str, str] = {}
    for t in types.values():
        other = headers.setdefault(t.header, t.qname)
        if other != t.qname:
            raise DescriptionError(f"'{t.qname}' and '{other}' would share the header {t.header}")


def _load_service(raw: dict, types: Dict[str, TypeInfo]) -> Service:
    if "service" not in raw:
        raise DescriptionError("no service section")
    s = raw["service"]
    _require(s, ["namespace", "name", "identifier", "version", "events"], "service")
    for part in s["namespace"].split("::"):
        _check_identifier(part, "service namespace")
    _check_identifier(s["name"], "service name")
    events: List[Event] = []
    names, ids = set(), set()
    for e in s["events"]:
        _require(e, ["name", "payload", "id"], "event")
        _check_identifier(e["name"], "event name")
        payload = types.get(e["payload"])
        if payload is None or payload.kind != "record":
            raise DescriptionError(f"event '{e['name']}' carries '{e['payload']}', which is no record")
        if not isinstance(e["id"], int) or not 0 <= e["id"] <= 0xFFFFFFFF:
            raise DescriptionError(f"event '{e['name']}' needs an unsigned 32-bit id")
        if e["name"] in names or e["id"] in ids:
            raise DescriptionError(f"event '{e['name']}' repeats a name or id")
        names.add(e["name"])
        ids.add(e["id"])
        events.append(Event(e["name"], payload, e["id"]))
    return Service(s["namespace"], s["name"], s["identifier"], s["version"], events)


def cpp_string(text: str) -> str:
    """A C++ string literal holding text."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"')
    if any(ord(c) < 0x20 or ord(c) > 0x7E for c in escaped):
        raise DescriptionError(f"text {text!r} holds characters other than printable ASCII")
    return f'"{escaped}"'


def in_namespace(namespace: str, body: str) -> str:
    """body inside the (possibly nested) namespace; unchanged for the root namespace."""
    if not namespace:
        return body
    return f"namespace {namespace} {{\n\n{body}\n}}  // namespace {namespace}\n"


def cpp_header(include_path: str, summary: str, include_groups: List[List[str]], body: str) -> str:
    """A header: summary comment, include guard, include groups separated by blank lines, body."""
    guard = re.sub(r"[^A-Za-z0-9]", "_", include_path).upper() + "_"
    includes = "\n".join("".join(f"#include {inc}\n" for inc in group) for group in include_groups if group)
    if includes:
        includes += "\n"
    return (f"// {summary}\n"
            f"#ifndef {guard}\n"
            f"#define {guard}\n\n"
            f"{includes}"
            f"{body}\n"
            f"#endif  // {guard}\n")


def banner(path: str) -> str:
    """The opening comment of every generated file."""
    lead = "#" if path.endswith(".txt") or path.endswith(".cmake") else "//"
    return (f"{lead} Generated by {GENERATOR} from {DESCRIPTION}.\n"
            f"{lead} Do not edit: change the description or the generator and regenerate.\n")


def render(files: Dict[str, str]) -> Dict[str, str]:
    """The final text of each file: banner, then the emitter's body."""
    return {path: banner(path) + body for path, body in files.items()}


def _generated_files_on_disk(root: Path) -> Dict[str, Path]:
    out = root / OUTPUT_DIR
    if not out.is_dir():
        return {}
    return {p.relative_to(root).as_posix(): p for p in out.rglob("*") if p.is_file()}


def _carries_banner(path: Path) -> bool:
    try:
        with path.open(encoding="utf-8") as f:
            return f"Generated by {GENERATOR}" in f.readline()
    except (OSError, UnicodeDecodeError):
        return False


def write(root: Path, files: Dict[str, str]) -> List[str]:
    """Writes changed files and removes generated files no emitter produces any more.

    Returns the paths it wrote or removed. Files in the output tree that do not carry
    the banner are left alone.
    """
    touched = []
    for rel, text in sorted(files.items()):
        path = root / rel
        if path.is_file() and path.read_text(encoding="utf-8") == text:
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
        touched.append(rel)
    for rel, path in sorted(_generated_files_on_disk(root).items()):
        if rel not in files and _carries_banner(path):
            path.unlink()
            touched.append(rel)
    return touched


def check(root: Path, files: Dict[str, str]) -> List[str]:
    """Compares the output tree with what the generator would write; returns the differences."""
    problems = []
    for rel, text in sorted(files.items()):
        path = root / rel
        if not path.is_file():
            problems.append(f"missing: {rel}")
        elif path.read_text(encoding="utf-8") != text:
            problems.append(f"differs: {rel}")
    for rel in sorted(_generated_files_on_disk(root)):
        if rel not in files:
            problems.append(f"extra:   {rel}")
    return problems
