#include "objects/open_with_engine.h"

#include "engine_contract/engine_interfaces.h"
#include "objects/engine_failure.h"
#include "platform/activation.h"
#include "platform/com_ptr.h"

namespace zx::objects {
namespace {

void Check(HRESULT status) {
  if (FAILED(status)) throw EngineFailure(status);
}

}  // namespace

std::string OpenWithEngine(const std::string& file, LONG nLicNumb) {
  // Declared in the reverse of the order of release: the dictionary
  // interface goes first, then the object, then the opening interface.
  ComPtr<engine::IGenDictOpener> opener;
  ComPtr<IUnknown> object;
  ComPtr<engine::IGenDictionary> dictionary;

  Check(
      platform::GetClassObject(engine::kEngineClass, CLSCTX_INPROC_SERVER, engine::kOpenerInterface, opener.PutVoid()));
  if (!opener) throw EngineFailure(E_FAIL);
  Check(opener->Open(file.c_str(), object.Put()));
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
  return std::string(text, length);
}

}  // namespace zx::objects
