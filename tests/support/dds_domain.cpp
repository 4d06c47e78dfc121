#include "test_support/dds_domain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace test_support {

namespace {

constexpr std::uint32_t kFirstId = 1;
constexpr std::uint32_t kIdCount = 100;

}  // namespace

DdsDomain::DdsDomain() {
  const std::filesystem::path directory = std::filesystem::temp_directory_path();
  // Start where the process id points, so that tests starting together rarely
  // try the same ids first.
  const auto start = static_cast<std::uint32_t>(getpid());
  for (std::uint32_t attempt = 0; attempt < kIdCount; ++attempt) {
    const std::uint32_t id = kFirstId + (start + attempt) % kIdCount;
    const std::string path = (directory / ("dpc_test_dds_domain_" + std::to_string(id) + ".lock")).string();
    // Read-only, so that every user can lock a file that another one made;
    // close-on-exec, so that a child does not keep the id after the test.
    const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      continue;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      id_ = id;
      lock_ = fd;
      return;
    }
    close(fd);
  }
  throw std::runtime_error("every DDS domain id for tests is held by another test process");
}

DdsDomain::~DdsDomain() {
  if (lock_ >= 0) {
    close(lock_);  // releases the lock
  }
}

}  // namespace test_support
