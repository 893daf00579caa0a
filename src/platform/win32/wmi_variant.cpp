// Conversions between the core's 8-bit texts and COM's wide strings, and the reading of a
// property VARIANT: BSTR, VT_BOOL, VT_I4, a safe array of BSTR, VT_NULL.
#include "platform/win32/wmi_variant.h"

#include <vector>

namespace vornel::platform::win32_backend {
namespace {

// One element of a one-dimensional safe array of BSTR, freed when it goes out of scope.
class ArrayElement {
 public:
  ArrayElement() = default;
  // SysFreeString accepts null, so an element that was never filled needs no check.
  ~ArrayElement() { ::SysFreeString(m_value); }
  ArrayElement(const ArrayElement&) = delete;
  ArrayElement& operator=(const ArrayElement&) = delete;
  // Writing through this pointer does not free an earlier string, so each object takes one element
  // only.
  BSTR* Out() { return &m_value; }
  BSTR Get() const { return m_value; }

 private:
  BSTR m_value = nullptr;
};

// COM treats a null BSTR as an empty string. The stored length is used, so a NUL inside the text
// does not end it.
std::string BstrToText(BSTR text) {
  if (text == nullptr) return std::string();
  return ToAnsiText(text, static_cast<int>(::SysStringLen(text)));
}

// An array that is null, not one-dimensional or without readable bounds gives Other; one with no
// elements gives an empty TextList.
WmiValue TextListValue(SAFEARRAY* array) {
  WmiValue value;
  value.kind = WmiValue::Kind::Other;
  if (array == nullptr || ::SafeArrayGetDim(array) != 1) return value;
  LONG lower = 0;
  LONG upper = -1;
  if (FAILED(::SafeArrayGetLBound(array, 1, &lower)) || FAILED(::SafeArrayGetUBound(array, 1, &upper))) {
    return value;
  }
  value.kind = WmiValue::Kind::TextList;
  // The bounds come from the array and need not start at 0: 1 to 3 gives three texts, while 0 to
  // -1 gives none.
  for (LONG index = lower; index <= upper; ++index) {
    ArrayElement element;
    if (FAILED(::SafeArrayGetElement(array, &index, element.Out()))) {
      // An unreadable element becomes an empty text, so those after it keep their positions.
      value.list.emplace_back();
      continue;
    }
    value.list.push_back(BstrToText(element.Get()));
  }
  return value;
}

}  // namespace

WideText::WideText(const std::string& source) {
  // MultiByteToWideChar fails on a length of 0, so an empty text is accepted here without calling
  // it.
  if (source.empty()) {
    ok = true;
    return;
  }
  const int sourceLength = static_cast<int>(source.size());
  // This first call only measures. With an explicit length no terminator is counted or written.
  const int length = ::MultiByteToWideChar(CP_ACP, 0, source.data(), sourceLength, nullptr, 0);
  if (length <= 0) return;
  text.resize(static_cast<std::size_t>(length));
  ok = ::MultiByteToWideChar(CP_ACP, 0, source.data(), sourceLength, &text[0], length) == length;
}

BString::BString(const std::string& source) {
  const WideText wide(source);
  if (!wide.ok) return;
  // An empty source still gets an allocated BSTR of length 0, so null means failure only.
  m_value = ::SysAllocStringLen(wide.text.data(), static_cast<UINT>(wide.text.size()));
}

BString::~BString() { ::SysFreeString(m_value); }

// The length counts wide characters but the result counts bytes, which may be more on a
// double-byte code page, hence the measuring call. Characters the page lacks are replaced without
// notice, and a failed conversion gives an empty text.
std::string ToAnsiText(const wchar_t* text, int length) {
  if (text == nullptr || length <= 0) return std::string();
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string converted(static_cast<std::size_t>(size), '\0');
  const int written = ::WideCharToMultiByte(CP_ACP, 0, text, length, &converted[0], size, nullptr, nullptr);
  converted.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return converted;
}

WmiValue ToWmiValue(const VARIANT& variant) {
  WmiValue value;
  // The type must match exactly: other integer widths and by-reference values end as Other.
  switch (V_VT(&variant)) {
    case VT_EMPTY:
      value.kind = WmiValue::Kind::Empty;
      break;
    case VT_NULL:
      value.kind = WmiValue::Kind::Null;
      break;
    case VT_BSTR:
      value.kind = WmiValue::Kind::Text;
      value.text = BstrToText(V_BSTR(&variant));
      break;
    case VT_BOOL:
      value.kind = WmiValue::Kind::Bool;
      // VARIANT_TRUE is -1, so the test is against false and any nonzero value counts as true.
      value.truth = V_BOOL(&variant) != VARIANT_FALSE;
      break;
    case VT_I4:
      value.kind = WmiValue::Kind::Int32;
      value.integer = V_I4(&variant);
      break;
    case VT_ARRAY | VT_BSTR:
      value = TextListValue(V_ARRAY(&variant));
      break;
    default:
      value.kind = WmiValue::Kind::Other;
      break;
  }
  return value;
}

}  // namespace vornel::platform::win32_backend
