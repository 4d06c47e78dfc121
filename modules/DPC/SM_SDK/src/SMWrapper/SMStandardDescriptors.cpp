// openStandardDescriptors: the null device onto closed standard descriptors.
#include "SMStandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool openStandardDescriptors() {
  bool allOpen = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Opened in this order, the lowest free descriptor is `fd` itself.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) {
      allOpen = false;
    } else if (opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  return allOpen;
}
