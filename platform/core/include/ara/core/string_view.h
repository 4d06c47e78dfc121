// ara::core::StringView: a non-owning view of a text.
#ifndef ARA_CORE_STRING_VIEW_H_
#define ARA_CORE_STRING_VIEW_H_

#include <string_view>

namespace ara {
namespace core {

using StringView = std::string_view;

}  // namespace core
}  // namespace ara

#endif  // ARA_CORE_STRING_VIEW_H_
