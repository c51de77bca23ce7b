// A power cut at any moment: the disk keeps what was synced, and each write
// made since the last sync may have reached it or not, in any order. The
// file is written through a backing that keeps the two apart; at every sync
// (and once more after the last call) the power is cut in several ways and
// the image the disk would hold is opened. It must hold the old committed
// content or the complete new one, and only the new one once Commit or the
// release of the root has returned.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "platform/compound/backing.h"
#include "platform/compound/compound.h"
#include "platform/compound/document.h"
#include "tests/compound/storage_api.h"

namespace zx::test::compound {
namespace {

using Image = std::vector<std::uint8_t>;
// Every element by its path ("d/s"), storages with an empty value.
using Contents = std::map<std::u16string, std::vector<std::uint8_t>>;

void ReadTree(IStorage* storage, const std::u16string& prefix, Contents* out, std::string* error) {
  HRESULT hr = S_OK;
  for (const Child& child : List(storage, &hr)) {
    const std::u16string path = prefix + child.name;
    if (child.type == STGTY_STORAGE) {
      ComPtr<IStorage> inner;
      hr = storage->OpenStorage(O(path.substr(prefix.size())), nullptr, kRead, nullptr, 0, inner.Put());
      if (FAILED(hr)) {
        *error = "a storage does not open";
        return;
      }
      (*out)[path + u"/"];
      ReadTree(inner.Get(), path + u"/", out, error);
    } else {
      (*out)[path] = ReadStream(storage, child.name, &hr);
      if (FAILED(hr)) *error = "a stream does not read";
    }
    if (!error->empty()) return;
  }
  if (FAILED(hr)) *error = "the elements do not list";
}

// The contents of an image, or an empty map and what failed.
Contents Read(const Image& image, std::string* error) {
  Contents contents;
  ComPtr<IStorage> root;
  if (FAILED(zx::compound::OpenImage(image.data(), image.size(), root.Put()))) {
    *error = "the file does not open";
    return {};
  }
  ReadTree(root.Get(), u"", &contents, error);
  return contents;
}

// The disk beneath one file, and the checks made at each power cut.
class Disk {
 public:
  struct Expectation {
    Contents before;
    Contents after;
    // Elements released before the commit point leave their writes in the
    // system's order: only losing all of them or none is survived.
    bool inAnyOrder = true;
  };

  Disk(Image image, Expectation expectation)
      : durable_(image), seen_(std::move(image)), expectation_(std::move(expectation)) {}

  // From now on only the new content may be found.
  void Promise() { promised_ = true; }

  // The power goes now: every image it may leave is checked.
  void Cut(const std::string& when) {
    std::vector<std::pair<std::string, std::vector<bool>>> choices;
    const std::size_t n = pending_.size();
    choices.push_back({"nothing unsynced kept", std::vector<bool>(n, false)});
    choices.push_back({"everything kept", std::vector<bool>(n, true)});
    if (expectation_.inAnyOrder) {
      std::vector<bool> header(n), rest(n);
      for (std::size_t i = 0; i < n; ++i) {
        header[i] = !pending_[i].resize && pending_[i].offset < 512;
        rest[i] = !header[i];
      }
      choices.push_back({"only the header kept", header});
      choices.push_back({"all but the header kept", rest});
      std::mt19937 random(static_cast<unsigned>(cuts_));
      for (int k = 0; k < 4; ++k) {
        std::vector<bool> some(n);
        for (std::size_t i = 0; i < n; ++i) some[i] = (random() & 1) != 0;
        choices.push_back({"some kept (" + std::to_string(k) + ")", some});
      }
    }
    for (const auto& [what, keep] : choices) {
      std::string error;
      const Contents found = compound::Read(Apply(keep), &error);
      std::ostringstream trial;
      trial << "power cut " << cuts_ << " (" << when << ", " << n << " writes unsynced, " << what << ")";
      if (!error.empty()) {
        failures_.push_back(trial.str() + ": " + error);
      } else if (found != expectation_.after && (promised_ || found != expectation_.before)) {
        failures_.push_back(trial.str() + ": " +
                            (found == expectation_.before ? "the committed change is lost" : "mixed content"));
      }
    }
    ++cuts_;
  }

  const std::vector<std::string>& Failures() const { return failures_; }

  // What the process sees.
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t size) const {
    if (offset >= seen_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(size, seen_.size() - offset);
    std::copy_n(seen_.begin() + static_cast<std::ptrdiff_t>(offset), count, static_cast<std::uint8_t*>(buffer));
    return count;
  }
  void Write(std::uint64_t offset, const void* buffer, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    pending_.push_back({false, offset, Image(bytes, bytes + size)});
    Put(seen_, pending_.back());
  }
  void Resize(std::uint64_t size) {
    pending_.push_back({true, size, {}});
    Put(seen_, pending_.back());
  }
  std::uint64_t Size() const { return seen_.size(); }
  void Sync() {
    Cut("at sync " + std::to_string(syncs_++));
    durable_ = seen_;
    pending_.clear();
  }

 private:
  struct Change {
    bool resize;
    std::uint64_t offset;  // or the new size
    Image bytes;
  };

  static void Put(Image& image, const Change& change) {
    if (change.resize) {
      image.resize(static_cast<std::size_t>(change.offset));
      return;
    }
    const std::size_t end = static_cast<std::size_t>(change.offset) + change.bytes.size();
    if (image.size() < end) image.resize(end);
    std::copy(change.bytes.begin(), change.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(change.offset));
  }
  Image Apply(const std::vector<bool>& keep) const {
    Image image = durable_;
    for (std::size_t i = 0; i < pending_.size(); ++i)
      if (keep[i]) Put(image, pending_[i]);
    return image;
  }

  Image durable_;
  Image seen_;
  std::vector<Change> pending_;
  Expectation expectation_;
  bool promised_ = false;
  int cuts_ = 0;
  int syncs_ = 0;
  std::vector<std::string> failures_;
};

class PowerCutBacking final : public zx::compound::Backing {
 public:
  explicit PowerCutBacking(Disk* disk) : disk_(disk) {}
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    return disk_->Read(offset, buffer, size);
  }
  void WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) override {
    disk_->Write(offset, buffer, size);
  }
  std::uint64_t Size() override { return disk_->Size(); }
  void SetSize(std::uint64_t size) override { disk_->Resize(size); }
  void Sync() override { disk_->Sync(); }

 private:
  Disk* disk_;
};

// A stream written and left open.
ComPtr<IStream> Written(IStorage* storage, const std::u16string& name, const std::vector<std::uint8_t>& bytes,
                        bool create) {
  ComPtr<IStream> stream;
  const HRESULT opened = create ? storage->CreateStream(O(name), kCreate, 0, 0, stream.Put())
                                : storage->OpenStream(O(name), nullptr, kWrite, 0, stream.Put());
  EXPECT_EQ(opened, S_OK);
  if (FAILED(opened)) return {};
  ULARGE_INTEGER size;
  size.QuadPart = 0;
  EXPECT_EQ(stream->SetSize(size), S_OK);
  ULONG written = 0;
  EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
  return stream;
}

ComPtr<IStorage> Storage(IStorage* parent, const std::u16string& name) {
  ComPtr<IStorage> storage;
  if (FAILED(parent->OpenStorage(O(name), nullptr, kWrite, nullptr, 0, storage.Put()))) {
    EXPECT_EQ(parent->CreateStorage(O(name), kCreate, 0, 0, storage.Put()), S_OK);
  }
  return storage;
}

// The committed file every case starts from.
Image OldFile(int version) {
  Image image = zx::compound::Document::EmptyImage(version);
  ComPtr<IStorage> root;
  EXPECT_EQ(zx::compound::OpenImageForWriting(&image, root.Put()), S_OK);
  EXPECT_EQ(WriteStream(root.Get(), u"small", Pattern(100, 1)), S_OK);
  EXPECT_EQ(WriteStream(root.Get(), u"big", Pattern(70000, 2)), S_OK);
  EXPECT_EQ(WriteStream(Storage(root.Get(), u"d").Get(), u"inner", Pattern(5000, 3)), S_OK);
  root.Reset();
  return image;
}

// Elements a change leaves open; they are released after the root, as
// reverted elements.
struct Held {
  std::vector<ComPtr<IStream>> streams;
  std::vector<ComPtr<IStorage>> storages;
};

// A change made on an open root; it calls promise once durability is
// promised (or leaves that to the release of the root).
using Change = std::function<void(IStorage* root, Held& held, const std::function<void()>& promise)>;

struct PowerCutCase {
  const char* name;
  int version;
  bool releasesElements;  // releases elements before the durable point
  Change change;
};

const PowerCutCase kCases[] = {
    {"Commit with the changed streams open", 3, false,
     [](IStorage* root, Held& held, const std::function<void()>& promise) {
       held.streams.push_back(Written(root, u"small", Pattern(300, 11), false));
       held.streams.push_back(Written(root, u"big", Pattern(200000, 12), false));
       held.storages.push_back(Storage(root, u"e"));
       held.streams.push_back(Written(held.storages.back().Get(), u"x", Pattern(4096, 13), true));
       ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
       promise();
     }},
    {"the release of the root with the changed streams open", 3, false,
     [](IStorage* root, Held& held, const std::function<void()>&) {
       held.streams.push_back(Written(root, u"small", Pattern(10, 21), false));
       held.streams.push_back(Written(root, u"big", Pattern(3000, 22), false));  // becomes a small stream
       held.storages.push_back(Storage(root, u"d"));
       held.streams.push_back(Written(held.storages.back().Get(), u"inner", Pattern(9000, 23), false));
     }},
    {"Commit of a stream that needs a DIFAT", 3, false,
     [](IStorage* root, Held& held, const std::function<void()>& promise) {
       held.streams.push_back(Written(root, u"huge", Pattern(7500000, 31), true));
       ASSERT_EQ(held.streams.back()->Commit(STGC_DEFAULT), S_OK);
       promise();
     }},
    {"Commit in a file of 4096-byte sectors", 4, false,
     [](IStorage* root, Held& held, const std::function<void()>& promise) {
       held.streams.push_back(Written(root, u"big", Pattern(100000, 41), false));
       held.streams.push_back(Written(root, u"small", Pattern(50, 42), false));
       ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
       promise();
     }},
    {"Commit after elements were removed and released", 3, true,
     [](IStorage* root, Held&, const std::function<void()>& promise) {
       ASSERT_EQ(root->DestroyElement(O(u"d")), S_OK);
       ASSERT_EQ(WriteStream(root, u"small", Pattern(4000, 51)), S_OK);
       ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
       promise();
     }},
};

class PowerCut : public ::testing::TestWithParam<PowerCutCase> {};

TEST_P(PowerCut, LeavesTheOldContentOrTheCompleteNewOne) {
  const PowerCutCase& c = GetParam();
  const Image old = OldFile(c.version);
  std::string error;
  Disk::Expectation expectation;
  expectation.before = Read(old, &error);
  ASSERT_EQ(error, "");
  {
    // The new content, as the same change leaves it in memory.
    Image image = old;
    ComPtr<IStorage> root;
    ASSERT_EQ(zx::compound::OpenImageForWriting(&image, root.Put()), S_OK);
    Held held;
    c.change(root.Get(), held, [] {});
    root.Reset();
    expectation.after = Read(image, &error);
    ASSERT_EQ(error, "");
    ASSERT_NE(expectation.after, expectation.before);
  }
  expectation.inAnyOrder = !c.releasesElements;
  Disk disk(old, std::move(expectation));
  {
    Held held;
    ComPtr<IStorage> root;
    ASSERT_EQ(zx::compound::OpenBacking(zx::compound::GatheringBacking(std::make_unique<PowerCutBacking>(&disk)),
                                        true, root.Put()),
              S_OK);
    c.change(root.Get(), held, [&] { disk.Promise(); });
    root.Reset();
  }
  disk.Promise();
  disk.Cut("after the last call");
  for (const std::string& failure : disk.Failures()) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerCut, ::testing::ValuesIn(kCases),
                         [](const auto& p) {
                           std::string name;
                           for (const char* c = p.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace zx::test::compound
