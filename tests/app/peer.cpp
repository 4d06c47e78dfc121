// dpc_test_peer: another application on DPCService, for the tests and for
// watching dpc_sm at work. It offers instance "1" and sends the decision and
// ego-vehicle messages of peer_messages.h every 20 ms, and prints every
// dpc::SM4Decision it receives from instance "3" on standard output, one line
// per sample: "SM4Decision " and the values in field order, each followed by
// ",". With --listen-only it only listens; with --target-id N its decision
// message carries the target id N; with --oversize BYTES it also sends, every
// tenth period, a decision message with target id 6666 whose object list makes
// it about BYTES long on the wire (its deployment must allow such samples),
// printing "sent an over-size decision" after each; --help prints the usage.
// It ends on SIGTERM or SIGINT, withdrawing its offer.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "ara/com/types.h"
#include "ara/core/instance_specifier.h"
#include "peer_messages.h"
#include "tavrin/ap/sample/dpcservice_proxy.h"
#include "tavrin/ap/sample/dpcservice_skeleton.h"
#include "wrapper_test_support.h"

namespace {

using tavrin::ap::sample::proxy::DPCServiceProxy;
using tavrin::ap::sample::skeleton::DPCServiceSkeleton;

constexpr const char* kUsage =
    "usage: dpc_test_peer [--listen-only] [--target-id N] [--oversize BYTES]\n"
    "Offers DPCService instance \"1\" and sends a decision message (target id 4242,\n"
    "action code 2) and an ego-vehicle message (standing still, 12.5 m/s) every\n"
    "20 ms; prints each dpc::SM4Decision of instance \"3\" as \"SM4Decision v1,v2,...,\".\n"
    "  --listen-only     only listen to instance \"3\": no offer, nothing sent\n"
    "  --target-id N     the decision message's target id instead of 4242\n"
    "  --oversize BYTES  every tenth period also send a decision with target id 6666\n"
    "                    about BYTES long on the wire (dds.maxSampleSize of the\n"
    "                    deployment must allow it); prints \"sent an over-size decision\"\n"
    "  --help            print this and exit\n"
    "The deployment file is the one ARA_COM_CONFIG names, else /etc/ara/com/deployment.json\n"
    "when it exists, else DDS domain 0 on loopback. Stop it with Ctrl-C or SIGTERM: it\n"
    "withdraws its offer and ends with status 0.\n";

// Binds to instance "3" when a search reports it and prints what arrives.
// Later reports change nothing: the subscription stays with the instance
// when its provider goes and comes back.
class DecisionListener {
 public:
  void Start() {
    search_ =
        DPCServiceProxy::StartFindService([this](ara::com::ServiceHandleContainer<DPCServiceProxy::HandleType> handles,
                                                 ara::com::FindServiceHandle) { Bind(handles); },
                                          ara::core::InstanceSpecifier("dpc_test_peer/dpc_test_peer/SM4DecisionRPort"));
  }

  void Stop() {
    DPCServiceProxy::StopFindService(search_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (proxy_) {
      proxy_->SM4DecisionEvent.UnsetReceiveHandler();
      proxy_->SM4DecisionEvent.Unsubscribe();
    }
  }

 private:
  void Bind(const ara::com::ServiceHandleContainer<DPCServiceProxy::HandleType>& handles) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& handle : handles) {
      if (proxy_ || handle.GetInstanceId().ToString() != "3") {
        continue;
      }
      proxy_ = std::make_unique<DPCServiceProxy>(handle);
      proxy_->SM4DecisionEvent.SetReceiveHandler([this] { PrintNewSamples(); });
      const auto subscribed = proxy_->SM4DecisionEvent.Subscribe(100U);
      if (!subscribed.HasValue()) {
        std::cerr << "dpc_test_peer: cannot subscribe to SM4DecisionEvent: " << subscribed.Error().Message() << '\n';
      }
    }
  }

  // Runs on a platform thread, never twice at once for the one event.
  void PrintNewSamples() {
    proxy_->SM4DecisionEvent.GetNewSamples([](ara::com::SamplePtr<const dpc::SM4Decision> sample) {
      std::cout << "SM4Decision " << wrapper_test::FlatValues(*sample) << std::endl;
    });
  }

  std::mutex mutex_;
  std::unique_ptr<DPCServiceProxy> proxy_;
  ara::com::FindServiceHandle search_;
};

}  // namespace

int main(int argc, char** argv) {
  bool listenOnly = false;
  dpc::Decision4SM decision = peer_messages::Decision();
  dpc::Decision4SM oversize;
  for (int i = 1; i < argc; ++i) {
    const bool valued = i + 1 < argc;
    if (std::strcmp(argv[i], "--help") == 0) {
      std::cout << kUsage;
      return 0;
    }
    const bool takesValue = std::strcmp(argv[i], "--target-id") == 0 || std::strcmp(argv[i], "--oversize") == 0;
    if (std::strcmp(argv[i], "--listen-only") == 0) {
      listenOnly = true;
    } else if (takesValue && !valued) {
      std::cerr << "dpc_test_peer: " << argv[i] << " needs a value\n" << kUsage;
      return 2;
    } else if (valued && std::strcmp(argv[i], "--target-id") == 0) {
      decision.ba_elk_tgt_id = static_cast<UInt32>(std::strtoul(argv[++i], nullptr, 10));
    } else if (valued && std::strcmp(argv[i], "--oversize") == 0) {
      oversize = peer_messages::Decision();
      oversize.ba_elk_tgt_id = peer_messages::kOversizeTargetId;
      oversize.ba_obj_list2sm.resize(std::strtoul(argv[++i], nullptr, 10) / peer_messages::kObjectTrimWireSize);
    } else {
      std::cerr << "dpc_test_peer: unknown argument " << argv[i] << '\n' << kUsage;
      return 2;
    }
  }
  // Blocked before the platform starts its threads, so only the loop below
  // takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  DecisionListener listener;
  listener.Start();
  std::unique_ptr<DPCServiceSkeleton> provider;
  if (!listenOnly) {
    provider = std::make_unique<DPCServiceSkeleton>(ara::com::InstanceIdentifier("1"),
                                                    ara::com::MethodCallProcessingMode::kEvent);
    provider->OfferService();
  }
  const dpc::VED4DPC ego = peer_messages::Ego();
  const timespec period{0, 20 * 1000 * 1000};
  for (unsigned cycle = 1; sigtimedwait(&stopSignals, nullptr, &period) < 0; ++cycle) {
    if (provider &&
        !(provider->Decision4SMEvent.Send(decision).HasValue() && provider->VED4DPCEvent.Send(ego).HasValue())) {
      std::cerr << "dpc_test_peer: a send failed\n";
    }
    if (provider && !oversize.ba_obj_list2sm.empty() && cycle % 10 == 0) {
      if (provider->Decision4SMEvent.Send(oversize).HasValue()) {
        std::cout << "sent an over-size decision" << std::endl;
      } else {
        std::cerr << "dpc_test_peer: a send failed\n";
      }
    }
  }
  if (provider) {
    provider->StopOfferService();
  }
  listener.Stop();
  return 0;
}
