// Element names: what is accepted, how lookups compare, in which order
// EnumElements lists children.
#include <gtest/gtest.h>

#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

// Each TEST_P here runs once for every entry of Implementations(), so an expectation belongs in
// this fixture only if all of them meet it. Behaviour particular to the engine is tested in
// EngineNames below.
class Names : public ::testing::TestWithParam<StorageApi> {};

// A directory entry has 64 bytes for the name, which is 31 UTF-16 units and a terminator. The
// lengths 31, 32 and 33 sit on both sides of that limit, and a null name is refused like one that
// is too long.
TEST_P(Names, LengthLimitIs31Units) {
  ComPtr<IStorage> root;
  ASSERT_EQ(GetParam().create(NewPath("length"), kCreate, root.Put()), S_OK);
  ComPtr<IStream> stream;
  EXPECT_EQ(root->CreateStream(O(W(std::string(31, 'a'))), kCreate, 0, 0, stream.Put()), S_OK);
  ComPtr<IStorage> storage;
  EXPECT_EQ(root->CreateStorage(O(W(std::string(32, 'b'))), kCreate, 0, 0, storage.Put()), STG_E_INVALIDNAME);
  EXPECT_EQ(root->CreateStream(O(W(std::string(33, 'c'))), kCreate, 0, 0, stream.Put()), STG_E_INVALIDNAME);
  // Lookup treats an overlong name as absent, not as invalid. The stream of 31 letters made above
  // must not be found by the first 31 units of this name.
  EXPECT_EQ(root->OpenStream(O(W(std::string(32, 'a'))), nullptr, kRead, 0, stream.Put()), STG_E_FILENOTFOUND);
  EXPECT_EQ(root->CreateStream(nullptr, kCreate, 0, 0, stream.Put()), STG_E_INVALIDNAME);
}

TEST_P(Names, AsciiCaseIsIgnoredInLookups) {
  ComPtr<IStorage> root;
  ASSERT_EQ(GetParam().create(NewPath("case"), kCreate, root.Put()), S_OK);
  ASSERT_EQ(WriteStream(root.Get(), u"Info", Pattern(5, 1)), S_OK);
  ComPtr<IStorage> files;
  ASSERT_EQ(root->CreateStorage(O(u"Files"), kCreate, 0, 0, files.Put()), S_OK);
  files.Reset();
  EXPECT_TRUE(ReadStream(root.Get(), u"info") == Pattern(5, 1));
  EXPECT_TRUE(ReadStream(root.Get(), u"INFO") == Pattern(5, 1));
  EXPECT_EQ(root->OpenStorage(O(u"files"), nullptr, kRead, nullptr, 0, files.Put()), S_OK);
  files.Reset();
  HRESULT hr;
  // A trailing space is part of the name: these five units cannot match the four of "Info".
  ReadStream(root.Get(), u"Info ", &hr);
  EXPECT_EQ(hr, STG_E_FILENOTFOUND);
  ReadStream(root.Get(), u"Files", &hr);  // a storage, not a stream
  EXPECT_EQ(hr, STG_E_FILENOTFOUND);
  EXPECT_EQ(root->DestroyElement(O(u"INFO")), S_OK);
  // Only Files is left, which shows that the destroy call given INFO removed Info.
  EXPECT_EQ(List(root.Get()).size(), 1u);
}

TEST_P(Names, EnumerationIsLengthFirstThenUpperCase) {
  const std::string path = NewPath("order");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(GetParam().create(path, kCreate, root.Put()), S_OK);
    ComPtr<IStorage> a, b;
    ASSERT_EQ(root->CreateStorage(O(u"Files"), kCreate, 0, 0, a.Put()), S_OK);
    ASSERT_EQ(root->CreateStorage(O(u"BaseInfo"), kCreate, 0, 0, b.Put()), S_OK);
    // Written out of order, so that a listing in creation order would fail the comparison below.
    for (const char16_t* name : {u"b", u"A", u"aa", u"Info", u"_", u"Z", u"[", u"1", u"~", u"Ab", u"aZ", u"a_", u"zz"})
      ASSERT_EQ(WriteStream(root.Get(), name, {}), S_OK);
  }
  ComPtr<IStorage> root;
  ASSERT_EQ(GetParam().open(path, kRead, root.Put()), S_OK);
  std::vector<std::u16string> names;
  for (const Child& c : List(root.Get())) names.push_back(c.name);
  // Within one length the upper-case code decides: b counts as B (42), and _ (5F) follows Z (5A).
  // Folding to lower case would put a_ before aZ, since z is 7A. Length outranks letters, so
  // BaseInfo comes last.
  const std::vector<std::u16string> expected = {u"1",  u"A",  u"b",  u"Z",  u"[",    u"_",     u"~",
                                                u"aa", u"Ab", u"aZ", u"a_", u"zz",   u"Info",  u"Files",
                                                u"BaseInfo"};
  EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(Compound, Names, ::testing::ValuesIn(Implementations()),
                         [](const auto& p) { return ApiName(p.param); });

// Deliberate differences from the platform under Wine, which stores the four
// characters the format forbids and the empty name, and folds ASCII only.
TEST(EngineNames, ForbiddenCharactersAndTheEmptyNameAreRefused) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Engine().create(NewPath("forbidden"), kCreate, root.Put()), S_OK);
  for (const char16_t* name : {u"x\\y", u"x/y", u"x:y", u"x!y", u""}) {
    ComPtr<IStream> stream;
    EXPECT_EQ(root->CreateStream(O(name), kCreate, 0, 0, stream.Put()), STG_E_INVALIDNAME);
    ComPtr<IStorage> storage;
    EXPECT_EQ(root->CreateStorage(O(name), kCreate, 0, 0, storage.Put()), STG_E_INVALIDNAME);
    // Opening a forbidden or empty name reports an invalid name, unlike the overlong name above,
    // which is merely not found.
    EXPECT_EQ(root->OpenStream(O(name), nullptr, kRead, 0, stream.Put()), STG_E_INVALIDNAME);
  }
  // Other punctuation and control characters are ordinary.
  for (const char16_t* name : {u"\x05Summary", u"a b", u"a.b", u"a*b", u"a?b", u"a\"b", u"a<b"})
    EXPECT_EQ(WriteStream(root.Get(), name, Pattern(3, 1)), S_OK);
}

TEST(EngineNames, CaseIsFoldedOverAllOfUnicode) {
  const std::string path = NewPath("unicode");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"\u00C4pfel", Pattern(4, 1)), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"\u0160x", Pattern(4, 2)), S_OK);
    ComPtr<IStream> clash;
    EXPECT_EQ(root->CreateStream(O(u"\u00E4pfel"), kWrite, 0, 0, clash.Put()), STG_E_FILEALREADYEXISTS);
    for (const char16_t* name : {u"\u00E4", u"\u00D7", u"\u00FF", u"\u0131", u"\u00E0"}) ASSERT_EQ(WriteStream(root.Get(), name, {}), S_OK);
  }
  ComPtr<IStorage> root;
  ASSERT_EQ(Engine().open(path, kRead, root.Put()), S_OK);
  // Both lookups swap the case of the accented letter and of the ASCII letters, so both kinds must
  // fold for the stream to be found.
  EXPECT_TRUE(ReadStream(root.Get(), u"\u00E4PFEL") == Pattern(4, 1));
  EXPECT_TRUE(ReadStream(root.Get(), u"\u0161X") == Pattern(4, 2));
  std::vector<std::u16string> names;
  for (const Child& c : List(root.Get()))
    if (c.name.size() == 1) names.push_back(c.name);
  // Upper case: À=C0, Ä=C4, ×=D7, I=49 (for dotless ı), Ÿ=178.
  const std::vector<std::u16string> expected = {u"\u0131", u"\u00E0", u"\u00E4", u"\u00D7", u"\u00FF"};
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace zx::test::compound
