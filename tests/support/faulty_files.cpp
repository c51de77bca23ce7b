/*
 * Wraps another file system and decides before each overridden call here whether it fails or is
 * passed on. Fault makes that decision: it counts the call, tries the faults set by call kind,
 * then those set by path, and keeps the status for LastError. A refused call never reaches the
 * wrapped system. Opened files can also be wrapped in a reader or writer that fails after a number
 * of bytes.
 */
#include "tests/support/faulty_files.h"

#include <cctype>
#include <memory>
#include <utility>

namespace zx::test {
namespace {

std::string Lower(std::string text) {
  // The cast matters for bytes above 127: tolower is undefined for negative values other than EOF.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A reader or writer that fails once it has moved `limit` bytes.
class LimitedReader final : public platform::FileReader {
 public:
  LimitedReader(std::unique_ptr<platform::FileReader> inner, long long limit) : inner_(std::move(inner)), left_(limit) {}
  std::uint64_t Length() const override { return inner_->Length(); }
  // The real read happens first, so a failing read has already filled the buffer and set done.
  // With a limit of 10, reads of 4, 4 and 4 leave 6, 2 and -2: the third fails, as does every
  // later one.
  bool Read(void* buffer, std::size_t size, std::size_t* done) override {
    if (!inner_->Read(buffer, size, done)) return false;
    left_ -= static_cast<long long>(*done);
    return left_ >= 0;
  }

 private:
  std::unique_ptr<platform::FileReader> inner_;
  long long left_;
};

class LimitedWriter final : public platform::FileWriter {
 public:
  LimitedWriter(std::unique_ptr<platform::FileWriter> inner, long long limit) : inner_(std::move(inner)), left_(limit) {}
  bool Write(const void* buffer, std::size_t size) override {
    // Charged before writing, so a write that crosses the limit stores nothing, not even the part
    // that fits. With a limit of 10, writes of 8 and 4 leave 8 bytes written.
    left_ -= static_cast<long long>(size);
    return left_ >= 0 && inner_->Write(buffer, size);
  }
  bool Finish() override { return inner_->Finish(); }

 private:
  std::unique_ptr<platform::FileWriter> inner_;
  long long left_;
};

}  // namespace

void FaultyFiles::FailCall(FileCall call, int nth, DWORD status, int times) {
  // Stored as calls to let through: nth 3 becomes skip 2, and nth 0 or less counts as 1.
  callFaults_.push_back({call, nth > 0 ? nth - 1 : 0, times, status});
}

void FaultyFiles::RefusePath(const std::string& text, DWORD status) { pathFaults_.push_back({Lower(text), status}); }

// The transfer limit and the call counts stay as they are.
void FaultyFiles::ClearFaults() {
  callFaults_.clear();
  pathFaults_.clear();
}

bool FaultyFiles::Fault(FileCall call, const std::string& path, const std::string& other) {
  ++calls_[static_cast<std::size_t>(call)];
  // Cleared on each counted call, so that LastError goes back to the wrapped system's status once
  // a call is passed on.
  injectedError_ = false;
  auto fail = [&](DWORD status) {
    ++injected_;
    injectedError_ = true;
    lastError_ = status;
    return true;
  };
  // The first fault that fires ends the search, and those after it do not count this call. Used-up
  // faults stay in the list with times 0.
  for (CallFault& fault : callFaults_) {
    if (fault.call != call || fault.times == 0) continue;
    if (fault.skip > 0) {
      --fault.skip;
      continue;
    }
    // kEveryCall is negative, so it is never counted down and never runs out.
    if (fault.times > 0) --fault.times;
    return fail(fault.status);
  }
  const std::string lowerPath = Lower(path), lowerOther = Lower(other);
  for (const PathFault& fault : pathFaults_)
    if (lowerPath.find(fault.text) != std::string::npos ||
        (!other.empty() && lowerOther.find(fault.text) != std::string::npos))
      return fail(fault.status);
  return false;
}

bool FaultyFiles::MakeFolder(const std::string& path) {
  return !Fault(FileCall::MakeFolder, path) && inner_.MakeFolder(path);
}

bool FaultyFiles::RemoveFolder(const std::string& path) {
  return !Fault(FileCall::RemoveFolder, path) && inner_.RemoveFolder(path);
}

bool FaultyFiles::RemoveFile(const std::string& path) {
  return !Fault(FileCall::RemoveFile, path) && inner_.RemoveFile(path);
}

bool FaultyFiles::CopyOneFile(const std::string& from, const std::string& to, bool failIfExists) {
  // Both ends of the copy are given, so a refused text in either path fails it.
  return !Fault(FileCall::CopyOneFile, from, to) && inner_.CopyOneFile(from, to, failIfExists);
}

std::vector<platform::FolderEntry> FaultyFiles::ListFolder(const std::string& pattern) {
  if (Fault(FileCall::ListFolder, pattern)) return {};
  return inner_.ListFolder(pattern);
}

std::unique_ptr<platform::FileReader> FaultyFiles::OpenRead(const std::string& path) {
  if (Fault(FileCall::OpenRead, path)) return nullptr;
  std::unique_ptr<platform::FileReader> reader = inner_.OpenRead(path);
  // Each file gets its own full allowance, fixed when it is opened; changing the limit later does
  // not affect it.
  if (reader && transferLimit_ != kEveryCall) return std::make_unique<LimitedReader>(std::move(reader), transferLimit_);
  return reader;
}

std::unique_ptr<platform::FileWriter> FaultyFiles::OpenWrite(const std::string& path) {
  if (Fault(FileCall::OpenWrite, path)) return nullptr;
  std::unique_ptr<platform::FileWriter> writer = inner_.OpenWrite(path);
  if (writer && transferLimit_ != kEveryCall) return std::make_unique<LimitedWriter>(std::move(writer), transferLimit_);
  return writer;
}

}  // namespace zx::test
