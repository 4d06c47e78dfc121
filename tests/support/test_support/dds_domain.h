// DDS domain ids for tests. Processes that talk over DDS on one host meet only
// within a domain, so each test that starts such processes holds an id that
// no other test process on the host holds meanwhile, in this build tree or
// another one.
#ifndef TESTS_SUPPORT_TEST_SUPPORT_DDS_DOMAIN_H_
#define TESTS_SUPPORT_TEST_SUPPORT_DDS_DOMAIN_H_

#include <cstdint>

namespace test_support {

// One domain id from 1 to 100, held through an exclusive flock(2) on the file
// dpc_test_dds_domain_<id>.lock in the system's temporary directory until the
// object is destroyed or the process ends (a child does not inherit it).
// Domain 0, which programs use without configuration, is never handed out;
// the range ends below the ports that the kernel hands out as ephemeral ones.
// Throws std::runtime_error when every id is held.
class DdsDomain {
 public:
  DdsDomain();
  // Exactly `id` (one outside the range above, e.g. the highest a deployment may name), waiting while another
  // test process holds it.
  explicit DdsDomain(std::uint32_t id);
  ~DdsDomain();
  DdsDomain(const DdsDomain&) = delete;
  DdsDomain& operator=(const DdsDomain&) = delete;

  std::uint32_t Id() const { return id_; }

 private:
  std::uint32_t id_ = 0;
  int lock_ = -1;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEST_SUPPORT_DDS_DOMAIN_H_
