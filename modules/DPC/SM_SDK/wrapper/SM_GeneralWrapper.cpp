// GeneralWrapper: creates, starts and stops the fifteen SM ports.
#include "SM_GeneralWrapper.h"

namespace {
// Every receive port binds only to the service instance "1" and buffers at
// most 10 samples.
const char* const kServiceInstanceId = "1";
constexpr uint32_t kMaxSampleCount = 10U;
}  // namespace

// The receive ports follow the send port in the member list, hence the leading comma.
#define SM_CONSTRUCT_RECEIVE_PORT(PortClass, EventAlias, DataWrapper, Member, Path, Record, Event, Message) \
  , Member(Path, mainLog, kServiceInstanceId, kMaxSampleCount)
#define SM_INIT_RECEIVE_PORT(PortClass, EventAlias, DataWrapper, Member, Path, Record, Event, Message) Member.Init();
#define SM_DESTROY_RECEIVE_PORT(PortClass, EventAlias, DataWrapper, Member, Path, Record, Event, Message) \
  Member.Destroy();

GeneralWrapper::GeneralWrapper(ara::log::Logger& mainLog)
    : _SM2Decision_PubWrapper("dpc_sm/dpc_sm/SM2DecisionPPort", mainLog)
          SM_RECEIVE_PORTS(SM_CONSTRUCT_RECEIVE_PORT) {
  // All ports exist before the first one is started; they start in port-table order.
  _SM2Decision_PubWrapper.Init();
  SM_RECEIVE_PORTS(SM_INIT_RECEIVE_PORT)
}

// Every receive port stops receiving before any data wrapper is destroyed;
// the send port stops offering when its skeleton goes with the last member.
GeneralWrapper::~GeneralWrapper() { SM_RECEIVE_PORTS(SM_DESTROY_RECEIVE_PORT) }
