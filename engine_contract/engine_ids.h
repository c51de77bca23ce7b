// The identifiers of the dictionary engine the component calls: its class,
// whose class object is asked for directly, the opening interface of that
// class object, and the interface of an opened dictionary.
#pragma once

#include "platform/com.h"

namespace zx::engine {

inline constexpr CLSID kEngineClass = {0x47B79840, 0xDA9E, 0x11D5, {0xB3, 0x92, 0x00, 0xE0, 0x29, 0x42, 0x4B, 0x73}};
inline constexpr IID kOpenerInterface = {0xB3F941A0, 0x2C49, 0x11D6, {0xB3, 0x92, 0x00, 0xE0, 0x29, 0x42, 0x4B, 0x73}};
inline constexpr IID kDictionaryInterface = {
    0xB3F941A7, 0x2C49, 0x11D6, {0xB3, 0x92, 0x00, 0xE0, 0x29, 0x42, 0x4B, 0x73}};

}  // namespace zx::engine
