// The edit mode: AddBase, RemoveBase and LoadArchive refuse to work while it
// is off, before they look at their arguments.
#include <gtest/gtest.h>

#include "platform/bstr.h"
#include "tests/support/edit_machine.h"
#include "tests/support/faulty_files.h"
#include "tests/support/faulty_registry.h"
#include "tests/support/object_helpers.h"

namespace zx::test {
namespace {

// Runs the guarded calls on a catalogue whose registry and disk calls are counted, so that a
// refusal can be told from a call that fails after touching something. SetUp seeds one public base
// beside the system base and loads the catalogue through the two counting doubles. The tests then
// set the mode and compare statuses, counts and the list of bases.
class EditModeTest : public EditMachine {
 protected:
  void SetUp() override {
    EditMachine::SetUp();
    SeedBaseWithFolder(true, "{11111111-0000-0000-0000-000000000001}", "Old");
    catalogue = NewCatalogue({&registry, &files});
  }

  // Every guarded member with arguments good and bad; the status of each.
  std::vector<HRESULT> GuardedCalls() {
    Bstr name("Added");
    Bstr path("C:\\no\\such\\archive.zxb");
    ComPtr<IUnknown> base;
    // With the mode on, some of these fail in their own way: position 99 answers E_INVALIDARG, and
    // 1e12 does not fit a 32-bit position. One common E_ACCESSDENIED therefore shows that the
    // guard comes before the arguments.
    return {catalogue->AddBase(name.Get(), 1, base.Put()), catalogue->AddBase(nullptr, 0, nullptr),
            catalogue->RemoveBase(*Variant::I4(1)), catalogue->RemoveBase(*Variant::I4(99)),
            catalogue->RemoveBase(*Variant::R8(1e12)), catalogue->LoadArchive(path.Get(), 1, nullptr),
            catalogue->LoadArchive(nullptr, 0, nullptr)};
  }
  void ExpectNothingChanged() {
    SHORT count = 0;
    catalogue->get_Count(&count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(registry.Calls(RegistryCall::CreateKey) + registry.Calls(RegistryCall::SetValue) +
                  registry.Calls(RegistryCall::DeleteKey),
              0);
    // The file counts are not reset after loading, so zero here covers the loading as well.
    EXPECT_EQ(files.Calls(FileCall::MakeFolder) + files.Calls(FileCall::RemoveFolder) +
                  files.Calls(FileCall::RemoveFile) + files.Calls(FileCall::ListFolder),
              0);
  }

  // Both doubles are declared before the catalogue, which is given pointers to them, so that it is
  // destroyed first.
  FaultyRegistry registry;
  FaultyFiles files;
  ComPtr<component::CatalogueObject> catalogue;
};

TEST_F(EditModeTest, GuardRefusesEverythingOnANewCatalogue) {
  EXPECT_EQ(catalogue->State().editMode, 0);
  EXPECT_EQ(catalogue->State().editUser, "");
  registry.ResetCounts();
  for (HRESULT status : GuardedCalls()) EXPECT_EQ(status, E_ACCESSDENIED);
  ExpectNothingChanged();
}

TEST_F(EditModeTest, AnyNonZeroValueOpensTheGuardAndZeroClosesIt) {
  struct Case {
    const char* user;
    LONG mode;
    bool open;
  };
  // The cases share one catalogue, so mode 0 closes a guard that the case before it left open, and
  // 7 opens it again.
  const Case cases[] = {{"anna", 1, true}, {nullptr, 1, true}, {"", -3, true}, {"bob", 0, false}, {"carl", 7, true}};
  for (const Case& c : cases) {
    Bstr user;
    if (c.user) user = Bstr(c.user);
    EXPECT_EQ(catalogue->SetEditMode(user.Get(), c.mode), S_OK);
    EXPECT_EQ(catalogue->State().editMode, c.mode);
    EXPECT_EQ(catalogue->State().editUser, c.user ? c.user : "");
    Bstr name("Added");
    ComPtr<IUnknown> base;
    const HRESULT status = catalogue->AddBase(name.Get(), 0, base.Put());
    EXPECT_EQ(status == E_ACCESSDENIED, !c.open) << c.mode;
    EXPECT_EQ(catalogue->RemoveBase(*Variant::I4(99)), c.open ? E_INVALIDARG : E_ACCESSDENIED) << c.mode;
  }
  // Four bases were added through the open guard.
  SHORT count = 0;
  catalogue->get_Count(&count);
  // The system base and "Old" plus four bases named "Added" make 6: a repeated name is accepted.
  EXPECT_EQ(count, 6);
}

}  // namespace
}  // namespace zx::test
