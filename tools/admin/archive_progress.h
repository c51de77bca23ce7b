// The progress of a save or load as the tool shows it: a bar on standard
// error (files done of total, percent, the current file) when it is a
// terminal, and Ctrl-C turned into a stop at the next file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "objects/interface_boundaries.h"
#include "objects/interfaces.h"
#include "platform/com_object.h"

namespace zx::tool {

class ArchiveProgress : public ComObject<ArchiveProgress, IZexEDProgress> {
 public:
  // names: the files in the order they are reported (for the bar).
  ArchiveProgress(std::ostream& err, bool show, std::vector<std::string> names);
  ~ArchiveProgress() override;

  HRESULT STDMETHODCALLTYPE OnProgress(LONG Progress, LONG MaxProgress, LONG* Stop) override;

  // For one bar over several saves or loads (a backup, a restore): the
  // files the parts before this one reported; names then holds the files of
  // every part, and their number is the total shown.
  void BeginPart(LONG filesBefore) {
    before_ = filesBefore;
    overall_ = true;
  }

  bool Stopped() const { return stopped_; }
  LONG FilesDone() const { return done_; }
  // Ends the bar's line, if one was drawn.
  void Finish();

 private:
  std::ostream& err_;
  bool show_;
  std::vector<std::string> names_;
  bool stopped_ = false;
  bool drawn_ = false;
  std::size_t drawnLength_ = 0;  // characters of the bar's line as last drawn
  LONG done_ = 0;
  LONG before_ = 0;
  bool overall_ = false;
};

// Turns Ctrl-C into a request that the next OnProgress answers with Stop,
// for as long as an ArchiveProgress lives.
bool Interrupted();

}  // namespace zx::tool
