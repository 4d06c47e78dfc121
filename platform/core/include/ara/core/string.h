// ara::core::String: the platform's owning text type.
#ifndef ARA_CORE_STRING_H_
#define ARA_CORE_STRING_H_

#include <string>

namespace ara {
namespace core {

// The standard string, so that texts pass to and from std::string callers
// without conversion.
using String = std::string;

}  // namespace core
}  // namespace ara

#endif  // ARA_CORE_STRING_H_
