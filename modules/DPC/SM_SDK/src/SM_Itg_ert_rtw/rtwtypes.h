// Scalar types of the state-machine model SM_Itg.
#ifndef RTWTYPES_H
#define RTWTYPES_H

#include <cstdint>

typedef double real_T;           // 64-bit IEEE 754 floating point
typedef std::uint8_t uint8_T;    // unsigned 8-bit integer
typedef std::uint8_t boolean_T;  // truth value: 0 (false) or 1 (true)
typedef char char_T;

#endif  // RTWTYPES_H
