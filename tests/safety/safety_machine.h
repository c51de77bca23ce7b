// A machine for the safety tests, and what must hold of it whatever process
// was killed or raced on it: every listed base is whole (its name, a folder
// of its own strictly inside the bases folder, that exists) and listed once;
// no two bases name the same folder; every listed direction is whole (its
// name, its prefix, its folder); the system base's files are whole; and
// removing every direction and base that is listed, one by one, never
// deletes a folder that the system or a base still listed uses.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "component/catalogue_object.h"
#include "platform/activation.h"

namespace zx::test {

inline const std::string kPublicBase = "{AAAA0000-1111-2222-3333-000000000001}";
inline const std::string kPrivateBase = "{BBBB0000-1111-2222-3333-000000000002}";

class SafetyMachine : public ::testing::Test {
 protected:
  void SetUp() override;
  // A fresh machine: a system base with two directions (er 1A, re 1B), their
  // flex files and default general dictionaries, a public base "Pub" with
  // the direction er and a private base "Priv" with the direction re, with
  // their folders and files.
  void Seed();

  std::string Kernel() const { return kernel_; }
  std::string SystemFolder() const { return kernel_ + "\\EDBase"; }
  std::string SystemFiles() const { return kernel_ + "\\System"; }
  std::string BasesFolder() const { return kernel_ + "\\Bases"; }
  std::string FolderOf(const std::string& uuid) const { return BasesFolder() + "\\" + uuid; }

  // The files below the system base's folder and its system files' folder,
  // with their contents.
  std::map<std::string, std::string> SystemFilesNow() const;

  // What breaks the rules above on the machine as it is now; empty when all
  // hold. With removeAll, also removes every listed direction and base.
  std::vector<std::string> Violations(bool removeAll);

  // Runs the tool with the words on a fresh machine, killed at its first,
  // second, ... sync until it completes, and checks the rules after each
  // run; answers the number of kills (Linux: the tool runs with a preloaded
  // library that counts its syncs). Before each run prepare (when given)
  // sets the fresh machine up further; after it, inspect (when given)
  // checks it before the rules are checked.
  int KillAtEverySync(const std::vector<std::string>& words, const std::function<void()>& prepare = {},
                      const std::function<void(const std::string& when, bool completed)>& inspect = {});

  platform::Apartment apartment_;
  std::string kernel_;
  std::map<std::string, std::string> systemFiles_;
};

}  // namespace zx::test
