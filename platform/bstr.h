// An owned BSTR, freed when it goes.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/com.h"
#include "platform/strings.h"

namespace zx {

class Bstr {
 public:
  Bstr() = default;
  // From UTF-8 text.
  explicit Bstr(std::string_view text) : s_(platform::ToBstr(text)) {}
  // From wide text, unit for unit: Bstr(OLESTR("médecine")). Empty (null)
  // when memory runs out.
  explicit Bstr(std::basic_string_view<OLECHAR> text)
      : s_(text.size() <= 0xFFFFFFFFu / sizeof(OLECHAR) ? SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))
                                                        : nullptr) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept {
    Bstr moved(std::move(other));
    std::swap(s_, moved.s_);
    return *this;
  }
  ~Bstr() { SysFreeString(s_); }

  BSTR Get() const { return s_; }
  // Frees the held string first, because the callee overwrites the slot without looking at it.
  BSTR* Put() {
    SysFreeString(std::exchange(s_, nullptr));
    return &s_;
  }
  // The caller must free the result from here on.
  BSTR Detach() { return std::exchange(s_, nullptr); }
  std::string Text() const { return platform::FromBstr(s_); }

 private:
  BSTR s_ = nullptr;
};

}  // namespace zx
