// ara::com::e2e: the values with which end-to-end protection reports an error.
#ifndef ARA_COM_E2E_TYPES_H_
#define ARA_COM_E2E_TYPES_H_

#include <cstdint>

#include "ara/core/vector.h"

namespace ara {
namespace com {
namespace e2e {

// The outcome of checking one protected sample.
enum class E2EErrorCode : std::uint8_t {
  kRepeated = 1,       // the same counter as the previous sample
  kWrongSequence = 2,  // counter jumped further than allowed
  kError = 3,          // checksum or length mismatch
  kNotAvailable = 4,   // no sample received within the deadline
  kNoNewData = 5,      // nothing new since the last check
};

// The data ids of the protected event (a list of unsigned 32-bit ids).
using DataID = ara::core::Vector<std::uint32_t>;
// The counter of the sample that failed the check.
using MessageCounter = std::uint32_t;

}  // namespace e2e
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_E2E_TYPES_H_
