// Must not compile: a payload record without enumerate cannot be described
// (tests/com/CMakeLists.txt checks the compiler's message).
#include "ara/com/runtime/payload.h"

struct WithoutEnumerate {
  int value = 0;
};

int main() { return static_cast<int>(ara::com::runtime::PayloadTypeOf<WithoutEnumerate>().CountFields()); }
