// SMDataLogFile: exclusive creation, whole-line writes and the one report of a lost line.
#include "SMDataLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

constexpr int kMaxNameSuffix = 1000;
constexpr std::string_view kExtension = ".csv";

// `name` with "_<number>" before its ".csv" (after it, when the name has no such ending).
std::string NumberedName(const std::string& name, int number) {
  const bool hasExtension =
      name.size() >= kExtension.size() &&
      name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension.data(), kExtension.size()) == 0;
  const std::size_t stem = hasExtension ? name.size() - kExtension.size() : name.size();
  return name.substr(0, stem) + "_" + std::to_string(number) + name.substr(stem);
}

// Moves `fd` above the standard descriptors. Closing them is not ours to prevent, but whatever is written
// to standard output or error must not land in the data log.
int AboveStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

}  // namespace

SMDataLogFile::~SMDataLogFile() { close(); }

bool SMDataLogFile::create(const std::string& name) {
  if (is_open()) return false;
  for (int number = 1; number <= kMaxNameSuffix; ++number) {
    const std::string candidate = number == 1 ? name : NumberedName(name, number);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    fd_ = AboveStandardDescriptors(fd);
    if (fd_ < 0) {
      ::unlink(candidate.c_str());  // empty, and ours
      return false;
    }
    name_ = candidate;
    size_ = 0;
    torn_ = false;
    reported_ = false;
    return true;
  }
  return false;
}

void SMDataLogFile::close() {
  if (fd_ < 0) return;
  if (torn_) cutBack();
  ::close(fd_);
  fd_ = -1;
}

bool SMDataLogFile::remove() {
  if (fd_ < 0) return false;
  struct stat own {};
  struct stat named {};
  const bool ours = ::fstat(fd_, &own) == 0 && ::lstat(name_.c_str(), &named) == 0 && own.st_dev == named.st_dev &&
                    own.st_ino == named.st_ino;
  close();
  return ours && ::unlink(name_.c_str()) == 0;
}

bool SMDataLogFile::write_line(std::string_view line) {
  if (fd_ < 0) return false;
  if (torn_ && !cutBack()) {
    reportLoss(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t done = write_(fd_, line.data() + written, line.size() - written);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      const int error = done < 0 ? errno : ENOSPC;
      // Nothing of the line may stay; if the cut fails now, the next line tries it first.
      if (written > 0) torn_ = !cutBack();
      reportLoss(error);
      return false;
    }
    written += static_cast<std::size_t>(done);
  }
  size_ += static_cast<off_t>(line.size());
  return true;
}

bool SMDataLogFile::cutBack() {
  // Shrinking needs no space, so this works on a full disk. The file is opened for appending: the next
  // line lands at the new end.
  while (::ftruncate(fd_, size_) != 0) {
    if (errno != EINTR) return false;
  }
  torn_ = false;
  return true;
}

void SMDataLogFile::reportLoss(int error) {
  if (reported_) return;
  reported_ = true;
  std::cerr << "dpc_sm: the CSV data log " << name_ << " cannot be written (" << std::strerror(error)
            << "); lines are left out until it can be written again\n";
}
