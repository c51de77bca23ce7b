// How the commands tell what failed, and the catalogue every catalogue
// command starts from.
#pragma once

#include <string>

#include "component/catalogue_object.h"
#include "platform/com.h"
#include "platform/com_ptr.h"
#include "tools/admin/archive_files.h"
#include "tools/admin/catalogue_view.h"
#include "tools/admin/commands.h"
#include "tools/admin/json_output.h"
#include "tools/admin/options.h"

namespace zx::tool {

// Why a file named as an input cannot be read as one: missing, a folder, or
// not a regular file (a pipe, a device), which is refused at once. Empty
// when it is a regular file. A path with a drive letter is the component's.
std::string InputFileProblem(const std::string& path);

// "0x80070002": a status as people look it up.
std::string Hex(HRESULT status);

// Tells on the error stream "zexedbase: WHAT: WORDS (NUMBER)", the status in
// words and its number; answers the exit code 1.
int Failed(const Invocation& call, const std::string& what, HRESULT status);

// Tells on the error stream "zexedbase: WHY" for a refusal (nothing was
// changed); answers the exit code 1.
int Refused(const Invocation& call, const std::string& why);

// A new catalogue object that read the registry whole and found an
// installed system; empty otherwise, with what is wrong told: which registry
// database is damaged or cannot be read, or that the root holds no
// installed system.
ComPtr<component::CatalogueObject> OpenCatalogue(const Invocation& call);

// Tells what a command did: with --json the object (and "command" first in
// it), else the text; with --quiet nothing.
void Tell(const Invocation& call, const ReportOptions& report, const std::string& text, Json json);

// The lines under a base's first line in the commands' reports: its
// identifier, folder and registry key.
std::string BaseLines(const BaseView& view);

// "at position 3" as the next listing gives it, or "(not listed)".
std::string PositionText(const BaseView& view);

}  // namespace zx::tool
