"""Emitter of the message types: one header per scalar alias, fixed array, list,
matrix and record under generated/includes, and the header-only target dpc_types."""

from typing import Dict, List

from gencore import BUILTINS, INCLUDE_DIR, Emission, Model, TypeInfo, cpp_header, in_namespace, is_plane

CMAKE = """\
# The message types: header-only records and aliases.
add_library(dpc_types INTERFACE)
target_include_directories(dpc_types INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/includes)
target_link_libraries(dpc_types INTERFACE ara_core)
"""


def _summary(t: TypeInfo) -> str:
    if t.kind == "scalar":
        named = t.builtin if t.builtin is not None else t.target.qname
        return f"{t.qname}: scalar type of the service's messages, {named}."
    if t.kind == "array":
        return f"{t.qname}: {t.size} x {t.element.qname}, held in place."
    if t.kind == "vector":
        return f"{t.qname}: a list of {t.element.qname} of any length, empty by default."
    if t.kind == "matrix":
        return f"{t.qname}: {t.size} rows of {t.element.qname}, held in place row after row."
    return f"{t.qname}: message record of {len(t.fields)} fields, all zero by default."


def _includes(t: TypeInfo) -> List[str]:
    if t.kind == "scalar":
        if t.builtin is not None:
            return [BUILTINS[t.builtin]] if BUILTINS[t.builtin] else []
        return [f'"{t.target.header}"']
    if t.kind in ("array", "matrix"):
        return ['"ara/core/array.h"', f'"{t.element.header}"']
    if t.kind == "vector":
        return ['"ara/core/vector.h"', f'"{t.element.header}"']
    return sorted({f'"{f.type.header}"' for f in t.fields})


def _definition(t: TypeInfo) -> str:
    if t.kind == "scalar":
        return f"using {t.name} = {t.builtin if t.builtin is not None else t.target.qname};\n"
    if t.kind in ("array", "matrix"):
        return f"using {t.name} = ara::core::Array<{t.element.qname}, {t.size}>;\n"
    if t.kind == "vector":
        return f"using {t.name} = ara::core::Vector<{t.element.qname}>;\n"
    members = "".join(f"    {f.type.qname} {f.name}{{}};\n" for f in t.fields)
    visits = "".join(f"        fun({f.name});\n" for f in t.fields)
    plane = "true" if is_plane(t) else "false"
    return (f"struct {t.name} {{\n"
            f"{members}\n"
            f"    // True when the record is scalars only and may travel as one block.\n"
            f"    static constexpr bool IsPlane()\n"
            f"    {{\n"
            f"        return {plane};\n"
            f"    }}\n\n"
            f"    // Calls fun once with each field, in declaration order.\n"
            f"    template <typename F>\n"
            f"    void enumerate(F& fun)\n"
            f"    {{\n"
            f"{visits}"
            f"    }}\n"
            f"}};\n")


def header(t: TypeInfo) -> str:
    """The text of one type's header, without the banner."""
    return cpp_header(t.header, _summary(t), [_includes(t)], in_namespace(t.namespace, _definition(t)))


def emit(model: Model) -> Emission:
    files: Dict[str, str] = {f"{INCLUDE_DIR}/{t.header}": header(t) for t in model.types.values()}
    return Emission(files=files, cmake=CMAKE)
