// What a client program of the installed component includes: the interfaces
// of the catalogue, base and direction objects and their identifiers, the
// owners of BSTRs, VARIANTs and interface pointers, in-process activation
// by ProgID, and the choice of the root the Linux build keeps its registry
// and drives under.
#pragma once

#include "objects/interfaces.h"
#include "platform/activation.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/platform_root.h"
#include "platform/variant.h"
