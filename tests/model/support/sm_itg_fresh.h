// Test-only: puts the process-wide model records back to their load-time zero state, so that every
// test starts from a model that has never been stepped. The model itself has no reset.
#ifndef SM_ITG_FRESH_H
#define SM_ITG_FRESH_H

#include "SM_Itg.h"

inline void ResetSmItgForTest() {
  SM_Itg_U = {};
  SM_Itg_Y = {};
  SM_Itg_DW = {};
  SM_Itg_B = {};
}

#endif  // SM_ITG_FRESH_H
