// A machine for the direction tests: a system base with three directions
// and flex files on disk, a public and a private base with folders, the
// engine registered and a catalogue object over it all.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "catalogue/registry_layout.h"
#include "component/catalogue_object.h"
#include "platform/activation.h"
#include "platform/files.h"
#include "tests/support/edit_machine.h"
#include "tests/support/engine_setup.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx::test {

inline const std::string kPublicUuid = "{AAAAAAAA-1111-2222-3333-000000000001}";
inline const std::string kPrivateUuid = "{BBBBBBBB-1111-2222-3333-000000000002}";
// The system base keeps its directions here and not below kBasesKey, so BaseKey and DirectionsKey
// do not apply to it.
inline const std::string kSystemDirections = "Software\\Corvane\\Zerode6DO\\Directions";

// Gives the path without a root; the same text is used with HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER to see on which side a base lies.
inline std::string BaseKey(const std::string& uuid) { return kBasesKey + "\\" + uuid; }
inline std::string DirectionsKey(const std::string& uuid) { return BaseKey(uuid) + "\\Directions"; }

inline platform::FileSystem& Files() { return platform::SystemFileSystem(); }

inline std::string EngineData(const char* name) { return SourcePath(std::string("tests\\data\\engine\\") + name); }

// Builds the machine from the outside in: engine, registry seeds, folders and files, and the
// catalogue last, because it has to find the bases already there. Tests take a base with Base,
// change it through Add or the interface, and check the registry and the disk directly.
class DirectionMachine : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(apartment.Status()));
    ASSERT_EQ(RegisterEngine(), S_OK);
    scratch = ScratchFolder();
    // The flex files lie in one subfolder for each prefix below this path, for example
    // Flex\er\FLEX.ER.
    systemPath = scratch + "\\Flex";
    basesFolder = scratch + "\\Bases";
    SeedSystemBase("System", scratch + "\\System", systemPath,
                   {{"ER", "English-Russian", "er", "1", "System general ER", -1},
                    {"RE", "Russian-English", "re", "2", "System general RE", -1},
                    {"DE", "German-English", "de", "3", "", -1}});
    // Whatever else the system base keeps for a direction is cloned too.
    SetString(HKEY_LOCAL_MACHINE, kSystemDirections + "\\ER", "Extra", "kept");
    // A value one level below the direction's key, for tests that need to see subkeys copied.
    SetDword(HKEY_LOCAL_MACHINE, kSystemDirections + "\\ER\\Options", "Level", 3);

    ASSERT_TRUE(Files().MakeFolder(systemPath));
    for (const char* prefix : {"er", "re", "de"}) ASSERT_TRUE(Files().MakeFolder(systemPath + "\\" + prefix));
    // Two files match "flex.*" for er; the folder search lists FLEX.ER first.
    WriteFile(systemPath + "\\er\\FLEX.ER", "flex of er");
    WriteFile(systemPath + "\\er\\flex.erx", "second flex of er");
    WriteFile(systemPath + "\\re\\flex.re", "flex of re");

    ASSERT_TRUE(Files().MakeFolder(basesFolder));
    publicPath = basesFolder + "\\" + kPublicUuid;
    privatePath = basesFolder + "\\" + kPrivateUuid;
    ASSERT_TRUE(Files().MakeFolder(publicPath));
    ASSERT_TRUE(Files().MakeFolder(privatePath));
    // True seeds the base below HKEY_LOCAL_MACHINE, false below HKEY_CURRENT_USER. Both start
    // without directions.
    SeedBase(true, kPublicUuid, "Public one", publicPath, {});
    SeedBase(false, kPrivateUuid, "Private one", privatePath, {});
    // The default general dictionaries lie below the bases folder.
    ASSERT_TRUE(Files().MakeFolder(basesFolder + "\\er"));
    WriteFile(basesFolder + "\\er\\gendict.er", "default dictionary of er");

    catalogue = component::CreateCatalogue();
    ASSERT_TRUE(catalogue);
  }
  void TearDown() override {
    // Released first, so that libraries its objects were using can count as unused in the next
    // call.
    catalogue.Reset();
    platform::FreeUnusedLibraries();
  }

  ComPtr<IEDBase> Base(const char* name) { return BaseAt(*catalogue, Variant::AdoptBstr(platform::ToBstr(name))); }

  // AddDirection with a general dictionary file (empty for none).
  HRESULT Add(IEDBase* base, LONG dirId, const std::string& genDict, LONG licence, ComPtr<IEDBaseDirection>* out) {
    Bstr text(genDict);
    ComPtr<IUnknown> unknown;
    const HRESULT status = base->AddDirection(dirId, text.Get(), licence, unknown.Put());
    if (out) *out = As<IEDBaseDirection>(unknown.Get());
    return status;
  }

  // Declared before the catalogue, so the apartment is entered first and left after the catalogue
  // has been released.
  platform::Apartment apartment;
  std::string scratch, systemPath, basesFolder, publicPath, privatePath;
  ComPtr<component::CatalogueObject> catalogue;
};

}  // namespace zx::test
