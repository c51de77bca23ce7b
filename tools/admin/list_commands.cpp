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
#include "tools/admin/commands.h"
#include "tools/admin/options.h"
#include "tools/admin/json_writer.h"
#include "tools/admin/reporting.h"
#include "tools/admin/terminal_text.h"

namespace zx::tool {
namespace {

std::string Flags(const BaseView& base) {
  std::string flags = base.isDefault ? "system" : (base.isPublic ? "public" : "private");
  if (base.lockState == 1) flags += ",read-locked";
  if (base.lockState == 2) flags += ",write-locked";
  return flags;
}

void WriteJson(JsonWriter& json, const BaseView& base) {
  json.BeginObject();
  json.Member("position", static_cast<long long>(base.position));
  json.Member("name", base.name);
  json.Member("basePath", base.basePath);
  json.Member("regKey", base.regKey);
  json.Member("uuid", base.uuid);
  json.Member("systemPath", base.systemPath);
  json.Member("owner", base.owner);
  json.Member("isPublic", static_cast<long long>(base.isPublic));
  json.Member("isDefault", static_cast<long long>(base.isDefault));
  json.Member("lockState", static_cast<long long>(base.lockState));
  json.Key("directions");
  json.BeginArray();
  for (const DirectionView& d : base.directions) {
    json.BeginObject();
    json.Member("name", d.name);
    json.Member("dirId", static_cast<long long>(d.dirId));
    json.Member("path", d.path);
    json.Member("regKey", d.regKey);
    json.Member("genDict", d.genDict);
    json.Member("prefix", d.prefix);
    json.Member("needRebuild", static_cast<long long>(d.needRebuild));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// Width in characters of UTF-8 text.
std::size_t Width(const std::string& utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Rows of cells printed in columns two blanks apart.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows, const std::string& indent) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (widths.size() <= c) widths.push_back(0);
      widths[c] = std::max(widths[c], Width(row[c]));
    }
  for (const auto& row : rows) {
    std::string line = indent;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line += std::string(widths[c] - Width(row[c]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
}

std::string Hex(std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}

void PrintBase(std::ostream& out, const BaseView& base) {
  PrintTable(out,
             {{"position", std::to_string(base.position)},
              {"name", Shown(base.name)},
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
    rows.push_back({Hex(d.dirId), Shown(d.name), Shown(d.prefix), Shown(d.genDict), std::to_string(d.needRebuild),
                    Shown(d.path), Shown(d.regKey)});
  PrintTable(out, rows, "  ");
}

struct ListArguments {
  bool all = false;
  bool json = false;
};

int List(const Invocation& call, const ListArguments& parsed) {
  const bool json = parsed.json;
  const bool all = parsed.all;
  ComPtr<component::CatalogueObject> catalogue = OpenCatalogue(call);
  if (!catalogue) return 1;
  // With --all, the bases of every user from the users lists too.
  if (all) catalogue->AddAllBases();
  SHORT count = 0;
  if (const HRESULT status = catalogue->get_Count(&count); FAILED(status)) return Failed(call, "Count", status);
  JsonWriter writer(*call.out);
  if (json) writer.BeginArray();
  for (long position = 0; position < count; ++position) {
    BaseView view;
    std::string error;
    if (!ViewBase(*catalogue, position, view, error)) {
      *call.err << "zexedbase: base " << position << ": " << error << "\n";
      return 1;
    }
    if (json) {
      WriteJson(writer, view);
    } else {
      if (position > 0) *call.out << "\n";
      PrintBase(*call.out, view);
    }
  }
  if (json) {
    writer.EndArray();
    *call.out << "\n";
  }
  return 0;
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
    JsonWriter writer(*call.out);
    WriteJson(writer, view);
    *call.out << "\n";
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
