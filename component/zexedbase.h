// What a program that links the component includes: the catalogue object it
// creates, the interfaces of the objects that hands out, the choice of the
// root the Linux build keeps its registry and drives under, and the owners
// of BSTRs, VARIANTs and interface pointers.
#pragma once

#include "component/catalogue_object.h"
#include "objects/interfaces.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/platform_root.h"
#include "platform/variant.h"
