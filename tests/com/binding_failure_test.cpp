// A binding that fails: the runtime leaves nothing behind that could still
// call the application.
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "ara/com/runtime/binding.h"
#include "com_test_support.h"

namespace {

using ara::com::FindServiceHandle;
using ara::com::InstanceIdentifier;
using ara::com::runtime::Binding;
using ara::com::runtime::ProxyAdapter;
using ara::core::InstanceSpecifier;
using comtest::FindRecorder;

// Takes the report callback of a search, as a binding does, and then throws.
class ThrowingWatchBinding final : public comtest::InProcessDelegate {
 public:
  std::unique_ptr<ara::com::runtime::DiscoveryWatch> WatchService(
      const ara::com::ServiceIdentifierType&, ara::com::runtime::InstancesChanged onChange) override {
    kept_ = std::move(onChange);
    throw std::runtime_error("watch failed");
  }

  // Reports `offered` through the kept callback, as a late change would.
  void Report(const std::vector<InstanceIdentifier>& offered) const { kept_(offered); }

 private:
  ara::com::runtime::InstancesChanged kept_;
};

// Restores the configured bindings however the test ends.
struct ScopedOverride {
  explicit ScopedOverride(std::shared_ptr<Binding> binding) {
    ara::com::runtime::SetBindingOverride(std::move(binding));
  }
  ~ScopedOverride() { ara::com::runtime::SetBindingOverride(nullptr); }
};

TEST(BindingFailure, AWatchThatThrowsLeavesNoSearchThatCallsTheHandler) {
  auto binding = std::make_shared<ThrowingWatchBinding>();
  FindRecorder sut;
  {
    ScopedOverride override(binding);
    EXPECT_THROW(ProxyAdapter::StartFindService(sut.Handler(), comtest::UniqueService(),
                                                InstanceSpecifier("test/any/Port")),
                 std::runtime_error);
  }

  binding->Report({InstanceIdentifier("1")});
  // Find-service handlers run one after the other in the order they were
  // scheduled: once a later search has reported, a call the late report
  // scheduled would have run.
  const auto witnessed = comtest::UniqueService();
  comtest::Provider provider(witnessed, "1");
  FindRecorder witness;
  const FindServiceHandle handle =
      ProxyAdapter::StartFindService(witness.Handler(), witnessed, InstanceSpecifier("test/any/Port"));
  ProxyAdapter::StopFindService(handle);

  ASSERT_EQ(witness.Count(), 1u);
  EXPECT_EQ(sut.Count(), 0u);
}

}  // namespace
