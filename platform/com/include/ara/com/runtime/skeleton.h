// Everything a generated skeleton needs: the skeleton adapter and the skeleton
// event.
#ifndef ARA_COM_RUNTIME_SKELETON_H_
#define ARA_COM_RUNTIME_SKELETON_H_

#include "ara/com/runtime/skeleton_adapter.h"
#include "ara/com/runtime/skeleton_event.h"
#include "ara/com/types.h"
#include "ara/core/error_code.h"
#include "ara/core/result.h"

#endif  // ARA_COM_RUNTIME_SKELETON_H_
