// The "wmi" section of a machine file: the connection stage, the queries by exact text, and
// the objects with their typed properties.
#include "platform/sim/reader_support.h"

namespace vornel::sim::reader {
namespace {

using Kind = platform::WmiValue::Kind;

// Builds the WMI model from nested JSON: ReadWmi takes the connection settings and hands each
// query's answer to Query, which reads its objects through Object, which reads their values
// through Property. A property's kind follows from which field is present, and its CIM type from
// the kind unless the file states one. Errors at any depth leave as exceptions carrying the path
// built on the way down.
constexpr std::int32_t kCimSint32 = 3;
constexpr std::int32_t kCimBoolean = 11;

// Names match exactly, including case. Fail does not return, so the function needs no value after
// it.
WmiConnectStage Stage(const Value& value, const std::string& path) {
  const std::string name = Text(value, path);
  if (name == "ok") return WmiConnectStage::Ok;
  if (name == "CoInitializeEx") return WmiConnectStage::CoInitializeEx;
  if (name == "CoCreateInstance") return WmiConnectStage::CoCreateInstance;
  if (name == "ConnectServer") return WmiConnectStage::ConnectServer;
  if (name == "CoSetProxyBlanket") return WmiConnectStage::CoSetProxyBlanket;
  if (name == "NoServices") return WmiConnectStage::NoServices;
  Fail(path, "expected \"ok\", \"CoInitializeEx\", \"CoCreateInstance\", \"ConnectServer\", \"CoSetProxyBlanket\" or \"NoServices\"");
}

// Needs exactly one kind field; "hr" and "cimType" may accompany it in any order. For example,
// {"int": 5} gives kind Int32, integer 5 and CIM type 3.
WmiPropertyModel Property(const Value& value, const std::string& path) {
  ExpectFields(value, path, {"text", "bool", "int", "list", "null", "other", "hr", "cimType"});
  WmiPropertyModel property;
  bool haveKind = false;
  bool haveCimType = false;
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    // Leaves before the kind check, so a result code does not count as the property's kind.
    if (name == "hr") {
      property.hr = Result32(field, p);
      continue;
    }
    if (name == "cimType") {
      property.cimType = Signed32(field, p);
      haveCimType = true;
      continue;
    }
    if (haveKind) Fail(p, "a property has one kind: text, bool, int, list, null or other");
    haveKind = true;
    platform::WmiValue& v = property.value;
    if (name == "text") {
      v.kind = Kind::Text;
      v.text = Text(field, p);
      property.cimType = platform::kCimString;
    } else if (name == "bool") {
      v.kind = Kind::Bool;
      v.truth = Boolean(field, p);
      property.cimType = kCimBoolean;
    } else if (name == "int") {
      v.kind = Kind::Int32;
      v.integer = Signed32(field, p);
      property.cimType = kCimSint32;
    } else if (name == "list") {
      ExpectArray(field, p);
      v.kind = Kind::TextList;
      for (std::size_t i = 0; i < field.array.size(); ++i) v.list.push_back(Text(field.array[i], Index(p, i)));
      property.cimType = platform::kCimString | platform::kCimFlagArray;
    } else if (name == "null") {
      // Only the literal true is accepted, since the field is a bare marker. This kind and "other"
      // set no CIM type of their own.
      if (!field.Is(Value::Type::Bool) || !field.boolean) Fail(p, "expected true");
      v.kind = Kind::Null;
    } else {  // "other": a value of a kind the selection rules do not read
      if (!field.Is(Value::Type::Bool) || !field.boolean) Fail(p, "expected true");
      v.kind = Kind::Other;
    }
  }
  if (!haveKind) Fail(path, "expected one of text, bool, int, list, null, other");
  // Read again after the loop because a kind field that comes later than "cimType" overwrites it
  // with the default for that kind. The explicit type must win in either order.
  if (haveCimType) property.cimType = Signed32(*value.Find("cimType"), Child(path, "cimType"));
  return property;
}

WmiObjectModel Object(const Value& value, const std::string& path) {
  if (!value.Is(Value::Type::Object)) Fail(path, "expected an object of property name -> value");
  WmiObjectModel object;
  // Tracks names without regard to ASCII case, so "Name" and "NAME" in one object are a duplicate.
  // The spelling stored is the one in the file.
  json::NameSet names(json::NameSet::Case::IgnoreAscii);
  for (const auto& [name, field] : value.object) {
    const std::string p = Key(path, name);
    if (!names.Insert(name)) Fail(p, "the property is given twice (names ignore case)");
    object.properties.emplace_back(name, Property(field, p));
  }
  return object;
}

WmiQueryModel Query(const Value& value, const std::string& path) {
  ExpectFields(value, path, {"objects", "refuse", "noEnumerator", "next"});
  WmiQueryModel query;
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    if (name == "refuse") {
      query.refuse = Result32(field, p);
      // A refusal must be a failure code. "0x80041010" becomes negative through Result32 and
      // passes, while 0 and 1 are rejected.
      if (*query.refuse >= 0) Fail(p, "expected a failing (negative) result");
    }
    if (name == "noEnumerator") query.noEnumerator = Boolean(field, p);
    if (name == "objects") {
      ExpectArray(field, p);
      for (std::size_t i = 0; i < field.array.size(); ++i) query.objects.push_back(Object(field.array[i], Index(p, i)));
    }
    if (name == "next") {
      ExpectArray(field, p);
      // These results are kept in order and, unlike "refuse", may be success codes.
      for (std::size_t i = 0; i < field.array.size(); ++i) query.next.push_back(Result32(field.array[i], Index(p, i)));
    }
  }
  return query;
}

}  // namespace

void ReadWmi(const Value& value, const std::string& path, WmiModel& wmi) {
  ExpectFields(value, path, {"connect", "connectFailuresFirst", "queries"});
  wmi.connect = WmiConnectStage::Ok;  // a machine with WMI connects unless told otherwise
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    if (name == "connect") wmi.connect = Stage(field, p);
    if (name == "connectFailuresFirst") wmi.connectFailuresFirst = Unsigned32(field, p);
    if (name == "queries") {
      // The member names here are free query texts, so ExpectFields cannot be used and the object
      // type is checked directly.
      if (!field.Is(Value::Type::Object)) Fail(p, "expected an object of query text -> answer");
      // The query text becomes the key unchanged, and Key quotes it for messages because it may
      // hold dots, quotes or spaces.
      for (const auto& [text, answer] : field.object) wmi.queries[text] = Query(answer, Key(p, text));
    }
  }
}

}  // namespace vornel::sim::reader
