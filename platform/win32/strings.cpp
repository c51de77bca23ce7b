// The system code page of the Windows build is the ANSI code page: the one
// the stored formats of code-page bytes are written in.
#include <string>
#include <string_view>
#include <utility>

#include "platform/com.h"
#include "platform/strings.h"

namespace zx::platform {
namespace {

const wchar_t* Wide(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

// The code page's bytes of UTF-16 text, or false when a character has no
// exact form there (no "?" and no best-fit look-alike).
bool NarrowExact(std::u16string_view text, std::string* out) {
  if (text.empty()) {
    out->clear();
    return true;
  }
  const int size = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  const int needed = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Wide(text), size, nullptr, 0, nullptr,
                                         &usedDefault);
  if (needed <= 0 || usedDefault) return false;
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Wide(text), size, narrow.data(), needed, nullptr,
                          &usedDefault) != needed ||
      usedDefault)
    return false;
  *out = std::move(narrow);
  return true;
}

// UTF-16 of the code page's bytes, or false when they are no text of it.
bool WidenExact(std::string_view bytes, std::u16string* out) {
  if (bytes.empty()) {
    out->clear();
    return true;
  }
  const int size = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (needed <= 0) return false;
  std::u16string wide(static_cast<std::size_t>(needed), u'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, reinterpret_cast<wchar_t*>(wide.data()),
                          needed) != needed)
    return false;
  *out = std::move(wide);
  return true;
}

}  // namespace

// Both ways must come back to where they started: a code page may map
// several byte sequences or characters onto one.
bool ToCodePageExact(std::string_view text, std::string* out) {
  std::u16string wide;
  if (GetACP() == CP_UTF8) {
    // No default character with UTF-8: the text is its own form.
    if (!ToUtf16Exact(text, &wide)) return false;
    out->assign(text);
    return true;
  }
  std::string narrow;
  std::u16string back;
  if (!ToUtf16Exact(text, &wide) || !NarrowExact(wide, &narrow) || !WidenExact(narrow, &back) || back != wide)
    return false;
  *out = std::move(narrow);
  return true;
}

bool FromCodePageExact(std::string_view bytes, std::string* out) {
  std::u16string wide;
  if (GetACP() == CP_UTF8) {
    if (!ToUtf16Exact(bytes, &wide)) return false;
    out->assign(bytes);
    return true;
  }
  std::string back;
  std::string text;
  if (!WidenExact(bytes, &wide) || !NarrowExact(wide, &back) || back != bytes || !FromUtf16Exact(wide, &text))
    return false;
  *out = std::move(text);
  return true;
}

bool CodePageHolds(std::u16string_view text) {
  std::string narrow;
  if (GetACP() == CP_UTF8) return FromUtf16Exact(text, &narrow);
  std::u16string back;
  return NarrowExact(text, &narrow) && WidenExact(narrow, &back) && back == text;
}

unsigned SystemCodePage() { return GetACP(); }

}  // namespace zx::platform
