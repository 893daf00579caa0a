// The OLE Automation pieces of a WMI read: owned wide strings (BSTR and plain), a VARIANT
// cleared on every path, and the conversion of a property value to the core's form.
#pragma once

#include "platform/win32/windows_api.h"

#include <oleauto.h>

#include <string>

#include "platform/wmi.h"

namespace vornel::platform::win32_backend {

// An 8-bit text in the system ANSI code page as a wide string.
struct WideText {
  explicit WideText(const std::string& text);
  std::wstring text;
  bool ok = false;
};

// A freshly allocated BSTR, freed when it goes out of scope. Empty when allocation failed.
class BString {
 public:
  explicit BString(const std::string& text);
  ~BString();
  BString(const BString&) = delete;
  BString& operator=(const BString&) = delete;
  BSTR Get() const { return m_value; }
  explicit operator bool() const { return m_value != nullptr; }

 private:
  BSTR m_value = nullptr;
};

// A value holder: initialised when made, cleared when it goes out of scope.
class Variant {
 public:
  Variant() { ::VariantInit(&m_value); }
  ~Variant() { ::VariantClear(&m_value); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* Out() { return &m_value; }
  const VARIANT& Ref() const { return m_value; }

 private:
  VARIANT m_value;
};

// A wide string (length-counted, as a BSTR is) in the system ANSI code page.
std::string ToAnsiText(const wchar_t* text, int length);

// The kinds the selection rules read: text, boolean, 32-bit integer, list of texts, null.
WmiValue ToWmiValue(const VARIANT& value);

}  // namespace vornel::platform::win32_backend
