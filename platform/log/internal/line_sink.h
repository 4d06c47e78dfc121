// ara::log::internal::LineSink: the console and file back ends, which write
// each record as one text line to a file descriptor; and the line format.
#ifndef ARA_LOG_INTERNAL_LINE_SINK_H_
#define ARA_LOG_INTERNAL_LINE_SINK_H_

#include <memory>
#include <mutex>
#include <string>

#include "ara/log/sink.h"

namespace ara {
namespace log {
namespace internal {

// One record as one line ending in "\n":
//   2026/12/14 09:16:30.725052 DPC main info [example.cpp:42] text
// local time with microseconds, application id ("-" when empty), context id,
// level, base name of the source file and line, then the text made printable
// (ara::core::AppendPrintable): line breaks and control bytes are written as
// escapes, so that a record stays on one line and cannot act on a terminal.
std::string FormatLine(const LogRecord& record);

class LineSink final : public LogSink {
 public:
  // Writes to `fd`, which the caller keeps open while the sink lives. `name`
  // names the target in error messages.
  LineSink(int fd, std::string name);
  // Opens (creates, appends to) the file at `path`; on failure returns null
  // and sets `error` to a message that names the path and the cause.
  static std::unique_ptr<LineSink> OpenFile(const std::string& path, std::string& error);
  ~LineSink() override;
  LineSink(const LineSink&) = delete;
  LineSink& operator=(const LineSink&) = delete;

  // Writes the whole line with one write call where the system allows,
  // under the sink's lock, so that records never interleave. A failing
  // write is reported on standard error once.
  void Send(const LogRecord& record) override;
  // Lines are not buffered: nothing to do.
  void Flush() override {}

 private:
  LineSink(int fd, std::string name, bool ownsFd);

  std::mutex mutex_;
  const int fd_;
  const std::string name_;
  const bool owns_fd_;
  bool failed_{false};  // guarded by mutex_
};

}  // namespace internal
}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_INTERNAL_LINE_SINK_H_
