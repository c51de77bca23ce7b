#include "objects/open_with_engine.h"

#include "engine_contract/engine_interfaces.h"
#include "objects/engine_failure.h"
#include "platform/activation.h"
#include "platform/com_ptr.h"
#include "platform/strings.h"

namespace zx::objects {
namespace {

void Check(HRESULT status) {
  if (FAILED(status)) throw EngineFailure(status);
}

}  // namespace

// The engine's calls take and give text in the system code page: a path or
// title that has no exact form there fails the call with its own status
// (not the engine's refusal) instead of naming another file or turning into
// "?".
constexpr HRESULT kNotInCodePage = HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);

std::string OpenWithEngine(const std::string& file, LONG nLicNumb) {
  std::string path;
  if (!platform::ToCodePageExact(file, &path)) throw Failure(kNotInCodePage);
  // Declared in the reverse of the order of release: the dictionary
  // interface goes first, then the object, then the opening interface.
  ComPtr<engine::IGenDictOpener> opener;
  ComPtr<IUnknown> object;
  ComPtr<engine::IGenDictionary> dictionary;

  Check(
      platform::GetClassObject(engine::kEngineClass, CLSCTX_INPROC_SERVER, engine::kOpenerInterface, opener.PutVoid()));
  if (!opener) throw EngineFailure(E_FAIL);
  Check(opener->Open(path.c_str(), object.Put()));
  if (!object) throw EngineFailure(E_FAIL);
  Check(object->QueryInterface(engine::kDictionaryInterface, dictionary.PutVoid()));
  if (!dictionary) throw EngineFailure(E_NOINTERFACE);
  Check(dictionary->Select(engine::kSelectInformation));
  BYTE block[engine::kInfoBlockSize] = {};
  Check(dictionary->GetInfo(block));
  // Its status is not looked at.
  dictionary->SetLicence(nLicNumb);

  // The engine may leave the block without a terminator: read no further
  // than its end.
  const char* text = reinterpret_cast<const char*>(block + engine::kInfoTitleOffset);
  std::size_t length = 0;
  while (engine::kInfoTitleOffset + length < engine::kInfoBlockSize && text[length] != '\0') ++length;
  std::string title;
  if (!platform::FromCodePageExact(std::string_view(text, length), &title)) throw Failure(kNotInCodePage);
  return title;
}

}  // namespace zx::objects
