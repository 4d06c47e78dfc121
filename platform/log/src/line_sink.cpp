// The console and file back ends: one text line per record.
#include "internal/line_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "ara/core/printable.h"

namespace ara {
namespace log {
namespace internal {
namespace {

// Returns the text after the last '/', or the whole path when it holds none: "src/app/main.cpp"
// gives "main.cpp", and "logs/" gives an empty view.
ara::core::StringView BaseName(ara::core::StringView path) {
  const auto slash = path.rfind('/');
  return slash == ara::core::StringView::npos ? path : path.substr(slash + 1);
}

void AppendTime(std::string& line, std::chrono::system_clock::time_point time) {
  const auto sinceEpoch = time.time_since_epoch();
  const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
  // Microseconds within the current second, as the remainder of the whole count: 1700000000.123456
  // s since the epoch gives 123456. Before the epoch the remainder is negative and is printed as
  // 0.
  const long micros =
      static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count() % 1000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[48];
  // Local time as "YYYY/MM/DD hh:mm:ss.uuuuuu"; localtime_r fills a caller-owned struct, so
  // concurrent records do not share one.
  const int length = std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d.%06ld", local.tm_year + 1900,
                                   local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                                   micros < 0 ? 0 : micros);
  // snprintf returns the length it would have needed, so the append is capped one short of the
  // buffer size; a negative result appends nothing.
  if (length > 0) {
    line.append(buffer, static_cast<std::size_t>(length) < sizeof buffer ? length : sizeof buffer - 1);
  }
}

}  // namespace

// Builds "time appId contextId level [file:line] text" plus a newline. An empty app id is written
// as '-', so every field keeps its position for anything that splits the line on spaces. The text
// passes through AppendPrintable.
std::string FormatLine(const LogRecord& record) {
  std::string line;
  line.reserve(64 + record.text.size());
  AppendTime(line, record.time);
  line += ' ';
  if (record.appId.empty()) {
    line += '-';
  } else {
    line.append(record.appId.data(), record.appId.size());
  }
  line += ' ';
  line.append(record.contextId.data(), record.contextId.size());
  line += ' ';
  line += ToString(record.level);
  line += " [";
  const ara::core::StringView file = BaseName(record.location.FileName());
  line.append(file.data(), file.size());
  line += ':';
  line += std::to_string(record.location.Line());
  line += "] ";
  ara::core::AppendPrintable(line, record.text);
  line += '\n';
  return line;
}

// This constructor leaves the descriptor unowned, so standard output stays open when the sink is
// destroyed.
LineSink::LineSink(int fd, std::string name) : LineSink(fd, std::move(name), false) {}

LineSink::LineSink(int fd, std::string name, bool ownsFd) : fd_{fd}, name_{std::move(name)}, owns_fd_{ownsFd} {}

// Appends to an existing file rather than truncating it and creates a missing one with mode 0644.
// O_CLOEXEC keeps the descriptor out of programs started by exec. On failure it sets `error` and
// returns null; on success the sink owns the descriptor.
std::unique_ptr<LineSink> LineSink::OpenFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot open log file '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<LineSink>(new LineSink(fd, path, true));
}

LineSink::~LineSink() {
  if (owns_fd_) {
    ::close(fd_);
  }
}

// The line is formatted before the lock is taken, so only the writes are serialised and lines from
// concurrent threads never interleave. The loop resumes after partial writes.
void LineSink::Send(const LogRecord& record) {
  const std::string line = FormatLine(record);
  std::lock_guard<std::mutex> lock(mutex_);
  const char* next = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, next, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    // A write of zero bytes, or an error other than EINTR, drops the rest of this record. failed_
    // limits the report to one per sink, and later records still try to write.
    if (written <= 0) {
      if (!failed_) {
        failed_ = true;
        std::fprintf(stderr, "ara::log: cannot write to %s: %s; its records are lost\n", name_.c_str(),
                     written < 0 ? std::strerror(errno) : "nothing written");
      }
      return;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace internal
}  // namespace log
}  // namespace ara
