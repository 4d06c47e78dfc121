// ara::com::SamplePtr (a received sample) and SampleAllocateePtr (a sample
// allocated for sending).
#ifndef ARA_COM_SAMPLE_PTR_H_
#define ARA_COM_SAMPLE_PTR_H_

#include <cstddef>
#include <memory>
#include <utility>

namespace ara {
namespace com {

// Owns one sample for sending; Send takes it over.
template <typename T>
using SampleAllocateePtr = std::unique_ptr<T>;

// One received sample, T usually const. The record is shared, unchanged, by
// every subscriber that received it; a SamplePtr keeps it alive while it lives.
// Move-only, like a unique pointer.
template <typename T>
class SamplePtr {
 public:
  SamplePtr() noexcept = default;
  SamplePtr(std::nullptr_t) noexcept {}  // NOLINT: implicit like a pointer
  explicit SamplePtr(std::shared_ptr<T> sample) noexcept : sample_(std::move(sample)) {}

  SamplePtr(SamplePtr&&) noexcept = default;
  SamplePtr& operator=(SamplePtr&&) noexcept = default;
  SamplePtr(const SamplePtr&) = delete;
  SamplePtr& operator=(const SamplePtr&) = delete;

  // The record, or null for an empty pointer; valid while this pointer lives.
  T* Get() const noexcept { return sample_.get(); }
  T& operator*() const noexcept { return *sample_; }
  T* operator->() const noexcept { return sample_.get(); }
  explicit operator bool() const noexcept { return static_cast<bool>(sample_); }

  void Reset(std::nullptr_t = nullptr) noexcept { sample_.reset(); }
  void Swap(SamplePtr& other) noexcept { sample_.swap(other.sample_); }

 private:
  std::shared_ptr<T> sample_;
};

}  // namespace com
}  // namespace ara

#endif  // ARA_COM_SAMPLE_PTR_H_
