// zexedbase list [--json] and zexedbase show BASE [--json].
#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "component/catalogue_object.h"
#include "platform/console.h"
#include "tools/admin/catalogue_view.h"
#include "tools/admin/catalogue_sessions.h"
#include "tools/admin/commands.h"
#include "tools/admin/options.h"
#include "tools/admin/json_output.h"
#include "tools/admin/reporting.h"
#include "tools/admin/terminal_text.h"

namespace zx::tool {
namespace {

// The system base is told as "system" whatever its isPublic says, because isDefault is tested
// first. Lock states other than 1 and 2 add nothing.
std::string Flags(const BaseView& base) {
  std::string flags = base.isDefault ? "system" : (base.isPublic ? "public" : "private");
  if (base.lockState == 1) flags += ",read-locked";
  if (base.lockState == 2) flags += ",write-locked";
  return flags;
}

// Width in characters of UTF-8 text.
std::size_t Width(const std::string& utf8) {
  // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte letter such
  // as é has width 1.
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Rows of cells in columns two blanks apart, as lines.
std::vector<std::string> TableLines(const std::vector<std::vector<std::string>>& rows, const std::string& indent) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (widths.size() <= c) widths.push_back(0);
      widths[c] = std::max(widths[c], Width(row[c]));
    }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line = indent;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line += std::string(widths[c] - Width(row[c]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows, const std::string& indent) {
  for (const std::string& line : TableLines(rows, indent)) out << line << "\n";
}

void PrintBase(std::ostream& out, const BaseView& base) {
  PrintTable(out,
             {{"position", base.position >= 0 ? std::to_string(base.position) : std::string("-")},
              {"name", Shown(base.name)},
              {"identifier", Shown(base.uuid)},
              {"flags", Flags(base)},
              {"owner", Shown(base.owner)},
              {"path", Shown(base.basePath)},
              {"registry key", Shown(base.regKey)}},
             "");
  if (base.directions.empty()) {
    out << "  no directions\n";
    return;
  }
  std::vector<std::vector<std::string>> rows{
      {"dirId", "name", "prefix", "genDict", "rebuild", "path", "registry key"}};
  for (const DirectionView& d : base.directions)
    rows.push_back({DirIdText(d.dirId), Shown(d.name), Shown(d.prefix), Shown(d.genDict),
                    std::to_string(d.needRebuild), Shown(d.path), Shown(d.regKey)});
  const std::vector<std::string> lines = TableLines(rows, "  ");
  const int width = platform::TerminalWidth();
  const bool fits = width <= 0 || std::all_of(lines.begin(), lines.end(), [&](const std::string& line) {
                      return Width(line) <= static_cast<std::size_t>(width);
                    });
  if (fits) {
    for (const std::string& line : lines) out << line << "\n";
    return;
  }
  // Too wide for the terminal: one direction after the other, a field a line.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    out << "  direction " << rows[r][0] << "  " << rows[r][1] << "\n";
    std::vector<std::vector<std::string>> fields;
    for (std::size_t c = 2; c < rows[0].size(); ++c) fields.push_back({rows[0][c], rows[r][c]});
    PrintTable(out, fields, "    ");
  }
}

struct ListArguments {
  bool all = false;
  bool json = false;
};

// Every base of the catalogue, in order. The catalogue object is in no edit
// mode, so that nothing is written when it goes.
bool ViewAll(const Invocation& call, component::CatalogueObject& catalogue, std::vector<BaseView>& views) {
  SHORT count = 0;
  if (const HRESULT status = catalogue.get_Count(&count); FAILED(status)) {
    Failed(call, "Count", status);
    return false;
  }
  for (long position = 0; position < count; ++position) {
    BaseView view;
    std::string error;
    if (!ViewBase(catalogue, position, view, error)) {
      *call.err << "zexedbase: base " << position << ": " << error << "\n";
      return false;
    }
    views.push_back(std::move(view));
  }
  return true;
}

// The bases a listing shows, at their positions; with --all, after them the
// bases that only the users lists know (AddAllBases), which have no position
// because no command reaches them by one.
// *unreadable becomes whether a users list could not be read whole (told).
bool ListedBases(const Invocation& call, bool all, std::vector<BaseView>& views, bool* unreadable) {
  ComPtr<component::CatalogueObject> catalogue = OpenCatalogue(call);
  if (!catalogue || !ViewAll(call, *catalogue, views)) return false;
  if (!all) return true;
  ComPtr<component::CatalogueObject> everyone = OpenCatalogue(call);
  if (!everyone) return false;
  // A list that cannot be read whole is told; what could be read is listed.
  if (FAILED(everyone->AddAllBases())) {
    *unreadable = true;
    if (!TellUnreadableLists(call, everyone->UsersListNotes()))
      *call.err << "zexedbase: the users lists could not be read whole\n";
  }
  std::vector<BaseView> withUsers;
  if (!ViewAll(call, *everyone, withUsers)) return false;
  for (BaseView& view : withUsers) {
    const auto listed = std::find_if(views.begin(), views.end(), [&](const BaseView& v) {
      return v.uuid == view.uuid && v.isDefault == view.isDefault;
    });
    if (listed != views.end()) {
      if (listed->owner.empty()) listed->owner = view.owner;
      continue;
    }
    view.position = -1;
    views.push_back(std::move(view));
  }
  return true;
}

int List(const Invocation& call, const ListArguments& parsed) {
  std::vector<BaseView> views;
  bool unreadable = false;
  if (!ListedBases(call, parsed.all, views, &unreadable)) return 1;
  if (parsed.json) {
    Json bases = Json::array();
    for (const BaseView& view : views) bases.push_back(BaseJson(view));
    WriteJson(*call.out, bases);
    return unreadable ? 1 : 0;
  }
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i > 0) *call.out << "\n";
    PrintBase(*call.out, views[i]);
  }
  return unreadable ? 1 : 0;
}

struct ShowArguments {
  BaseArgument base;
  bool json = false;
};

int Show(const Invocation& call, const ShowArguments& parsed) {
  const bool json = parsed.json;
  ComPtr<component::CatalogueObject> catalogue = OpenCatalogue(call);
  if (!catalogue) return 1;
  long position = -1;
  std::string error;
  BaseView view;
  if (!FindBase(*catalogue, parsed.base.text, parsed.base.byName, position, error) || !ViewBase(*catalogue, position, view, error)) {
    *call.err << "zexedbase: " << error << "\n";
    return 1;
  }
  if (json) {
    WriteJson(*call.out, BaseJson(view));
  } else {
    PrintBase(*call.out, view);
  }
  return 0;
}

CommandFunction SetUpList(CLI::App& app) {
  auto parsed = std::make_shared<ListArguments>();
  app.add_flag("--all", parsed->all, "the bases of every user of the users lists too (AddAllBases), owners shown");
  app.add_flag("--json", parsed->json, "one JSON array of bases");
  return [parsed](const Invocation& call) { return List(call, *parsed); };
}

CommandFunction SetUpShow(CLI::App& app) {
  auto parsed = std::make_shared<ShowArguments>();
  AddBaseArgument(app, parsed->base);
  app.add_flag("--json", parsed->json, "one JSON object");
  return [parsed](const Invocation& call) { return Show(call, *parsed); };
}

}  // namespace

ZX_COMMAND("list", kBasesGroup, "every base with its directions, in catalogue order", "list [--all] [--json]",
           SetUpList);
ZX_COMMAND("show", kBasesGroup, "one base with its directions", "show BASE [--name] [--json]", SetUpShow);

}  // namespace zx::tool
