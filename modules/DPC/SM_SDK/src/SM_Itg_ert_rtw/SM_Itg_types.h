// Real-time model type of the state-machine model SM_Itg.
#ifndef SM_ITG_TYPES_H
#define SM_ITG_TYPES_H

#include "rtwtypes.h"

// Declared in SM_Itg.h.
typedef struct tag_RTM_SM_Itg_T RT_MODEL_SM_Itg_T;

#endif  // SM_ITG_TYPES_H
