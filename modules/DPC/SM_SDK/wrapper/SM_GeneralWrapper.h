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

#include "SM_PortTable.h"
#include "SM_PubDataWrapper.h"
#include "SM_SubDataWrapper.h"
#include "ap-cm-wrapper/pub/PubWrapper.h"
#include "ap-cm-wrapper/sub/SubWrapper.h"

// A receive port: a SubWrapper on the proxy event member `Event` that owns its
// data wrapper as `s`. The base only stores the reference to `s`, which is
// constructed after it; nothing can reach `s` before Init. The port class
// derived from it ends the port's search and subscription in its destructor
// (DestroyUnlessDone), before `s` goes.
template <typename DataType, typename EventType, EventType tavrin::ap::sample::proxy::DPCServiceProxy::*Event,
          template <typename> class DataWrapper>
class SM_SubPort : public SubWrapper<tavrin::ap::sample::proxy::DPCServiceProxy, EventType, DataType> {
 public:
  SM_SubPort(const std::string& name, ara::log::Logger& log, std::string serviceInstanceId, uint32_t maxSampleCount)
      : SubWrapper<tavrin::ap::sample::proxy::DPCServiceProxy, EventType, DataType>(s, name, log,
                                                                                    std::move(serviceInstanceId),
                                                                                    maxSampleCount),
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
class SM_SM2Decision_PubWrapper final : public PubWrapper<tavrin::ap::sample::skeleton::DPCServiceSkeleton,
                                                          SM_SM2Decision_PubWrapperEvent, dpc::SM4Decision> {
 public:
  SM_SM2Decision_PubWrapper(const std::string& name, ara::log::Logger& log) : PubWrapper(s, name, log), s() {}

  SM_SM2Decision_PubDataWrapper<dpc::SM4Decision> s;

 private:
  SM_SM2Decision_PubWrapperEvent& GetEvent() override { return _skeleton->SM4DecisionEvent; }
};

// The fourteen receive ports, in port-table order (SM_PortTable.h): the alias of the proxy event's type, then the
// port class. Its destructor, the first to run, stops a port that is still searching or subscribed (its owner's
// constructor threw before the port was stopped): no platform handler can then reach the port while it goes.
#define SM_DECLARE_RECEIVE_PORT(PortClass, EventAlias, DataWrapper, Member, Path, Record, Event, Message)      \
  using EventAlias = sm_ports_detail::events::Event;                                                           \
  class PortClass final : public SM_SubPort<Record, EventAlias, &sm_ports_detail::Proxy::Event, DataWrapper> { \
   public:                                                                                                     \
    using SM_SubPort::SM_SubPort;                                                                              \
    ~PortClass() override { DestroyUnlessDone(); }                                                             \
  };
SM_RECEIVE_PORTS(SM_DECLARE_RECEIVE_PORT)
#undef SM_DECLARE_RECEIVE_PORT

#define SM_DECLARE_RECEIVE_PORT_MEMBER(PortClass, EventAlias, DataWrapper, Member, Path, Record, Event, Message) \
  PortClass Member;

// Owns the fifteen ports. The constructor creates all of them (the send port
// first) before it starts any, so no platform handler can reach a data wrapper
// before it exists; the ports log their records through `mainLog`, which must
// outlive this object. Construct, use and destroy on one thread; throws what
// a port's set-up throws (ara::com::ComException), and then the receive ports
// started already stop as they are destroyed.
class GeneralWrapper {
 public:
  explicit GeneralWrapper(ara::log::Logger& mainLog);
  // Stops the fourteen receive ports before any port is destroyed. Like every
  // destructor it is noexcept: an exception from a port's Destroy does not
  // escape but ends the process (std::terminate).
  ~GeneralWrapper();

  GeneralWrapper(const GeneralWrapper&) = delete;
  GeneralWrapper& operator=(const GeneralWrapper&) = delete;

  // The fifteen ports in port-table order: the send port, then the receive
  // ports of SM_PortTable.h.
  SM_SM2Decision_PubWrapper _SM2Decision_PubWrapper;
  SM_RECEIVE_PORTS(SM_DECLARE_RECEIVE_PORT_MEMBER)
};
#undef SM_DECLARE_RECEIVE_PORT_MEMBER

#endif  // SM_SDK_WRAPPER_SM_GENERALWRAPPER_H_
