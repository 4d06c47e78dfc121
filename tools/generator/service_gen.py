"""Emitter of the service binding: the service class with its identity, the proxy
and the skeleton with one event member and one entity-id constant per event, and
the library target dpc_service."""

from typing import Callable, Dict, List

from gencore import (INCLUDE_DIR, OUTPUT_DIR, DescriptionError, Emission, Event, Model, Service, cpp_header,
                     cpp_string, in_namespace)

MODE = "ara::com::MethodCallProcessingMode"
# Names the proxy and skeleton use besides the event members.
RESERVED = {"HandleType", "proxyAdapter", "skeletonAdapter", "StartFindService", "StopFindService", "OfferService",
            "StopOfferService", "E2EErrorHandler", "ConstructSkeleton", "ThrowError", "events", "handle",
            "instance", "mode"}


def _paths(service: Service) -> Dict[str, str]:
    folder = service.namespace.replace("::", "/")
    stem = f"{folder}/{service.name.lower()}"
    return {
        "common_h": f"{stem}_common.h",
        "common_cpp": f"{stem}_common.cpp",
        "proxy_h": f"{stem}_proxy.h",
        "skeleton_h": f"{stem}_skeleton.h",
    }


def _payload(event: Event) -> str:
    # Fully qualified, so no namespace of the service can capture the name.
    return "::" + event.payload.qname


def _id_name(service: Service, event: Event) -> str:
    return f"{service.name}{event.name}Id"


def _payload_includes(service: Service) -> List[str]:
    return sorted({f'"{e.payload.header}"' for e in service.events})


def _event_declarations(service: Service, event_template: str) -> str:
    """The events namespace of one side: an alias and an id constant per event."""
    lines = []
    for e in service.events:
        lines.append(f"using {e.name} = ara::com::runtime::{event_template}<{_payload(e)}>;\n")
        lines.append(f"constexpr ara::com::runtime::EntityId {_id_name(service, e)} = {e.id}U;\n")
    return "namespace events {\n\n" + "".join(lines) + "\n}  // namespace events\n"


def _per_event(service: Service, line: Callable[[Event], str]) -> str:
    return "".join(line(e) for e in service.events)


def _member_inits(service: Service, arguments: str) -> str:
    return _per_event(service, lambda e: (
        f",\n          {e.name}({arguments.format(id=f'events::{_id_name(service, e)}')})"))


def _common(service: Service, paths: Dict[str, str]) -> Dict[str, str]:
    ns = service.namespace
    header = cpp_header(
        paths["common_h"],
        f"{ns}::{service.name}: the identity of the service interface {service.name}.",
        [['"ara/com/service_identifier.h"']],
        in_namespace(ns,
        f"class {service.name} {{\n"
        f"public:\n"
        f"    {service.name}() = default;\n\n"
        f"    // Names the service to the platform when searching, binding and offering.\n"
        f"    static const ara::com::ServiceIdentifierType ServiceIdentifier;\n"
        f"    // The version of the interface.\n"
        f"    static const ara::com::ServiceVersionType ServiceVersion;\n"
        f"}};\n"))
    source = (f"// The constants of {ns}::{service.name}.\n"
              f'#include "{paths["common_h"]}"\n\n' +
              in_namespace(ns,
              f"const ara::com::ServiceIdentifierType {service.name}::ServiceIdentifier"
              f"({cpp_string(service.identifier)});\n"
              f"const ara::com::ServiceVersionType {service.name}::ServiceVersion"
              f"({cpp_string(service.version)});\n"))
    return {paths["common_h"]: header, paths["common_cpp"]: source}


def _proxy(service: Service, paths: Dict[str, str]) -> str:
    ns, name = service.namespace, service.name
    cls = f"{name}Proxy"
    unbind = _per_event(service, lambda e: (
        f"        {e.name}.UnsetReceiveHandler();\n"
        f"        {e.name}.Unsubscribe();\n"))
    members = _per_event(service, lambda e: f"    events::{e.name} {e.name};\n")
    inits = _member_inits(
        service,
        "proxyAdapter->GetProxy(), {id}, proxyAdapter->GetHandle(), proxyAdapter->GetServiceInterfaceInfo()")
    body = in_namespace(f"{ns}::proxy", (
        f"{_event_declarations(service, 'ProxyEvent')}\n"
        f"// Receives the events of one found instance of {name}. The events stay idle\n"
        f"// until a receive handler is set and they are subscribed.\n"
        f"class {cls} {{\n"
        f"public:\n"
        f"    using HandleType = ara::com::HandleType;\n\n"
        f"    // Binds to the instance `handle` names and constructs every event, in\n"
        f"    // declaration order. Throws what the platform throws for the binding.\n"
        f"    explicit {cls}(const HandleType& handle)\n"
        f"        : proxyAdapter(std::make_shared<ara::com::runtime::ProxyAdapter>({name}::ServiceIdentifier, handle))"
        f"{inits}\n"
        f"    {{\n"
        f"    }}\n\n"
        f"    // Removes the receive handler of every event and unsubscribes it, in\n"
        f"    // declaration order, whether or not it was ever subscribed.\n"
        f"    virtual ~{cls}()\n"
        f"    {{\n"
        f"{unbind}"
        f"    }}\n\n"
        f"    {cls}(const {cls}&) = delete;\n"
        f"    {cls}& operator=(const {cls}&) = delete;\n\n"
        f"    // Starts a search for the instances `instance` selects; the platform calls\n"
        f"    // `handler` with them, on a platform thread, until StopFindService returns.\n"
        f"    static ara::com::FindServiceHandle StartFindService(ara::com::FindServiceHandler<HandleType> handler,\n"
        f"                                                        ara::core::InstanceSpecifier instance)\n"
        f"    {{\n"
        f"        return ara::com::runtime::ProxyAdapter::StartFindService(std::move(handler), "
        f"{name}::ServiceIdentifier, instance);\n"
        f"    }}\n\n"
        f"    // Ends the search `handle` names.\n"
        f"    static void StopFindService(const ara::com::FindServiceHandle& handle)\n"
        f"    {{\n"
        f"        ara::com::runtime::ProxyAdapter::StopFindService(handle);\n"
        f"    }}\n\n"
        f"private:\n"
        f"    std::shared_ptr<ara::com::runtime::ProxyAdapter> proxyAdapter;\n\n"
        f"public:\n"
        f"{members}"
        f"}};\n"))
    includes = [["<memory>", "<utility>"],
                ['"ara/com/runtime/proxy.h"', '"ara/core/instance_specifier.h"', f'"{paths["common_h"]}"'],
                _payload_includes(service)]
    return cpp_header(paths["proxy_h"],
                      f"{ns}::proxy: the proxy {cls} of {name} and, in proxy::events, its event\n"
                      f"// types and entity ids.",
                      includes, body)


def _skeleton(service: Service, paths: Dict[str, str]) -> str:
    ns, name = service.namespace, service.name
    cls = f"{name}Skeleton"
    initialise = _per_event(service, lambda e: f"        ThrowError({e.name}.Initialize());\n")
    members = _per_event(service, lambda e: f"    events::{e.name} {e.name};\n")
    inits = _member_inits(service, "skeletonAdapter->GetSkeleton(), {id}, " + f"{name}::ServiceIdentifier, instance")
    body = in_namespace(f"{ns}::skeleton", (
        f"{_event_declarations(service, 'SkeletonEvent')}\n"
        f"// Offers one instance of {name} and sends its events. Used by one thread.\n"
        f"class {cls} {{\n"
        f"public:\n"
        f"    // Creates the instance `instance`, constructs every event and initialises\n"
        f"    // them in declaration order. Throws ara::com::ComException with\n"
        f"    // kNetworkBindingFailure when kEvent mode's method-thread setting is\n"
        f"    // refused, and with the error of the first event that fails to initialise.\n"
        f"    explicit {cls}(const ara::com::InstanceIdentifier& instance, {MODE} mode)\n"
        f"        : skeletonAdapter(std::make_unique<ara::com::runtime::SkeletonAdapter>({name}::ServiceIdentifier, "
        f"instance, mode))"
        f"{inits}\n"
        f"    {{\n"
        f"        ConstructSkeleton(mode);\n"
        f"    }}\n\n"
        f"    // Withdraws the offer, also when there was none.\n"
        f"    virtual ~{cls}()\n"
        f"    {{\n"
        f"        StopOfferService();\n"
        f"    }}\n\n"
        f"    {cls}(const {cls}&) = delete;\n"
        f"    {cls}& operator=(const {cls}&) = delete;\n\n"
        f"    // Registers E2EErrorHandler with the platform, then offers the instance;\n"
        f"    // both again on every call.\n"
        f"    void OfferService()\n"
        f"    {{\n"
        f"        skeletonAdapter->RegisterE2EErrorHandler(&{cls}::E2EErrorHandler, *this);\n"
        f"        skeletonAdapter->OfferService();\n"
        f"    }}\n\n"
        f"    void StopOfferService()\n"
        f"    {{\n"
        f"        skeletonAdapter->StopOfferService();\n"
        f"    }}\n\n"
        f"    // Called by end-to-end protection on a platform thread; ignores the report.\n"
        f"    // A derived class overrides it to receive the reports.\n"
        f"    virtual void E2EErrorHandler(ara::com::e2e::E2EErrorCode, ara::com::e2e::DataID,\n"
        f"                                 ara::com::e2e::MessageCounter)\n"
        f"    {{\n"
        f"    }}\n\n"
        f"private:\n"
        f"    void ConstructSkeleton({MODE} mode)\n"
        f"    {{\n"
        f"        if (mode == {MODE}::kEvent) {{\n"
        f"            const std::uint16_t threads = skeletonAdapter->GetMethodThreadNumber(0U);\n"
        f"            if (!skeletonAdapter->SetMethodThreadNumber(threads, 1024U)) {{\n"
        f"                throw ara::com::ComException(\n"
        f"                    ara::com::MakeErrorCode(ara::com::ComErrc::kNetworkBindingFailure, 0));\n"
        f"            }}\n"
        f"        }}\n"
        f"{initialise}"
        f"    }}\n\n"
        f"    static void ThrowError(const ara::core::Result<void, ara::core::ErrorCode>& result)\n"
        f"    {{\n"
        f"        if (result.HasValue()) {{\n"
        f"            return;\n"
        f"        }}\n"
        f"        throw ara::com::ComException(result.Error());\n"
        f"    }}\n\n"
        f"    std::unique_ptr<ara::com::runtime::SkeletonAdapter> skeletonAdapter;\n\n"
        f"public:\n"
        f"{members}"
        f"}};\n"))
    includes = [["<cstdint>", "<memory>"], ['"ara/com/runtime/skeleton.h"', f'"{paths["common_h"]}"'],
                _payload_includes(service)]
    return cpp_header(paths["skeleton_h"],
                      f"{ns}::skeleton: the skeleton {cls} of {name} and, in skeleton::events,\n"
                      f"// its event types and entity ids.",
                      includes, body)


def _cmake(paths: Dict[str, str]) -> str:
    return (f"# The service binding: identity, proxy and skeleton.\n"
            f"add_library(dpc_service\n"
            f"  src/{paths['common_cpp']}\n"
            f")\n"
            f"target_include_directories(dpc_service PUBLIC ${{CMAKE_CURRENT_SOURCE_DIR}}/includes)\n"
            f"target_link_libraries(dpc_service PUBLIC dpc_types ara_com)\n")


def emit(model: Model) -> Emission:
    service = model.service
    clash = RESERVED.union({f"{service.name}Proxy", f"{service.name}Skeleton"}) & {e.name for e in service.events}
    if clash:
        raise DescriptionError(f"events {sorted(clash)} are named like members of the proxy or skeleton")
    paths = _paths(service)
    common = _common(service, paths)
    files = {
        f"{INCLUDE_DIR}/{paths['common_h']}": common[paths["common_h"]],
        f"{OUTPUT_DIR}/src/{paths['common_cpp']}": common[paths["common_cpp"]],
        f"{INCLUDE_DIR}/{paths['proxy_h']}": _proxy(service, paths),
        f"{INCLUDE_DIR}/{paths['skeleton_h']}": _skeleton(service, paths),
    }
    return Emission(files=files, cmake=_cmake(paths))
