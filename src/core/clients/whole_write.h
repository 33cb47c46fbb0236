#pragma once

#include "core/clients/client_data.h"
#include "tables/table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// New records of several client data tables made visible as one unit of work: each record is first
// set aside as a hidden placeholder (client id 0, appended already deleted), then one unit fills them all and
// shows them together. A desktop killed or a disk filled at any moment leaves all of them or none.
// The import and the copy of a claim store through it.
namespace core::clients {

// The header locks of the tables a write adds records to, taken in the order given (so two desktops
// never wait on each other) and given back together. Waits up to 3 seconds for each.
class HeaderLocks {
public:
  explicit HeaderLocks(std::vector<tables::Table *> tables);
  ~HeaderLocks();
  HeaderLocks(const HeaderLocks &) = delete;
  HeaderLocks &operator=(const HeaderLocks &) = delete;
  bool ok() const { return ok_; }

private:
  std::vector<tables::Table *> held_;
  bool ok_ = false;
};

// The highest value of `field` over every stored record, deleted ones included, of those `keep` takes.
std::int64_t highestStored(tables::Table &t, std::string_view field,
                           const std::function<bool(const tables::RecordView &)> &keep);

// A record to be added and the table it goes to; memo fields are given by name beside it.
struct NewRecord {
  tables::Table *table;
  tables::Record record;
  std::vector<std::pair<std::string, std::string>> memos = {};
};

// Where a test may stop the write: "placeholder" just after a record is set aside (n counts the
// records set aside before it), "reserved" after each record set aside, "step" after each change of
// the unit.
using WholeWriteHook = std::function<void(const char *point, std::size_t n)>;

// Adds every record, all at once for any reader: the last of `records` becomes visible first, so a
// list whose owners come first (client, header, plants, lines) is seen only once it is whole. The
// caller holds the header locks of the tables. Engine failures are TableErrors; what was set aside
// then stays hidden.
void addWhole(const std::string &folder, const std::vector<NewRecord> &records, const WholeWriteHook &hook = {});

// Hides what a desktop killed in the middle of setting records aside left behind: visible records
// of client id 0, which no client or claim ever has. Returns how many were hidden.
std::size_t hidePlaceholders(ClientTables &tables);

} // namespace core::clients
