// cfb ls|pack|unpack: compound files for people and scripts, through the
// structured-storage interfaces only.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/file_replace.h"
#include "platform/status_text.h"
#include "platform/strings.h"
#include "platform/unicode.h"
#include "tools/admin/commands.h"
#include "tools/admin/options.h"
#include "tools/admin/storage_path.h"
#include "tools/admin/json_output.h"
#include "tools/admin/terminal_text.h"

namespace zx::tool {
namespace {

namespace fs = std::filesystem;

// Both modes ask for exclusive sharing, which structured storage requires when a nested storage or
// stream is opened.
constexpr DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;

std::string Status(HRESULT status) { return platform::StatusText(status); }

// The result points into text and is valid only as long as text is. Passing a temporary such as
// StoragePath(file) works because it lives until the end of the full call expression.
const OLECHAR* O(const std::u16string& text) { return reinterpret_cast<const OLECHAR*>(text.c_str()); }

// A null pointer gives an empty name.
std::u16string NameOf(const OLECHAR* text) {
  std::u16string name;
  for (; text && *text; ++text) name.push_back(static_cast<char16_t>(*text));
  return name;
}

struct Element {
  std::u16string name;
  DWORD type;
  std::uint64_t size;
};

// Appends the direct children of storage to out. The list is complete before Walk opens any of
// them, so no enumerator stays open during the descent.
HRESULT Children(IStorage* storage, std::vector<Element>& out) {
  ComPtr<IEnumSTATSTG> elements;
  HRESULT status = storage->EnumElements(0, nullptr, 0, elements.Put());
  if (FAILED(status)) return status;
  STATSTG stat;
  ULONG fetched = 0;
  while ((status = elements->Next(1, &stat, &fetched)) == S_OK) {
    out.push_back({NameOf(stat.pwcsName), stat.type, stat.cbSize.QuadPart});
    // The enumerator allocates the name and the caller owns it, so it is freed once NameOf has
    // copied it.
    CoTaskMemFree(stat.pwcsName);
  }
  // The loop normally ends with S_FALSE, meaning no more elements, which becomes S_OK here. Only
  // real failures are passed on.
  return FAILED(status) ? status : S_OK;
}

// Visits every element below storage in enumeration order, depth first.
using Visitor = std::function<HRESULT(const std::vector<std::u16string>& path, const Element&, IStorage* parent)>;
HRESULT Walk(IStorage* storage, std::vector<std::u16string>& path, const Visitor& visit) {
  // A file may nest storages deeper than any folder tree; stop well before
  // the stack would.
  if (path.size() > 1000) return STG_E_DOCFILECORRUPT;
  // path holds the names from the root down to storage and is shared by the whole recursion. A
  // visitor sees it with the child's own name as the last part.
  std::vector<Element> children;
  HRESULT status = Children(storage, children);
  if (FAILED(status)) return status;
  for (const Element& child : children) {
    path.push_back(child.name);
    // The visitor runs before the descent, so a storage is reported ahead of its contents. Unpack
    // depends on this to have a folder in place before it writes files into it. A failure from the
    // visitor ends the whole walk.
    status = visit(path, child, storage);
    if (SUCCEEDED(status) && child.type == STGTY_STORAGE) {
      ComPtr<IStorage> sub;
      status = storage->OpenStorage(O(child.name), nullptr, kRead, nullptr, 0, sub.Put());
      if (SUCCEEDED(status)) status = Walk(sub.Get(), path, visit);
    }
    // Popped before the status check, so path is back to what the caller passed even after a
    // failure.
    path.pop_back();
    if (FAILED(status)) return status;
  }
  return S_OK;
}

// Each part gets a leading slash: the parts "a" and "b" give "/a/b", and an empty path gives an
// empty string.
std::string Joined(const std::vector<std::u16string>& path) {
  std::string text;
  for (const std::u16string& part : path) text += "/" + platform::FromUtf16(part);
  return text;
}

struct CfbArguments {
  std::string file;    // the compound file
  std::string folder;  // pack's source, unpack's target
  bool json = false;
};

int Ls(const Invocation& call, const CfbArguments& parsed) {
  const bool json = parsed.json;
  const std::string& file = parsed.file;
  ComPtr<IStorage> root;
  HRESULT status = StgOpenStorage(O(StoragePath(file)), nullptr, kRead, nullptr, 0, root.Put());
  if (FAILED(status)) {
    *call.err << "zexedbase: cannot open " << file << ": " << Status(status) << "\n";
    return 1;
  }
  Json elements = Json::array();
  std::vector<std::u16string> path;
  status = Walk(root.Get(), path, [&](const std::vector<std::u16string>& at, const Element& e, IStorage*) {
    const char* type = e.type == STGTY_STORAGE ? "storage" : "stream";
    if (json) {
      elements.push_back(Json{{"path", Joined(at)}, {"type", type}, {"size", e.size}});
    } else {
      *call.out << Shown(Joined(at)) << "\t" << type << "\t" << e.size << "\n";
    }
    return S_OK;
  });
  if (json) WriteJson(*call.out, elements);
  if (FAILED(status)) {
    *call.err << "zexedbase: reading " << file << " failed: " << Status(status) << "\n";
    return 1;
  }
  return 0;
}

// What a folder tree becomes: checked whole before anything is written.
struct PackEntry {
  // path is where the content is read from and name is what the element will be called. children
  // stays empty for a file.
  fs::path path;
  std::u16string name;
  bool folder;
  std::vector<PackEntry> children;
};

// File names are bytes on POSIX (UTF-8 when they are text) and UTF-16 on
// Windows.
[[maybe_unused]] bool WellFormed(const std::string& bytes) {
  // DecodeUtf8 returns the length of one sequence, and 0 stops the scan as malformed. The two
  // overloads exist because path::native() is a byte string on POSIX and a wide string on Windows;
  // either platform leaves one unused.
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t point = 0;
    const std::size_t length = platform::unicode::DecodeUtf8(bytes, at, &point);
    if (length == 0) return false;
    at += length;
  }
  return true;
}
[[maybe_unused]] bool WellFormed(const std::wstring&) { return true; }
[[maybe_unused]] std::u16string Units(const std::string& bytes) { return platform::unicode::Utf8ToUtf16(bytes); }
[[maybe_unused]] std::u16string Units(const std::wstring& wide) { return std::u16string(wide.begin(), wide.end()); }

// A file name as people read it, whatever its bytes.
std::string PathText(const fs::path& path) { return platform::FromUtf16(Units(path.native())); }

// An element name from a file name: well-formed text within what the format
// holds. Empty with a reason in *why otherwise.
std::u16string ElementName(const fs::path& file, std::string* why) {
  // Starts from the last path component only. The length limit is counted in UTF-16 units, so a
  // character outside the basic plane uses two of the 31.
  const fs::path leaf = file.filename();
  const std::u16string name = Units(leaf.native());
  if (!WellFormed(leaf.native())) {
    *why = "has a name that is not UTF-8";
  } else if (name.size() > 31) {
    *why = "has a name longer than the 31 characters an element name holds";
  } else if (name.find_first_of(u"\\/:!") != std::u16string::npos) {
    *why = "has a name with a character an element name cannot hold (\\ / : !)";
  }
  // *why must be empty on entry, since its being empty is what marks success here.
  return why->empty() ? name : std::u16string();
}

// Reads the tree without following links; false with a message on anything
// that cannot be packed as it is.
bool ScanFolder(const fs::path& folder, std::vector<PackEntry>& out, std::string* refusal) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  // increment(error) reports a failure through error where ++ would throw. The loop then ends, and
  // the check below it turns the error into a refusal.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    // symlink_status describes the link itself; status would follow it and the test for links
    // below could not succeed.
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    std::string why;
    const std::u16string name = ElementName(path, &why);
    // Tested after the name, so for a link with a bad name the message speaks of the link.
    if (fs::is_symlink(status)) {
      why = "is a symbolic link; links are not followed";
    } else if (!fs::is_directory(status) && !fs::is_regular_file(status)) {
      why = "is neither a folder nor a regular file";
    }
    if (!why.empty()) {
      *refusal = PathText(path) + " " + why;
      return false;
    }
    PackEntry entry{path, name, fs::is_directory(status), {}};
    // A refusal deep in the tree passes up through each level with its message unchanged, and the
    // whole scan fails.
    if (entry.folder && !ScanFolder(path, entry.children, refusal)) return false;
    out.push_back(std::move(entry));
  }
  if (error) {
    *refusal = "cannot read " + PathText(folder) + ": " + error.message();
    return false;
  }
  return true;
}

HRESULT PackFile(const fs::path& file, IStream* stream) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return STG_E_READFAULT;
  std::vector<char> buffer(1 << 20);
  // A short read at the end of the file sets the fail state but still delivers bytes, so gcount is
  // used and the loop ends after writing them. A file of 2.5 MiB goes out as 1, 1 and 0.5 MiB. A
  // size that is an exact multiple of the buffer ends with a read of 0 bytes.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const ULONG got = static_cast<ULONG>(in.gcount());
    if (got == 0) break;
    ULONG written = 0;
    const HRESULT status = stream->Write(buffer.data(), got, &written);
    if (FAILED(status)) return status;
  }
  // Only bad() counts as an error, because reaching the end of the file also sets the fail bit.
  return in.bad() ? STG_E_READFAULT : S_OK;
}

// Writes the tree; on a failure *failed names the file or folder.
HRESULT PackTree(const std::vector<PackEntry>& entries, IStorage* storage, fs::path* failed) {
  for (const PackEntry& entry : entries) {
    HRESULT status;
    if (entry.folder) {
      ComPtr<IStorage> sub;
      status = storage->CreateStorage(O(entry.name), kCreate, 0, 0, sub.Put());
      // The sub-storage is filled while its parent stays open, and released at the end of this
      // block before the next entry is created.
      if (SUCCEEDED(status)) status = PackTree(entry.children, sub.Get(), failed);
    } else {
      ComPtr<IStream> stream;
      status = storage->CreateStream(O(entry.name), kCreate, 0, 0, stream.Put());
      if (SUCCEEDED(status)) status = PackFile(entry.path, stream.Get());
    }
    if (FAILED(status)) {
      // The innermost call sets the name first and the outer ones leave it alone, so the message
      // names the file that failed and not the folder around it.
      if (failed->empty()) *failed = entry.path;
      return status;
    }
  }
  return S_OK;
}

// The archive is written beside its target and takes the target's name only
// when whole: a failed or killed pack leaves the previous file as it was.
int Pack(const Invocation& call, const CfbArguments& parsed) {
  std::error_code error;
  if (!fs::is_directory(parsed.folder, error)) {
    *call.err << "zexedbase: " << parsed.folder << " is not a folder\n";
    return 1;
  }
  std::vector<PackEntry> tree;
  std::string refusal;
  if (!ScanFolder(parsed.folder, tree, &refusal)) {
    *call.err << "zexedbase: " << refusal << "; nothing written\n";
    return 1;
  }
  const fs::path target = HostPath(parsed.file);
  fs::path side = target;
  side += ".~zxpack";
  fs::path failed;
  ComPtr<IStorage> root;
  HRESULT status = StgCreateDocfile(O(StoragePath(HostPathText(side))), kCreate, 0, root.Put());
  if (SUCCEEDED(status)) status = PackTree(tree, root.Get(), &failed);
  if (SUCCEEDED(status)) status = root->Commit(STGC_DEFAULT);
  root.Reset();
  if (SUCCEEDED(status)) {
    if (platform::ReplaceWithFile(HostPathText(side), HostPathText(target))) {
      *call.out << "packed " << parsed.folder << " into " << parsed.file << "\n";
      return 0;
    }
    *call.err << "zexedbase: cannot put the archive in place as " << parsed.file << "\n";
    fs::remove(side, error);
    return 1;
  }
  fs::remove(side, error);
  *call.err << "zexedbase: packing into " << parsed.file << " failed";
  if (!failed.empty()) *call.err << " at " << PathText(failed);
  *call.err << ": " << Status(status) << "; the file is left as it was\n";
  return 1;
}

// A name that is one plain file name on every system: no separators, no
// characters Windows refuses, not "." or "..", no device name.
bool SafeFileName(const std::u16string& name) {
  // Unpack joins these names onto its target folder, so "..", or a name with a separator, could
  // lead out of that folder.
  if (name.empty() || name == u"." || name == u"..") return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c < 0x20 || std::u16string_view(u"/\\:*?\"<>|").find(c) != std::u16string_view::npos) return false;
    // A surrogate stands only in a pair: a lone one is no character at all.
    if (c >= 0xD800 && c <= 0xDBFF && (i + 1 == name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF))
      return false;
    // The other half of the pair check: a low surrogate needs a high one just before it. At index
    // 0 there is none, so it is refused without reading name[-1].
    if (c >= 0xDC00 && c <= 0xDFFF && (i == 0 || name[i - 1] < 0xD800 || name[i - 1] > 0xDBFF)) return false;
  }
  // Windows drops trailing dots and spaces, so "a." and "a" would end up as the same file.
  if (name.back() == u'.' || name.back() == u' ') return false;
  // Device names, which Windows opens whatever the folder and extension.
  std::u16string stem = name.substr(0, name.find(u'.'));
  // Only ASCII letters are raised, which is enough for the device names: "nul.txt" has the stem
  // "nul", becomes "NUL" and is refused.
  for (char16_t& c : stem)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL"})
    if (stem == device) return false;
  // The stem must be exactly four units long, so "com1.log" is refused while "COM10" and "COM0"
  // pass.
  if (stem.size() == 4 && (stem.rfind(u"COM", 0) == 0 || stem.rfind(u"LPT", 0) == 0) && stem[3] >= u'1' && stem[3] <= u'9')
    return false;
  return true;
}

// Copies one stream of parent into target, replacing what a file of that name held. name is the
// element's own name, not its path from the root.
HRESULT UnpackStream(IStorage* parent, const std::u16string& name, const fs::path& target) {
  ComPtr<IStream> stream;
  HRESULT status = parent->OpenStream(O(name), nullptr, kRead, 0, stream.Put());
  if (FAILED(status)) return status;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return STG_E_WRITEFAULT;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ULONG got = 0;
    status = stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got);
    if (FAILED(status)) return status;
    // A successful read of 0 bytes marks the end of the stream, so an empty stream leaves an empty
    // file.
    if (got == 0) break;
    out.write(buffer.data(), got);
  }
  return out ? S_OK : STG_E_WRITEFAULT;
}

// Reads a stream to its end without keeping it; a failure when it ends
// before the size it claims.
HRESULT ReadThrough(IStorage* parent, const std::u16string& name, std::uint64_t size) {
  ComPtr<IStream> stream;
  HRESULT status = parent->OpenStream(O(name), nullptr, kRead, 0, stream.Put());
  if (FAILED(status)) return status;
  std::vector<char> buffer(1 << 20);
  std::uint64_t total = 0;
  for (;;) {
    ULONG got = 0;
    status = stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got);
    if (FAILED(status)) return status;
    if (got == 0) break;
    total += got;
  }
  return total == size ? S_OK : STG_E_READFAULT;
}

int Unpack(const Invocation& call, const CfbArguments& parsed) {
  const fs::path folder = HostPath(parsed.folder);
  std::error_code error;
  if (fs::exists(folder, error) && !fs::is_empty(folder, error)) {
    *call.err << "zexedbase: " << parsed.folder << " exists and is not empty\n";
    return 1;
  }
  ComPtr<IStorage> root;
  HRESULT status = StgOpenStorage(O(StoragePath(parsed.file)), nullptr, kRead, nullptr, 0, root.Put());
  if (FAILED(status)) {
    *call.err << "zexedbase: cannot open " << parsed.file << ": " << Status(status) << "\n";
    return 1;
  }
  // Every name is checked before anything is written.
  std::vector<std::u16string> path;
  std::string unsafe;
  status = Walk(root.Get(), path, [&](const std::vector<std::u16string>& at, const Element& e, IStorage*) {
    if (unsafe.empty() && !SafeFileName(e.name)) unsafe = Joined(at);
    return S_OK;
  });
  if (SUCCEEDED(status) && !unsafe.empty()) {
    *call.err << "zexedbase: element " << unsafe << " has a name that is not safe as a file name; nothing written\n";
    return 1;
  }
  // And every stream is read through before anything is written: a stream
  // that claims more than the file holds, or a chain that breaks off, must
  // not leave half a tree behind (not every compound-file reader checks the
  // whole file when it opens it).
  std::error_code sized;
  const std::uintmax_t fileSize = fs::file_size(HostPath(parsed.file), sized);
  std::string broken;
  if (SUCCEEDED(status)) {
    status = Walk(root.Get(), path, [&](const std::vector<std::u16string>& at, const Element& e, IStorage* parent) {
      if (e.type != STGTY_STREAM) return S_OK;
      HRESULT read = !sized && e.size > fileSize ? STG_E_DOCFILECORRUPT : ReadThrough(parent, e.name, e.size);
      if (FAILED(read) && broken.empty()) broken = Joined(at);
      return read;
    });
  }
  if (FAILED(status)) {
    *call.err << "zexedbase: unpacking " << parsed.file << " failed" << (broken.empty() ? "" : " at " + broken)
              << ": " << Status(status) << "; nothing written\n";
    return 1;
  }
  fs::create_directories(folder, error);
  if (SUCCEEDED(status)) {
    status = Walk(root.Get(), path, [&](const std::vector<std::u16string>& at, const Element& e, IStorage* parent) {
      fs::path target = folder;
      for (const std::u16string& part : at) target /= fs::path(part);
      if (e.type == STGTY_STORAGE) {
        std::error_code made;
        fs::create_directory(target, made);
        return made ? STG_E_WRITEFAULT : S_OK;
      }
      return UnpackStream(parent, e.name, target);
    });
  }
  if (FAILED(status)) {
    *call.err << "zexedbase: unpacking " << parsed.file << " failed: " << Status(status) << "\n";
    return 1;
  }
  *call.out << "unpacked " << parsed.file << " into " << parsed.folder << "\n";
  return 0;
}

CommandFunction SetUpCfb(CLI::App& app) {
  app.require_subcommand(1, 1);
  auto parsed = std::make_shared<CfbArguments>();
  CLI::App* ls = app.add_subcommand("ls", "the tree of a compound file: path, type, size per element");
  SetUsage(*ls, "cfb ls [--json] FILE");
  ls->add_option("FILE", parsed->file, "the compound file")->required();
  ls->add_flag("--json", parsed->json, "one JSON array of elements");
  CLI::App* pack = app.add_subcommand("pack", "a folder tree into a compound file (folders become storages)");
  SetUsage(*pack, "cfb pack DIR FILE");
  pack->add_option("DIR", parsed->folder, "the folder")->required();
  pack->add_option("FILE", parsed->file, "the compound file, replaced only once the new one is whole")->required();
  CLI::App* unpack = app.add_subcommand(
      "unpack", "a compound file into an empty or new folder; names not safe as file names are refused");
  SetUsage(*unpack, "cfb unpack FILE DIR");
  unpack->add_option("FILE", parsed->file, "the compound file")->required();
  unpack->add_option("DIR", parsed->folder, "an empty or new folder")->required();
  return [parsed, ls, pack](const Invocation& call) {
    if (ls->parsed()) return Ls(call, *parsed);
    if (pack->parsed()) return Pack(call, *parsed);
    return Unpack(call, *parsed);
  };
}

}  // namespace

ZX_COMMAND("cfb", kFilesGroup, "compound files: ls, pack, unpack",
           "cfb ls [--json] FILE\ncfb pack DIR FILE\ncfb unpack FILE DIR", SetUpCfb);

}  // namespace zx::tool
