/*
 * Opens the five tables of a client data folder, checks their contents and turns the results into
 * messages for the user. The constructor fixes the order: share rights, then recovery of
 * interrupted units, then the opens, then the scan for odd records. What it gathers stays in the
 * object until reportRepairs shows it. Lines from settling before a write take another path: they
 * collect in one list for the whole process until reportSettled empties it.
 */
#include "core/store/client_data.h"

#include "core/store/client_tables.h"
#include "core/store/share_notice.h"
#include "core/shell/files.h"
#include "tables/journal.h"

#include <map>
#include <mutex>

namespace core::store {

ClientData::ClientData(std::string g_data2, tables::OpenMode mode) : folder_(std::move(g_data2)) {
  // Tables an older version made readable by anyone are given to the group only.
  std::vector<std::string> files;
  // Five tables with three extensions give 15 names, built without looking whether each file
  // exists.
  for (const auto &t : clientTables())
    for (const char *ext : {".dbf", ".fpt", ".dbt"}) files.push_back(t.name + ext);
  shell::shareWithGroup(folder_, files);
  recovered_ = tables::UnitOfWork::recover(folder_);
  client = openClientTable(folder_, "client", mode);
  ap_listm = openClientTable(folder_, "ap_listm", mode);
  ap_listc = openClientTable(folder_, "ap_listc", mode);
  ap_lists = openClientTable(folder_, "ap_lists", mode);
  ap_listn = openClientTable(folder_, "ap_listn", mode);
  // Has to come last, since the scan dereferences all five table pointers.
  lookForOddRecords();
}

void ClientData::lookForOddRecords() {
  const std::string sep = folder_.empty() || folder_.back() == '/' ? "" : "/";
  for (const tables::Table *t : {client.get(), ap_listc.get(), ap_listm.get(), ap_lists.get(), ap_listn.get()}) {
    std::uint32_t first = 0, n = 0;
    char flag = 0;
    // Record numbers start at 1, so the last one equals the physical count. Deleted records are
    // visited too.
    for (std::uint32_t recno = 1; recno <= t->physicalCount(); ++recno) {
      const char f = t->view(recno).deletionFlag();
      if (f == ' ' || f == '*') continue;
      // Only the first odd record sets number and flag. With odd flags in records 7 and 12, the
      // message names record 7 and adds that 2 records are so.
      if (!n++) first = recno, flag = f;
    }
    if (n)
      findings_.push_back(t->path() + ": record " + std::to_string(first) + " has the deletion flag \"" + std::string(1, flag) +
                          "\", neither blank nor *; it is read as not deleted" +
                          (n > 1 ? " (" + std::to_string(n) + " records are so)" : std::string()));
  }
  // Numbers that must be unique among the records not deleted.
  auto unique = [&](const tables::Table &t, const std::vector<const char *> &fields, const char *what) {
    std::vector<int> f;
    for (const char *name : fields) f.push_back(t.fieldIndex(name));
    std::map<std::vector<std::int64_t>, std::uint32_t> seen;
    t.scan([&](const tables::RecordView &r) {
      std::vector<std::int64_t> key;
      for (int i : f) key.push_back(r.integer(i));
      if (key.front() == 0) return true; // a place a killed addition left, hidden by the next one
      // The map keeps the first record of a key, so later ones are all reported against it:
      // records 3, 8 and 11 with one key give the pairs 3 and 8, 3 and 11.
      auto [it, fresh] = seen.emplace(key, r.recno());
      if (!fresh) {
        std::string k;
        for (std::int64_t v : key) k += (k.empty() ? "" : "/") + std::to_string(v);
        findings_.push_back(t.path() + ": records " + std::to_string(it->second) + " and " + std::to_string(r.recno()) +
                            " are both " + what + " " + k);
      }
      return true;
    });
  };
  // client_id must stay the first field in both calls, because the test for places left behind
  // looks at the front of the key.
  unique(*client, {"client_id"}, "client");
  unique(*ap_listc, {"client_id", "list_no"}, "claim");
}

std::vector<std::string> ClientData::repairs() const {
  std::vector<std::string> lines = recovered_;
  for (const tables::Table *t : {client.get(), ap_listm.get(), ap_listc.get(), ap_lists.get(), ap_listn.get()})
    lines.insert(lines.end(), t->warnings().begin(), t->warnings().end()); // each names its file
  return lines;
}

void reportRepairs(const ClientData &data, Ui &ui) {
  reportShare(data.folder(), ui);
  // The early return below comes after reportShare, which therefore runs even when there is
  // nothing to tell.
  const std::vector<std::string> lines = data.repairs();
  if (lines.empty() && data.findings().empty()) return;
  std::string text;
  if (!lines.empty()) text = "The client data were put right on opening:";
  for (const std::string &line : lines) text += ";" + line;
  if (!data.findings().empty()) text += std::string(text.empty() ? "" : ";;") + "Records of the client data to look at:";
  for (const std::string &line : data.findings()) text += ";" + line;
  ui.alert(text);
}

namespace {
// Process-wide: a write may be made where no Ui is at hand (the store, the worksheet load), and the
// import stores on a thread of its own.
std::mutex settledMutex;
std::vector<std::string> settledLines;
} // namespace

void settleBeforeWrite(const std::string &folder) {
  // Settling is done before the mutex is taken, so other threads wait only while lines are
  // appended.
  std::vector<std::string> lines = tables::UnitOfWork::settle(folder);
  if (lines.empty()) return;
  const std::lock_guard<std::mutex> lock(settledMutex);
  settledLines.insert(settledLines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
}

void reportSettled(Ui &ui) {
  std::vector<std::string> lines;
  {
    // The swap empties the shared list in one step, and the lock ends with this block, before the
    // alert. A write on another thread can add lines while the message stands; they wait for the
    // next call.
    const std::lock_guard<std::mutex> lock(settledMutex);
    lines.swap(settledLines);
  }
  if (lines.empty()) return;
  std::string text = kSettledHeading;
  for (const std::string &line : lines) text += ";" + line;
  ui.alert(text);
}

} // namespace core::store
