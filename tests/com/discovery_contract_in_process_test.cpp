// The discovery half of the contract over the in-process binding, as this test program's
// configuration file selects it.
#include "pub_sub_contract.h"

namespace contract {

struct InProcessPlatform {};

INSTANTIATE_TYPED_TEST_SUITE_P(InProcess, DiscoveryContract, InProcessPlatform);

// Not a matter of the binding: the handlers run on the runtime's threads.
TEST(HandlerExceptions, AnExceptionFromAHandlerEndsTheProcess) {
  // The runtime's platform threads do not survive a fork: run each case in a
  // process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* handler;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"find-service handler",
       [] {
         const auto service = comtest::UniqueService();
         Provider provider(service, "1");
         ProxyAdapter::StartFindService([](ServiceHandleContainer<HandleType>,
                                           FindServiceHandle) { throw std::runtime_error("find failed"); },
                                        service, InstanceSpecifier("test/any/Port"));
         WaitUntil([] { return false; });
       }},
      {"receive handler",
       [] {
         const auto service = comtest::UniqueService();
         Provider provider(service, "1");
         Consumer consumer(service, "1");
         consumer.small.SetReceiveHandler([] { throw std::runtime_error("receive failed"); });
         consumer.small.Subscribe(1);
         provider.Send(1);
         WaitUntil([] { return false; });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    EXPECT_DEATH(c.run(), "terminate called after throwing");
  }
}

}  // namespace contract
