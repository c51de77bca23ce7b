// Progress of one save or load through the client's sink: the files done so
// far and the total announced in advance, reported after each file; the
// sink's Stop ends the work.
#pragma once

#include "objects/interfaces.h"
#include "platform/com.h"

namespace zx::storage {

class ProgressReport {
 public:
  explicit ProgressReport(IZexEDProgress* sink) : sink_(sink) {}

  bool HasSink() const { return sink_ != nullptr; }
  void SetTotal(LONG total) { total_ = total; }
  // Reports the file just finished (Progress counts the files before it) and
  // answers true when the sink asked to stop. What OnProgress returns is
  // not looked at, only Stop.
  bool FileDone() {
    if (!sink_) return false;
    LONG stop = 0;
    sink_->OnProgress(done_, total_, &stop);
    ++done_;
    return stop != 0;
  }

 private:
  IZexEDProgress* sink_;
  LONG done_ = 0;
  LONG total_ = 0;
};

}  // namespace zx::storage
