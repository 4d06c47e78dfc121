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
// Every line is printed whole, never mixed with another thread's. It ends on
// SIGTERM or SIGINT, withdrawing its offer.
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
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
    "                    about BYTES long on the wire (1 to 268435456; dds.maxSampleSize\n"
    "                    of this peer's deployment must allow it, else each one fails);\n"
    "                    prints \"sent an over-size decision\" after each\n"
    "  --help            print this and exit\n"
    "The deployment file is the one ARA_COM_CONFIG names, else /etc/ara/com/deployment.json\n"
    "when it exists, else DDS domain 0 on loopback. Stop it with Ctrl-C or SIGTERM: it\n"
    "withdraws its offer and ends with status 0.\n";

// The largest --oversize: the largest sample size a deployment may allow (dds.maxSampleSize).
constexpr std::uint64_t kMostOversizeBytes = 268435456U;

// Writes `line` and its end to `stream` in one piece, flushed: the main thread and the platform's threads print, and
// a line must not take another's text into its middle (the platform's log writes each of its lines in one piece too).
void PrintLine(std::ostream& stream, const std::string& line) {
  static std::mutex printing;
  const std::string whole = line + '\n';
  std::lock_guard<std::mutex> lock(printing);
  stream.write(whole.data(), static_cast<std::streamsize>(whole.size()));
  stream.flush();
}

// The value of `text` when it is a decimal number from `low` to `high`, digits only.
std::optional<std::uint64_t> NumberIn(const char* text, std::uint64_t low, std::uint64_t high) {
  std::uint64_t value = 0;
  if (*text == '\0') {
    return std::nullopt;
  }
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || value > (high - static_cast<std::uint64_t>(*c - '0')) / 10U) {
      return std::nullopt;
    }
    value = value * 10U + static_cast<std::uint64_t>(*c - '0');
  }
  if (value < low) {
    return std::nullopt;
  }
  return value;
}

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
    const bool offered = std::any_of(handles.begin(), handles.end(),
                                     [](const auto& handle) { return handle.GetInstanceId().ToString() == "3"; });
    // Said on standard error, so that a gap in the samples can be told from a loss: while the provider is
    // unheard (killed, or its lease lapsed on a starved machine), what it sends reaches no one.
    if (proxy_ && offered != offered_) {
      PrintLine(std::cerr, offered ? "dpc_test_peer: instance \"3\" is offered again"
                                   : "dpc_test_peer: instance \"3\" is no longer offered");
    }
    offered_ = offered;
    for (const auto& handle : handles) {
      if (proxy_ || handle.GetInstanceId().ToString() != "3") {
        continue;
      }
      proxy_ = std::make_unique<DPCServiceProxy>(handle);
      proxy_->SM4DecisionEvent.SetReceiveHandler([this] { PrintNewSamples(); });
      const auto subscribed = proxy_->SM4DecisionEvent.Subscribe(100U);
      if (!subscribed.HasValue()) {
        PrintLine(std::cerr,
                  "dpc_test_peer: cannot subscribe to SM4DecisionEvent: " + std::string(subscribed.Error().Message()));
      }
    }
  }

  // Runs on a platform thread, never twice at once for the one event.
  void PrintNewSamples() {
    proxy_->SM4DecisionEvent.GetNewSamples([](ara::com::SamplePtr<const dpc::SM4Decision> sample) {
      PrintLine(std::cout, "SM4Decision " + wrapper_test::FlatValues(*sample));
    });
  }

  std::mutex mutex_;
  std::unique_ptr<DPCServiceProxy> proxy_;
  bool offered_ = false;  // instance "3", as the last report said
  ara::com::FindServiceHandle search_;
};

}  // namespace

int main(int argc, char** argv) {
  bool listenOnly = false;
  dpc::Decision4SM decision = peer_messages::Decision();
  std::optional<dpc::Decision4SM> oversize;
  for (int i = 1; i < argc; ++i) {
    const bool valued = i + 1 < argc;
    if (std::strcmp(argv[i], "--help") == 0) {
      std::cout << kUsage;
      return 0;
    }
    const bool takesValue = std::strcmp(argv[i], "--target-id") == 0 || std::strcmp(argv[i], "--oversize") == 0;
    if (std::strcmp(argv[i], "--listen-only") == 0) {
      listenOnly = true;
      continue;
    }
    if (!takesValue) {
      std::cerr << "dpc_test_peer: unknown argument " << argv[i] << '\n' << kUsage;
      return 2;
    }
    if (!valued) {
      std::cerr << "dpc_test_peer: " << argv[i] << " needs a value\n" << kUsage;
      return 2;
    }
    const bool targetId = std::strcmp(argv[i], "--target-id") == 0;
    const std::uint64_t low = targetId ? 0U : 1U;
    const std::uint64_t high = targetId ? std::numeric_limits<UInt32>::max() : kMostOversizeBytes;
    const std::optional<std::uint64_t> value = NumberIn(argv[i + 1], low, high);
    if (!value) {
      std::cerr << "dpc_test_peer: " << argv[i] << " needs a number from " << low << " to " << high << ", not \""
                << argv[i + 1] << "\"\n"
                << kUsage;
      return 2;
    }
    if (targetId) {
      decision.ba_elk_tgt_id = static_cast<UInt32>(*value);
    } else {
      oversize = peer_messages::Decision();
      oversize->ba_elk_tgt_id = peer_messages::kOversizeTargetId;
      oversize->ba_obj_list2sm.resize(*value / peer_messages::kObjectTrimWireSize);
    }
    ++i;
  }
  // Blocked before the platform starts its threads, so only the loop below
  // takes them; then their default action, which never runs while they are
  // blocked, replaces an ignore inherited from the starter (a script starts a
  // program in the background with SIGINT ignored), under which the kernel
  // would be free to discard them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);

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
    if (!provider) {
      continue;
    }
    for (const auto& sent : {provider->Decision4SMEvent.Send(decision), provider->VED4DPCEvent.Send(ego)}) {
      if (!sent.HasValue()) {
        PrintLine(std::cerr, "dpc_test_peer: a send failed: " + std::string(sent.Error().Message()));
      }
    }
    if (oversize && cycle % 10 == 0) {
      const auto sent = provider->Decision4SMEvent.Send(*oversize);
      if (sent.HasValue()) {
        PrintLine(std::cout, "sent an over-size decision");
      } else {
        // Over this peer's own dds.maxSampleSize the binding refuses every one.
        PrintLine(std::cerr, "dpc_test_peer: an over-size decision was not sent (" +
                                 std::string(sent.Error().Message()) +
                                 "; dds.maxSampleSize of this peer's deployment must allow it)");
      }
    }
  }
  if (provider) {
    provider->StopOfferService();
  }
  listener.Stop();
  return 0;
}
