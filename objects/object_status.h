// What base and direction objects answer beyond their own statuses.
#pragma once

#include "platform/com.h"

namespace zx::objects {

// The object's base or direction is no longer in its catalogue (removed, or
// the catalogue object has been released), or the object was made without
// one: the object is disconnected from what it stood for.
inline constexpr HRESULT kRecordGone = RPC_E_DISCONNECTED;

}  // namespace zx::objects
