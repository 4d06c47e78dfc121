// The fifteen SM ports bound to the events of DPCService (the send port first,
// then the fourteen receive ports in port-table order) and GeneralWrapper,
// which owns and starts them.
#ifndef SM_SDK_WRAPPER_SM_GENERALWRAPPER_H_
#define SM_SDK_WRAPPER_SM_GENERALWRAPPER_H_

#include <cstdint>
#include <string>
#include <utility>

#include "ara/log/logger.h"
#include "tavrin/ap/sample/dpcservice_proxy.h"
#include "tavrin/ap/sample/dpcservice_skeleton.h"

#include "SM_PubDataWrapper.h"
#include "SM_SubDataWrapper.h"
#include "ap-cm-wrapper/pub/PubWrapper.h"
#include "ap-cm-wrapper/sub/SubWrapper.h"

// A receive port: a SubWrapper on the proxy event member `Event` that owns its
// data wrapper as `s`. The base only stores the reference to `s`, which is
// constructed after it; nothing can reach `s` before Init.
template <typename DataType, typename EventType, EventType tavrin::ap::sample::proxy::DPCServiceProxy::*Event,
          template <typename> class DataWrapper>
class SM_SubPort : public SubWrapper<tavrin::ap::sample::proxy::DPCServiceProxy, EventType, DataType> {
 public:
  SM_SubPort(const std::string& name, ara::log::Logger& log, std::string serviceInstanceId, uint32_t maxSampleCount)
      : SubWrapper<tavrin::ap::sample::proxy::DPCServiceProxy, EventType, DataType>(
            s, name, log, std::move(serviceInstanceId), maxSampleCount),
        s() {}

  DataWrapper<DataType> s;

 private:
  EventType& GetEvent() override { return (*this->_proxy).*Event; }
};

namespace sm_ports_detail {
using Proxy = tavrin::ap::sample::proxy::DPCServiceProxy;
namespace events = tavrin::ap::sample::proxy::events;
}  // namespace sm_ports_detail

// The send port: the PubWrapper on the skeleton's SM4DecisionEvent, owning its
// data wrapper as `s`.
using SM_SM2Decision_PubWrapperEvent = tavrin::ap::sample::skeleton::events::SM4DecisionEvent;
class SM_SM2Decision_PubWrapper final
    : public PubWrapper<tavrin::ap::sample::skeleton::DPCServiceSkeleton, SM_SM2Decision_PubWrapperEvent,
                        dpc::SM4Decision> {
 public:
  SM_SM2Decision_PubWrapper(const std::string& name, ara::log::Logger& log) : PubWrapper(s, name, log), s() {}

  SM_SM2Decision_PubDataWrapper<dpc::SM4Decision> s;

 private:
  SM_SM2Decision_PubWrapperEvent& GetEvent() override { return _skeleton->SM4DecisionEvent; }
};

// The fourteen receive ports, in port-table order: the event type, then the port.
using PEvent_SM_DM2SM_SubWrapper = sm_ports_detail::events::Decision4SMEvent;
class SM_DM2SM_SubWrapper final : public SM_SubPort<dpc::Decision4SM, PEvent_SM_DM2SM_SubWrapper, &sm_ports_detail::Proxy::Decision4SMEvent, SM_DM2SM_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_VED2SM_SubWrapper = sm_ports_detail::events::VED4DPCEvent;
class SM_VED2SM_SubWrapper final : public SM_SubPort<dpc::VED4DPC, PEvent_SM_VED2SM_SubWrapper, &sm_ports_detail::Proxy::VED4DPCEvent, SM_VED2SM_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_DM2SMObjectTrim_SubWrapper = sm_ports_detail::events::ObjectTrimEvent;
class SM_DM2SMObjectTrim_SubWrapper final : public SM_SubPort<dpc::ObjectTrim, PEvent_SM_DM2SMObjectTrim_SubWrapper, &sm_ports_detail::Proxy::ObjectTrimEvent, SM_DM2SMObjectTrim_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_EM2SMLaneInfo_SubWrapper = sm_ports_detail::events::LaneInfoEvent;
class SM_EM2SMLaneInfo_SubWrapper final : public SM_SubPort<dpc::LaneInfo, PEvent_SM_EM2SMLaneInfo_SubWrapper, &sm_ports_detail::Proxy::LaneInfoEvent, SM_EM2SMLaneInfo_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_EM2SMLeftLine_SubWrapper = sm_ports_detail::events::LeftLineEvent;
class SM_EM2SMLeftLine_SubWrapper final : public SM_SubPort<dpc::LeftLine, PEvent_SM_EM2SMLeftLine_SubWrapper, &sm_ports_detail::Proxy::LeftLineEvent, SM_EM2SMLeftLine_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_EM2SMLeftRoadEdge_SubWrapper = sm_ports_detail::events::LeftRoadEdgeEvent;
class SM_EM2SMLeftRoadEdge_SubWrapper final : public SM_SubPort<dpc::LeftRoadEdge, PEvent_SM_EM2SMLeftRoadEdge_SubWrapper, &sm_ports_detail::Proxy::LeftRoadEdgeEvent, SM_EM2SMLeftRoadEdge_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_EM2SMODDInfo_SubWrapper = sm_ports_detail::events::ODDInfoEvent;
class SM_EM2SMODDInfo_SubWrapper final : public SM_SubPort<dpc::ODDInfo, PEvent_SM_EM2SMODDInfo_SubWrapper, &sm_ports_detail::Proxy::ODDInfoEvent, SM_EM2SMODDInfo_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_EM2SMRMEgoLftLnegeometry_SubWrapper = sm_ports_detail::events::RMEgoLftLnegeometryEvent;
class SM_EM2SMRMEgoLftLnegeometry_SubWrapper final : public SM_SubPort<dpc::RMEgoLftLnegeometry, PEvent_SM_EM2SMRMEgoLftLnegeometry_SubWrapper, &sm_ports_detail::Proxy::RMEgoLftLnegeometryEvent, SM_EM2SMRMEgoLftLnegeometry_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_EM2SMRMEgoRgtLnegeometry_SubWrapper = sm_ports_detail::events::RMEgoRgtLnegeometryEvent;
class SM_EM2SMRMEgoRgtLnegeometry_SubWrapper final : public SM_SubPort<dpc::RMEgoRgtLnegeometry, PEvent_SM_EM2SMRMEgoRgtLnegeometry_SubWrapper, &sm_ports_detail::Proxy::RMEgoRgtLnegeometryEvent, SM_EM2SMRMEgoRgtLnegeometry_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_EM2SMRMRdEdgeLftgeometry_SubWrapper = sm_ports_detail::events::RMRdEdgeLftgeometryEvent;
class SM_EM2SMRMRdEdgeLftgeometry_SubWrapper final : public SM_SubPort<dpc::RMRdEdgeLftgeometry, PEvent_SM_EM2SMRMRdEdgeLftgeometry_SubWrapper, &sm_ports_detail::Proxy::RMRdEdgeLftgeometryEvent, SM_EM2SMRMRdEdgeLftgeometry_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_EM2SMRMRdEdgeRgtgeometry_SubWrapper = sm_ports_detail::events::RMRdEdgeRgtgeometryEvent;
class SM_EM2SMRMRdEdgeRgtgeometry_SubWrapper final : public SM_SubPort<dpc::RMRdEdgeRgtgeometry, PEvent_SM_EM2SMRMRdEdgeRgtgeometry_SubWrapper, &sm_ports_detail::Proxy::RMRdEdgeRgtgeometryEvent, SM_EM2SMRMRdEdgeRgtgeometry_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_EM2SMRMSMMessage_SubWrapper = sm_ports_detail::events::RMSMMessageEvent;
class SM_EM2SMRMSMMessage_SubWrapper final : public SM_SubPort<dpc::RMSMMessage, PEvent_SM_EM2SMRMSMMessage_SubWrapper, &sm_ports_detail::Proxy::RMSMMessageEvent, SM_EM2SMRMSMMessage_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_EM2SMRightLine_SubWrapper = sm_ports_detail::events::RightLineEvent;
class SM_EM2SMRightLine_SubWrapper final : public SM_SubPort<dpc::RightLine, PEvent_SM_EM2SMRightLine_SubWrapper, &sm_ports_detail::Proxy::RightLineEvent, SM_EM2SMRightLine_SubDataWrapper> { using SM_SubPort::SM_SubPort; };
using PEvent_SM_EM2SMRightRoadEdge_SubWrapper = sm_ports_detail::events::RightRoadEdgeEvent;
class SM_EM2SMRightRoadEdge_SubWrapper final : public SM_SubPort<dpc::RightRoadEdge, PEvent_SM_EM2SMRightRoadEdge_SubWrapper, &sm_ports_detail::Proxy::RightRoadEdgeEvent, SM_EM2SMRightRoadEdge_SubDataWrapper> { using SM_SubPort::SM_SubPort; };

// Owns the fifteen ports. The constructor creates all of them (the send port
// first) before it starts any, so no platform handler can reach a data wrapper
// before it exists; the ports log their records through `mainLog`, which must
// outlive this object. Construct, use and destroy on one thread; throws what
// a port's set-up throws (ara::com::ComException).
class GeneralWrapper {
 public:
  explicit GeneralWrapper(ara::log::Logger& mainLog);
  // Stops the fourteen receive ports before any port is destroyed; lets no
  // exception escape.
  ~GeneralWrapper();

  GeneralWrapper(const GeneralWrapper&) = delete;
  GeneralWrapper& operator=(const GeneralWrapper&) = delete;

  SM_SM2Decision_PubWrapper _SM2Decision_PubWrapper;
  SM_DM2SM_SubWrapper _DM2SM_SubWrapper;
  SM_VED2SM_SubWrapper _VED2SM_SubWrapper;
  SM_DM2SMObjectTrim_SubWrapper _DM2SMObjectTrim_SubWrapper;
  SM_EM2SMLaneInfo_SubWrapper _EM2SMLaneInfo_SubWrapper;
  SM_EM2SMLeftLine_SubWrapper _EM2SMLeftLine_SubWrapper;
  SM_EM2SMLeftRoadEdge_SubWrapper _EM2SMLeftRoadEdge_SubWrapper;
  SM_EM2SMODDInfo_SubWrapper _ODDInfo_SubWrapper;
  SM_EM2SMRMEgoLftLnegeometry_SubWrapper _EM2SMRMEgoLftLnegeometry_SubWrapper;
  SM_EM2SMRMEgoRgtLnegeometry_SubWrapper _EM2SMRMEgoRgtLnegeometry_SubWrapper;
  SM_EM2SMRMRdEdgeLftgeometry_SubWrapper _EM2SMRMRdEdgeLftgeometry_SubWrapper;
  SM_EM2SMRMRdEdgeRgtgeometry_SubWrapper _EM2SMRMRdEdgeRgtgeometry_SubWrapper;
  SM_EM2SMRMSMMessage_SubWrapper _EM2SMRMSMMessage_SubWrapper;
  SM_EM2SMRightLine_SubWrapper _EM2SMRightLine_SubWrapper;
  SM_EM2SMRightRoadEdge_SubWrapper _EM2SMRightRoadEdge_SubWrapper;
};

#endif  // SM_SDK_WRAPPER_SM_GENERALWRAPPER_H_
