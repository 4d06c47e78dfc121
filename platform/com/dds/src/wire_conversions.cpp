// The conversions of the field shapes that are not templates: texts and booleans.
#include "ara/com/dds/wire_conversions.h"

#include <cstring>

namespace ara {
namespace com {
namespace dds {

// Cyclone only reads a sample it writes, so the record's own text is lent.
void ToWire(const std::string& in, char*& out) { out = const_cast<char*>(in.c_str()); }

// Any byte but zero is true: a received boolean is read as a byte, never as a bool
// that might hold another value.
void FromWire(const bool& in, bool& out) {
  unsigned char byte = 0;
  std::memcpy(&byte, &in, 1);
  out = byte != 0U;
}

void FromWire(const char* in, std::string& out) { out = in != nullptr ? in : ""; }

void ReleaseWire(char*&) {}

}  // namespace dds
}  // namespace com
}  // namespace ara
