// The members of the automation interfaces as the type library describes
// them: the source of the Linux build's late binding, and of the Windows
// build's check of the compiled type library.
#pragma once

#include <span>

#include "objects/interfaces.h"
#include "platform/dispatch.h"

namespace zx {

const platform::DispatchLibrary& TypeLibrary();

template <class Interface>
const platform::DispatchInterface& DispatchTableOf();

template <>
const platform::DispatchInterface& DispatchTableOf<IZexEDBases>();
template <>
const platform::DispatchInterface& DispatchTableOf<IEDBase>();
template <>
const platform::DispatchInterface& DispatchTableOf<IEDBaseDirection>();
template <>
const platform::DispatchInterface& DispatchTableOf<DZexEDBasesEvents>();
template <>
const platform::DispatchInterface& DispatchTableOf<IZexEDProgress>();

// Every interface of the library, in the order the library lists them.
std::span<const platform::DispatchInterface* const> AllDispatchTables();

}  // namespace zx
