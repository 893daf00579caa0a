// The network sections of a machine file: the two adapter tables, the TCP tables and the
// socket library's host name and addresses.
#include "platform/sim/reader_support.h"

namespace vornel::sim::reader {
namespace {

// Turns parsed JSON values into the models of the simulated machine's network. The Read functions
// first check the field names, then walk the members in the order they are stored, building a path
// for each so that a failure can name the exact spot. A field that is absent keeps whatever the
// model already held. Bad input leaves by exception, so a model may be partly filled when that
// happens. Hardware addresses are hex text; an empty text gives an empty address.
Bytes Address(const Value& value, const std::string& path) {
  Bytes address = HexBytes(value, path);
  if (address.size() > 8) Fail(path, "a hardware address has at most 8 bytes");
  return address;
}

void Endpoint(const Value& value, const std::string& path, std::uint32_t& address, std::uint16_t& port) {
  const std::string text = Text(value, path);
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) Fail(path, "expected an address and port such as 192.168.1.20:50000");
  address = DottedAddress(text.substr(0, colon), path);
  const std::string digits = text.substr(colon + 1);
  // The emptiness, length and digit tests run before std::stoul, so it cannot throw an exception
  // of its own. At most 99999 reaches it, and "70000" then fails the range test.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(digits) > 65535) {
    Fail(path, "expected an address and port such as 192.168.1.20:50000");
  }
  port = static_cast<std::uint16_t>(std::stoul(digits));
}

// Reads both kinds of TCP table, keeping the array order. `owner` decides only whether a row may
// carry a pid.
std::vector<TcpRowModel> Rows(const Value& value, const std::string& path, bool owner) {
  ExpectArray(value, path);
  std::vector<TcpRowModel> rows;
  for (std::size_t i = 0; i < value.array.size(); ++i) {
    const Value& v = value.array[i];
    const std::string at = Index(path, i);
    // In a table without owners a pid is an unknown field and stops the reading, so the pid branch
    // below runs only for owner rows.
    if (owner) {
      ExpectFields(v, at, {"local", "remote", "state", "pid"});
    } else {
      ExpectFields(v, at, {"local", "remote", "state"});
    }
    // A fresh row per element keeps a field left out here from inheriting the previous row's
    // value.
    TcpRowModel row;
    for (const auto& [name, field] : v.object) {
      const std::string p = Child(at, name);
      if (name == "local") Endpoint(field, p, row.localAddress, row.localPort);
      if (name == "remote") Endpoint(field, p, row.remoteAddress, row.remotePort);
      if (name == "state") row.state = Unsigned32(field, p);
      if (name == "pid") row.pid = Unsigned32(field, p);
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

// Adapters are appended to what the model holds, in array order.
void ReadAdaptersInfo(const Value& value, const std::string& path, AdaptersInfoModel& model) {
  ExpectFields(value, path, {"adapters", "result", "secondResult"});
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    if (name == "result") model.result = Unsigned32(field, p);
    if (name == "secondResult") model.secondResult = Unsigned32(field, p);
    if (name != "adapters") continue;
    ExpectArray(field, p);
    for (std::size_t i = 0; i < field.array.size(); ++i) {
      const std::string at = Index(p, i);
      ExpectFields(field.array[i], at, {"name", "address", "ip"});
      AdapterInfoModel adapter;
      for (const auto& [fieldName, f] : field.array[i].object) {
        if (fieldName == "name") adapter.name = Text(f, Child(at, fieldName));
        if (fieldName == "address") adapter.address = Address(f, Child(at, fieldName));
        // Text runs first so that a non-string is reported by its type, before the content is
        // parsed as an address.
        if (fieldName == "ip") adapter.ip = DottedAddress(Text(f, Child(at, fieldName)), Child(at, fieldName));
      }
      model.adapters.push_back(adapter);
    }
  }
}

void ReadAdaptersAddresses(const Value& value, const std::string& path, AdaptersAddressesModel& model) {
  ExpectFields(value, path, {"available", "adapters", "result", "secondResult"});
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    if (name == "available") model.available = Boolean(field, p);
    if (name == "result") model.result = Unsigned32(field, p);
    if (name == "secondResult") model.secondResult = Unsigned32(field, p);
    if (name != "adapters") continue;
    ExpectArray(field, p);
    for (std::size_t i = 0; i < field.array.size(); ++i) {
      const std::string at = Index(p, i);
      ExpectFields(field.array[i], at, {"operStatus", "address"});
      AdapterAddressesModel adapter;
      for (const auto& [fieldName, f] : field.array[i].object) {
        if (fieldName == "operStatus") adapter.operStatus = Unsigned32(f, Child(at, fieldName));
        if (fieldName == "address") adapter.address = Address(f, Child(at, fieldName));
      }
      model.adapters.push_back(adapter);
    }
  }
}

// Assigns whole tables, so a table given here replaces the model's earlier one instead of
// extending it.
void ReadTcp(const Value& value, const std::string& path, TcpModel& tcp) {
  ExpectFields(value, path, {"extendedAvailable", "ownerRows", "rows"});
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    if (name == "extendedAvailable") tcp.extendedAvailable = Boolean(field, p);
    if (name == "ownerRows") tcp.ownerRows = Rows(field, p, true);
    if (name == "rows") tcp.rows = Rows(field, p, false);
  }
}

void ReadSockets(const Value& value, const std::string& path, SocketsModel& sockets) {
  ExpectFields(value, path, {"startup", "hostname", "addresses"});
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    if (name == "startup") sockets.startup = Boolean(field, p);
    // Null clears the host name, while an empty string is kept as a name that is present but
    // empty.
    if (name == "hostname") sockets.hostname = field.Is(Value::Type::Null) ? std::nullopt : std::optional<std::string>(Text(field, p));
    if (name != "addresses") continue;
    // Null means no list at all; an empty array instead leaves a list that is present with no
    // entries.
    if (field.Is(Value::Type::Null)) {
      sockets.addresses.reset();
      continue;
    }
    ExpectArray(field, p);
    // Collected locally and assigned after the loop, so a bad entry leaves the previous list
    // untouched.
    std::vector<std::uint32_t> addresses;
    for (std::size_t i = 0; i < field.array.size(); ++i) {
      addresses.push_back(DottedAddress(Text(field.array[i], Index(p, i)), Index(p, i)));
    }
    sockets.addresses = addresses;
  }
}

}  // namespace vornel::sim::reader
