// How the commands tell what failed, and the catalogue every catalogue
// command starts from.
#pragma once

#include <string>

#include "component/catalogue_object.h"
#include "platform/com.h"
#include "platform/com_ptr.h"
#include "tools/admin/commands.h"

namespace zx::tool {

// Tells on the error stream "zexedbase: WHAT: WORDS (NUMBER)", the status in
// words and its number; answers the exit code 1.
int Failed(const Invocation& call, const std::string& what, HRESULT status);

// A new catalogue object that read the registry whole and found an
// installed system; empty otherwise, with what is wrong told: which registry
// database is damaged or cannot be read, or that the root holds no
// installed system.
ComPtr<component::CatalogueObject> OpenCatalogue(const Invocation& call);

}  // namespace zx::tool
