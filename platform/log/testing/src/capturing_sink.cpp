// The capturing sink, its installing scope and the set-up reset for tests.
#include "ara/log/testing/capturing_sink.h"

#include "internal/log_core.h"

namespace ara {
namespace log {
namespace testing {

// The copy is built before locking, so its allocations happen outside the mutex. File, function
// and texts become owning strings because the record's views are only valid during this call.
void CapturingSink::Send(const LogRecord& record) {
  CapturedRecord copy{record.level,
                      std::string{record.appId},
                      std::string{record.contextId},
                      record.location.FileName(),
                      record.location.FunctionName(),
                      record.location.Line(),
                      std::string{record.text}};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(copy));
  }
  // Waiters are notified after the lock is released, so a woken waiter does not block on the mutex
  // straight away.
  arrived_.notify_all();
}

std::vector<CapturedRecord> CapturingSink::Records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

std::vector<std::string> CapturingSink::Texts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> texts;
  texts.reserve(records_.size());
  for (const auto& record : records_) {
    texts.push_back(record.text);
  }
  return texts;
}

std::size_t CapturingSink::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.size();
}

void CapturingSink::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
}

// The predicate is checked before waiting and after every wake-up, spurious ones included. Clear
// does not notify.
bool CapturingSink::WaitForSize(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] { return records_.size() >= count; });
}

// Muting before AddSink, and unmuting after RemoveSink in the destructor, means every record the
// sink captures in exclusive mode was withheld from the back ends.
ScopedLogCapture::ScopedLogCapture(Mode mode) : mode_{mode}, sink_{std::make_shared<CapturingSink>()} {
  if (mode_ == Mode::kExclusive) {
    internal::LogCore::Instance().MuteBackEnds();
  }
  AddSink(sink_);
}

ScopedLogCapture::~ScopedLogCapture() {
  RemoveSink(sink_);
  if (mode_ == Mode::kExclusive) {
    internal::LogCore::Instance().UnmuteBackEnds();
  }
}

// Flushes the back ends, then ends them; loggers and added sinks remain.
void ResetLoggingForTesting() noexcept { internal::LogCore::Instance().Reset(); }

}  // namespace testing
}  // namespace log
}  // namespace ara
