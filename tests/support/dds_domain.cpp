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

// Read-only, so that every user can lock a file that another one made; close-on-exec, so that a child does not
// keep the id after the test.
int OpenLockFile(std::uint32_t id) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("dpc_test_dds_domain_" + std::to_string(id) + ".lock");
  return open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
}

}  // namespace

DdsDomain::DdsDomain(std::uint32_t id) : id_(id), lock_(OpenLockFile(id)) {
  if (lock_ < 0 || flock(lock_, LOCK_EX) != 0) {
    throw std::runtime_error("cannot hold DDS domain id " + std::to_string(id));
  }
}

DdsDomain::DdsDomain() {
  // Start where the process id points, so that tests starting together rarely
  // try the same ids first.
  const auto start = static_cast<std::uint32_t>(getpid());
  for (std::uint32_t attempt = 0; attempt < kIdCount; ++attempt) {
    const std::uint32_t id = kFirstId + (start + attempt) % kIdCount;
    const int fd = OpenLockFile(id);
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
