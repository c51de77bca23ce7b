// Where the build's registry keeps keys below HKEY_LOCAL_MACHINE\Software:
// in the 32-bit view, which the system's 32-bit programs use, whichever
// bitness the component is; HKEY_CURRENT_USER\Software is one for both. The
// Linux store has one view, which both names reach. These tests work on the
// machine's own roots (keys of their own, removed again).
#include <gtest/gtest.h>

#include <string>

#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

using platform::RegistryView;
using platform::SystemRegistry;

// True where HKEY_LOCAL_MACHINE\Software has two views: 64-bit Windows, a
// 32-bit process under WoW64 included.
bool TwoViews() {
#if defined(_WIN64)
  return true;
#elif defined(_WIN32)
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#else
  return false;
#endif
}

LONG OpenIn(platform::Registry& registry, HKEY root, const std::string& path) {
  HKEY key = nullptr;
  const LONG status = registry.OpenKey(root, path.c_str(), 0, KEY_READ, &key);
  if (key) registry.CloseKey(key);
  return status;
}

LONG CreateIn(platform::Registry& registry, HKEY root, const std::string& path, HKEY* key) {
  return registry.CreateKey(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key, nullptr);
}

class RegistryViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    if (sizeof(void*) == 4 && !TwoViews())
      GTEST_SKIP() << "32-bit Windows without WoW64 has one registry view";
#endif
  }
  void TearDown() override {
    platform::Registry& registry64 = SystemRegistry(RegistryView::k64Bit);
    platform::Registry& registry32 = SystemRegistry(RegistryView::k32Bit);
    for (platform::Registry* registry : {&registry32, &registry64}) {
      for (const char* leaf : {"\\made\\relative", "\\made", "\\native", ""})
        registry->DeleteKey(HKEY_LOCAL_MACHINE, (path_ + leaf).c_str());
    }
    SystemRegistry().DeleteKey(HKEY_CURRENT_USER, path_.c_str());
  }

  MachineRoots machine_;
  const std::string path_ = "Software\\ZexedbaseTests\\views-" + std::to_string(
#if defined(_WIN32)
                                                                   GetCurrentProcessId()
#else
                                                                   0
#endif
                                                               );
  // The same key as a 64-bit program sees the 32-bit view.
  const std::string redirected_ = "Software\\Wow6432Node" + path_.substr(std::string("Software").size());
};

TEST_F(RegistryViewTest, MachineKeysAreMadeReadAndDeletedInThe32BitView) {
  platform::Registry& catalogue = SystemRegistry();
  platform::Registry& registry64 = SystemRegistry(RegistryView::k64Bit);
  // Made by path from the root, and one level below through the handle.
  HKEY made = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, CreateIn(catalogue, HKEY_LOCAL_MACHINE, path_ + "\\made", &made));
  HKEY relative = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, CreateIn(catalogue, made, "relative", &relative));
  const std::string name = "x";
  ASSERT_EQ(ERROR_SUCCESS, catalogue.SetValue(relative, "NAME", 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(name.c_str()), 2));
  catalogue.CloseKey(relative);

  EXPECT_EQ(ERROR_SUCCESS, OpenIn(SystemRegistry(RegistryView::k32Bit), HKEY_LOCAL_MACHINE, path_ + "\\made\\relative"));
  if (TwoViews()) {
    // A 64-bit program finds them below Wow6432Node, not at their own path.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenIn(registry64, HKEY_LOCAL_MACHINE, path_ + "\\made"));
    EXPECT_EQ(ERROR_SUCCESS, OpenIn(registry64, HKEY_LOCAL_MACHINE, redirected_ + "\\made\\relative"));
  } else {
    EXPECT_EQ(ERROR_SUCCESS, OpenIn(registry64, HKEY_LOCAL_MACHINE, path_ + "\\made\\relative"));
  }

  // Deleted through the handle and from the root, in the same view.
  EXPECT_EQ(ERROR_SUCCESS, catalogue.DeleteKey(made, "relative"));
  catalogue.CloseKey(made);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenIn(catalogue, HKEY_LOCAL_MACHINE, path_ + "\\made\\relative"));
  EXPECT_EQ(ERROR_SUCCESS, catalogue.DeleteKey(HKEY_LOCAL_MACHINE, (path_ + "\\made").c_str()));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenIn(catalogue, HKEY_LOCAL_MACHINE, path_ + "\\made"));
  if (TwoViews()) {
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenIn(registry64, HKEY_LOCAL_MACHINE, redirected_ + "\\made"));
  }
}

TEST_F(RegistryViewTest, The64BitViewIsReachedOnlyWhenNamed) {
  platform::Registry& catalogue = SystemRegistry();
  platform::Registry& registry64 = SystemRegistry(RegistryView::k64Bit);
  HKEY native = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, CreateIn(registry64, HKEY_LOCAL_MACHINE, path_ + "\\native", &native));
  registry64.CloseKey(native);
  EXPECT_EQ(ERROR_SUCCESS, OpenIn(registry64, HKEY_LOCAL_MACHINE, path_ + "\\native"));
  EXPECT_EQ(TwoViews() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS,
            OpenIn(catalogue, HKEY_LOCAL_MACHINE, path_ + "\\native"));
  EXPECT_EQ(ERROR_SUCCESS, registry64.DeleteKey(HKEY_LOCAL_MACHINE, (path_ + "\\native").c_str()));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenIn(registry64, HKEY_LOCAL_MACHINE, path_ + "\\native"));
}

TEST_F(RegistryViewTest, UserSoftwareIsOneForBothViews) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, CreateIn(SystemRegistry(RegistryView::k32Bit), HKEY_CURRENT_USER, path_, &key));
  SystemRegistry(RegistryView::k32Bit).CloseKey(key);
  EXPECT_EQ(ERROR_SUCCESS, OpenIn(SystemRegistry(RegistryView::k64Bit), HKEY_CURRENT_USER, path_));
}

}  // namespace
}  // namespace zx::test
