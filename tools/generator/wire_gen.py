"""Emitter of the wire types of the "dds" binding: an IDL description of every record
(generated/idl/<Service>.idl, the documented wire format), the conversions between each
record and the C struct idlc makes of it, field by field over the hand-written conversions of
ara/com/dds/wire_conversions.h, with a registrar that hands them to
ara::com::dds at static initialisation, the library target dpc_wire and the target
dpc_service_dds, which programs of the service link to have the binding and the wire types.

IDL mapping: namespaces become modules, records become @final structs with their
fields in enumerate order and under the same names, scalar aliases become the IDL
type of the same width, strings `string`, lists `sequence<T>`, fixed arrays of
records a typedef named like the array type, other fixed arrays and matrices
declarators such as `double m[3][3]`. Names that are IDL keywords are escaped
with a leading underscore, which IDL strips, so every name stays as it is. Some
field names differ from their record's name only in case, so idlc runs with its
case-sensitive feature.
"""

from typing import Dict, List, Set, Tuple

from gencore import BUILTINS, INCLUDE_DIR, OUTPUT_DIR, DescriptionError, Emission, Model, TypeInfo, cpp_header

# IDL type of each built-in C++ type a scalar alias may name: the same width and sign.
IDL_SCALARS = {
    "std::uint8_t": "uint8",
    "std::uint16_t": "uint16",
    "std::uint32_t": "uint32",
    "std::uint64_t": "uint64",
    "std::int8_t": "int8",
    "std::int32_t": "int32",
    "float": "float",
    "double": "double",
    "bool": "boolean",
    "ara::core::String": "string",
}

# IDL keywords; IDL compares identifiers with them ignoring case.
IDL_KEYWORDS = {k.lower() for k in (
    "abstract", "alias", "any", "attribute", "bitfield", "bitmask", "bitset", "boolean", "case", "char",
    "component", "connector", "const", "consumes", "context", "custom", "default", "double", "emits", "enum",
    "eventtype", "exception", "factory", "FALSE", "finder", "fixed", "float", "getraises", "getter", "home",
    "import", "in", "inout", "interface", "local", "long", "manages", "map", "mirrorport", "module", "multiple",
    "native", "Object", "octet", "oneway", "out", "port", "porttype", "primarykey", "private", "provides",
    "public", "publishes", "raises", "readonly", "sequence", "setraises", "setter", "short", "string", "struct",
    "supports", "switch", "TRUE", "truncatable", "typedef", "typeid", "typename", "typeprefix", "union",
    "unsigned", "uses", "ValueBase", "valuetype", "void", "wchar", "wstring", "int8", "uint8", "int16",
    "int32", "int64", "uint16", "uint32", "uint64")}
# C keywords that C++ does not reserve: idlc's C structs keep the field names as they are.
C_ONLY_KEYWORDS = {"restrict"}


def _paths(model: Model) -> Dict[str, str]:
    return {
        "idl": f"{OUTPUT_DIR}/idl/{model.service.name}.idl",
        "idl_header": f"{model.service.name}.h",
        "source": f"{OUTPUT_DIR}/src/wire/{model.service.name.lower()}_wire.cpp",
        "c_types": f"wire/{model.service.name.lower()}_wire_types.h",
    }


# The namespace that holds idlc's C structs in C++: idlc names the structs of root-level
# records like the records themselves.
C_NAMESPACE = "wire"


def _escape(name: str) -> str:
    return "_" + name if name.lower() in IDL_KEYWORDS else name


def _c_name(t: TypeInfo) -> str:
    """The name idlc gives the C type of a struct or typedef: the scoped name joined by '_'."""
    return t.qname.replace("::", "_")


def _typedef_array(t: TypeInfo) -> bool:
    """Arrays of records get an IDL typedef named like the array type, the form of arrays of
    structs measured with idlc; arrays of scalars stay declarators."""
    return t.kind == "array" and t.element.kind == "record"


def _check_names(model: Model) -> None:
    """Refuses names the IDL or idlc's C output cannot carry unchanged."""
    emitted = [t for t in model.types.values() if t.kind == "record" or _typedef_array(t)]
    names: List[Tuple[str, str]] = []  # (name, what)
    for t in emitted:
        names += [(part, f"namespace of '{t.qname}'") for part in t.namespace.split("::") if t.namespace]
        names.append((t.name, f"type '{t.qname}'"))
        names += [(f.name, f"field '{f.name}' of '{t.qname}'") for f in t.fields]
    for name, what in names:
        if name.startswith("_"):
            raise DescriptionError(f"{what} starts with '_', which IDL reads as an escape")
        if name in C_ONLY_KEYWORDS:
            raise DescriptionError(f"{what} is a C keyword")
    # IDL declares a struct's name inside the struct too. (Names that differ only in case,
    # such as the record LineColor's field linecolor, need idlc's case-sensitive feature.)
    for t in emitted:
        for f in t.fields:
            if f.name == t.name:
                raise DescriptionError(f"field '{f.name}' of '{t.qname}' is named like its record, which IDL refuses")
    c_names: Dict[str, str] = {}
    for t in emitted:
        other = c_names.setdefault(_c_name(t), t.qname)
        if other != t.qname:
            raise DescriptionError(f"'{t.qname}' and '{other}' would both be the C type {_c_name(t)}")


def _reference(t: TypeInfo, scope: str, hidden: Set[str]) -> str:
    """How IDL code in module `scope` names the struct or typedef t."""
    if t.namespace == scope and t.name.lower() not in hidden:
        return _escape(t.name)
    parts = (t.namespace.split("::") if t.namespace else []) + [t.name]
    return "::" + "::".join(_escape(p) for p in parts)


def _idl_type(t: TypeInfo, scope: str, hidden: Set[str]) -> Tuple[str, List[int]]:
    """The IDL type of a field of type t and the array dimensions after its name."""
    if t.kind == "scalar":
        base = t
        while base.target is not None:
            base = base.target
        return IDL_SCALARS[base.builtin], []
    if t.kind == "record" or _typedef_array(t):
        return _reference(t, scope, hidden), []
    if t.kind == "vector":
        element, dims = _idl_type(t.element, scope, hidden)
        if dims:
            raise DescriptionError(f"list '{t.qname}' holds arrays; the wire format has no list of arrays")
        return f"sequence<{element}>", []
    element, dims = _idl_type(t.element, scope, hidden)  # array or matrix
    return element, [t.size] + dims


def _dependencies(t: TypeInfo) -> List[TypeInfo]:
    """The structs and typedefs the IDL of t names, in field order."""
    found: List[TypeInfo] = []

    def walk(u: TypeInfo) -> None:
        if u.kind == "record" or _typedef_array(u):
            found.append(u)
        elif u.kind in ("vector", "array", "matrix"):
            walk(u.element)

    if t.kind == "record":
        for f in t.fields:
            walk(f.type)
    else:
        found.append(t.element)
    return found


def _declaration_order(model: Model) -> List[TypeInfo]:
    """Every record and array typedef, each after what it names, otherwise in description order."""
    order: List[TypeInfo] = []
    done: Set[str] = set()

    def visit(t: TypeInfo) -> None:
        if t.qname in done:
            return
        done.add(t.qname)
        for dep in _dependencies(t):
            visit(dep)
        order.append(t)

    for t in model.types.values():
        if t.kind == "record" or _typedef_array(t):
            visit(t)
    return order


def _idl_declaration(t: TypeInfo) -> str:
    if t.kind != "record":
        element, _ = _idl_type(t.element, t.namespace, set())
        return f"typedef {element} {_escape(t.name)}[{t.size}];\n"
    hidden = {f.name.lower() for f in t.fields}
    members = []
    for f in t.fields:
        idl, dims = _idl_type(f.type, t.namespace, hidden)
        members.append(f"  {idl} {_escape(f.name)}{''.join(f'[{d}]' for d in dims)};\n")
    return f"@final\nstruct {_escape(t.name)} {{\n{''.join(members)}}};\n"


def _idl_module(namespace: str, body: str) -> str:
    if not namespace:
        return body
    parts = namespace.split("::")
    indent = "\n".join(("  " + line if line else line) for line in body.rstrip("\n").split("\n")) + "\n"
    inner = _idl_module("::".join(parts[1:]), indent) if len(parts) > 1 else indent
    return f"module {_escape(parts[0])} {{\n{inner}}};\n"


def _idl(model: Model) -> str:
    blocks: List[Tuple[str, List[str]]] = []  # consecutive declarations of one module
    for t in _declaration_order(model):
        if not blocks or blocks[-1][0] != t.namespace:
            blocks.append((t.namespace, []))
        blocks[-1][1].append(_idl_declaration(t))
    head = (f"// The wire format of the service {model.service.namespace}::{model.service.name}: one struct per\n"
            f"// message record, fields in the records' order and with their names. Modules are the\n"
            f"// records' namespaces; a leading '_' escapes a name that is an IDL keyword. Some names\n"
            f"// differ only in case: compile with `idlc -f case-sensitive`.\n")
    return head + "".join("\n" + _idl_module(ns, "\n".join(decls)) for ns, decls in blocks)


def _owns_nothing(t: TypeInfo) -> bool:
    """In-place scalars and strings: nothing of theirs is allocated on the wire."""
    return t.kind == "scalar"


def _c_type(t: TypeInfo) -> str:
    """The C struct of t as the C++ code names it."""
    return f"{C_NAMESPACE}::{_c_name(t)}"


def _record_type(t: TypeInfo) -> str:
    """The record as code inside the C structs' namespace names it: fully qualified, because
    the C structs of root-level records have the records' names."""
    return f"::{t.qname}"


def _c_types_header(model: Model, paths: Dict[str, str]) -> str:
    body = (f"// Cyclone's declarations stay global; only the wire types go into the namespace.\n"
            f'#include "dds/ddsc/dds_public_impl.h"\n\n'
            f"namespace {C_NAMESPACE} {{\n"
            f'#include "{paths["idl_header"]}"  // NOLINT(build/include): inside the namespace on purpose\n'
            f"}}  // namespace {C_NAMESPACE}\n")
    return cpp_header(paths["c_types"],
                      f"{C_NAMESPACE}: the C structs and topic descriptors idlc makes of {paths['idl']},\n"
                      f"// in a namespace of their own because idlc names the structs of root-level records\n"
                      f"// like the records (C struct dpc_SM4Decision for dpc::SM4Decision, Point3D for Point3D).",
                      [], body)


def _conversions(record: TypeInfo) -> str:
    cpp, c = _record_type(record), _c_type(record)
    to_wire = "".join(f"    ToWire(in.{f.name}, out.{f.name});\n" for f in record.fields)
    from_wire = "".join(f"    FromWire(in.{f.name}, out.{f.name});\n" for f in record.fields)
    release = "".join(f"    ReleaseWire(wire.{f.name});\n" for f in record.fields if not _owns_nothing(f.type))
    wire = "wire" if release else "/*wire*/"
    return (f"void ToWire(const {cpp}& in, {c}& out)\n{{\n{to_wire}}}\n\n"
            f"void FromWire(const {c}& in, {cpp}& out)\n{{\n{from_wire}}}\n\n"
            f"void ReleaseWire({c}& {wire})\n{{\n{release}}}\n")


def _source(model: Model, paths: Dict[str, str]) -> str:
    records = model.of_kind("record")
    declarations = "".join(f"void ToWire(const {_record_type(r)}& in, {_c_type(r)}& out);\n"
                           f"void FromWire(const {_c_type(r)}& in, {_record_type(r)}& out);\n"
                           f"void ReleaseWire({_c_type(r)}& wire);\n" for r in records)
    registrations = "".join(f"        RegisterWireType(typeid({r.qname}),\n"
                            f"                         MakeWireType<{r.qname}, {_c_type(r)}>({_c_type(r)}_desc));\n"
                            for r in records)
    includes = "".join(f'#include "{r.header}"\n' for r in sorted(records, key=lambda r: r.header))
    body = (f"// The records' own conversions, field by field in enumerate order, beside idlc's C structs,\n"
            f"// where the conversions of ara::com::dds find them.\n"
            f"namespace {C_NAMESPACE} {{\n\n"
            f"using ara::com::dds::FromWire;\nusing ara::com::dds::ReleaseWire;\nusing ara::com::dds::ToWire;\n\n"
            f"{declarations}\n" + "\n".join(_conversions(r) for r in records) +
            f"\n}}  // namespace {C_NAMESPACE}\n\n"
            f"namespace {{\n\n"
            f"using ara::com::dds::MakeWireType;\nusing ara::com::dds::RegisterWireType;\n\n"
            f"// Registers every record's wire type before main runs.\n"
            f"struct Registrar {{\n"
            f"    Registrar()\n"
            f"    {{\n{registrations}    }}\n"
            f"}} const registrar;\n\n"
            f"}}  // namespace\n")
    return (f"// Conversions between the records of {model.service.name} and the C structs idlc makes of\n"
            f"// {paths['idl']}, registered as the wire types of the \"dds\" binding.\n"
            f"#include <typeinfo>\n\n"
            f'#include "ara/com/dds/wire_conversions.h"\n'
            f'#include "ara/com/dds/wire_type.h"\n'
            f"{includes}"
            f'#include "{paths["c_types"]}"\n\n' + body)


def _cmake(model: Model, paths: Dict[str, str]) -> str:
    idl = paths["idl"][len(OUTPUT_DIR) + 1:]
    source = paths["source"][len(OUTPUT_DIR) + 1:]
    return (f"# The wire types of the \"dds\" binding: idlc's C types of the IDL description, and the\n"
            f"# conversions to and from the records, registered at static initialisation.\n"
            f"idlc_generate(TARGET dpc_idl FILES ${{CMAKE_CURRENT_SOURCE_DIR}}/{idl} FEATURES case-sensitive)\n"
            f"# idlc's C types for C++ code that reads them (the conversions, tests): their headers and\n"
            f"# Cyclone's, without idlc's sources, which dpc_wire alone compiles.\n"
            f"add_library(dpc_wire_types INTERFACE)\n"
            f"target_include_directories(dpc_wire_types INTERFACE $<TARGET_PROPERTY:dpc_idl,INTERFACE_INCLUDE_DIRECTORIES>)\n"
            f"target_link_libraries(dpc_wire_types INTERFACE dpc_types CycloneDDS::ddsc)\n"
            f"add_library(dpc_wire STATIC\n"
            f"  {source}\n"
            f")\n"
            f"target_link_libraries(dpc_wire\n"
            f"  PUBLIC dpc_types\n"
            f"  PRIVATE dpc_idl dpc_wire_types ara_com_dds_binding  # wire types are of no use without the binding\n"
            f")\n\n"
            f"# {model.service.name} over the \"dds\" binding: a program that talks to other processes links\n"
            f"# this (libraries link dpc_service alone). The registrar is linked whole, as the binding is.\n"
            f"add_library(dpc_service_dds INTERFACE)\n"
            f"target_link_libraries(dpc_service_dds INTERFACE dpc_service ara_com_dds_binding)\n"
            f"dpc_link_registrars(dpc_service_dds dpc_wire)\n")


def emit(model: Model) -> Emission:
    missing = set(BUILTINS) - set(IDL_SCALARS)
    if missing:
        raise DescriptionError(f"no IDL type for {sorted(missing)}")
    _check_names(model)
    paths = _paths(model)
    files = {
        paths["idl"]: _idl(model),
        paths["source"]: _source(model, paths),
        f"{INCLUDE_DIR}/{paths['c_types']}": _c_types_header(model, paths),
    }
    return Emission(files=files, cmake=_cmake(model, paths))
