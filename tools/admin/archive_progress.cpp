/*
 * Draws one line of progress and carries Ctrl-C to the running save or load. The signal handler
 * only sets a flag; OnProgress reads it at its next call and answers through Stop. The constructor
 * clears the flag and installs the handler, and the destructor puts the default back, so the lives
 * of two objects must not overlap.
 */
#include "tools/admin/archive_progress.h"

#include <csignal>
#include <utility>

#include "platform/console.h"

namespace zx::tool {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

}  // namespace

bool Interrupted() { return interrupted != 0; }

ArchiveProgress::ArchiveProgress(std::ostream& err, bool show, std::vector<std::string> names)
    : err_(err), show_(show), names_(std::move(names)) {
  interrupted = 0;
  std::signal(SIGINT, OnInterrupt);
}

ArchiveProgress::~ArchiveProgress() { std::signal(SIGINT, SIG_DFL); }

HRESULT ArchiveProgress::OnProgress(LONG Progress, LONG MaxProgress, LONG* Stop) {
  // Progress counts from 0 within the part: with before_ 10 and Progress 2, done_ is 13 and
  // names_[12] is the current file.
  done_ = before_ + Progress + 1;
  if (show_) {
    // Without a usable maximum the total is done_ itself, which shows as 100 percent.
    const LONG total = overall_ ? static_cast<LONG>(names_.size()) : MaxProgress > 0 ? MaxProgress : done_;
    const int percent = total > 0 ? static_cast<int>(100LL * done_ / total) : 100;
    constexpr int kWidth = 24;
    const int filled = percent * kWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), ' ');
    std::string current;
    const LONG at = before_ + Progress;
    if (at >= 0 && static_cast<std::size_t>(at) < names_.size())
      current = platform::ToUtf8(names_[static_cast<std::size_t>(at)]);
    if (current.size() > 40) current = "..." + current.substr(current.size() - 37);
    std::string line = "[" + bar + "] " + std::to_string(done_) + "/" + std::to_string(total) + " " +
                       std::to_string(percent) + "% " + current;
    // The rest of the previous line is erased, by the terminal's escape
    // where it takes one, else by blanks.
    std::size_t length = 0;
    // UTF-8 continuation bytes are skipped, so the length counts characters, not bytes.
    for (const char c : line) length += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (platform::StandardErrorTakesEscapes()) {
      line += "\x1b[K";
    } else if (length < drawnLength_) {
      line.append(drawnLength_ - length, ' ');
    }
    drawnLength_ = length;
    err_ << "\r" << line;
    err_.flush();
    drawn_ = true;
  }
  if (interrupted && Stop) {
    *Stop = 1;
    stopped_ = true;
  }
  return S_OK;
}

void ArchiveProgress::Finish() {
  if (drawn_) err_ << "\n";
  drawn_ = false;
  drawnLength_ = 0;
}

}  // namespace zx::tool
