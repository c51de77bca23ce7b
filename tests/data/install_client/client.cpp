// Opens the catalogue of the machine kept under the root folder it is given
// and prints its count of bases, then each base's name, one a line.
#include <component/zexedbase.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: client ROOT\n");
    return 2;
  }
  zx::platform::SetRoot(argv[1]);
  zx::ComPtr<zx::component::CatalogueObject> catalogue = zx::component::CreateCatalogue();
  if (!catalogue) {
    std::fprintf(stderr, "client: no catalogue object\n");
    return 1;
  }
  SHORT count = -1;
  HRESULT status = catalogue->get_Count(&count);
  if (FAILED(status)) {
    std::fprintf(stderr, "client: Count failed, 0x%08X\n", static_cast<unsigned>(status));
    return 1;
  }
  std::printf("count %d\n", count);
  for (SHORT i = 0; i < count; ++i) {
    zx::Variant selector = zx::Variant::I2(i);
    zx::ComPtr<IUnknown> unknown;
    zx::ComPtr<zx::IEDBase> base;
    zx::Bstr name;
    status = catalogue->get_Base(*selector, unknown.Put());
    if (SUCCEEDED(status)) status = unknown.As(&base);
    if (SUCCEEDED(status)) status = base->get_Name(name.Put());
    if (FAILED(status)) {
      std::fprintf(stderr, "client: base %d failed, 0x%08X\n", i, static_cast<unsigned>(status));
      return 1;
    }
    std::printf("%s\n", name.Text().c_str());
  }
  return 0;
}
