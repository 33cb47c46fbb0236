#include "core/catalog/catalog.h"

#include "core/shell/files.h"
#include "core/shell/region_table.h"
#include "tables/text.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <numeric>
#include <thread>
#include <unordered_map>
#include <utility>

namespace core::catalog {

using tables::KeyPart;
using tables::TagDef;

namespace {

// The scratch of a build (sort entries, copies of names) given back to the system once freed: the
// allocator would otherwise keep it for the rest of the run, in every thread's arena.
void giveBackScratch() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

} // namespace

Catalog::Catalog(std::string folder) : Catalog(std::move(folder), {}) {}

Catalog::Catalog(std::string folder, shell::CheckedTables checked) : folder_(std::move(folder)) {
  botnical_ = take(checked, "botnical");
  common_ = take(checked, "common");
  keyword_ = take(checked, "keyword");
  rsozone_ = take(checked, "rsozone");
  counties_ = take(checked, "counties");
  vx_cropp_ = take(checked, "vx_cropp");
  vx_pricf_ = take(checked, "vx_pricf");
  // Each table's orders are built on a thread of their own: on a large catalog they are most of
  // what a start costs. A failure is told as the first table's in the order above.
  std::vector<std::pair<tables::Table *, std::vector<TagDef>>> orders = {
      {botnical_.get(), {TagDef{"serial", {KeyPart::number("serial", 8)}}, TagDef{"TYPE", {KeyPart::text("type", 1), KeyPart::number("serial", 8)}}}},
      {common_.get(), {TagDef{"serial", {KeyPart::number("serial", 8)}}}},
      {keyword_.get(), {TagDef{"serial", {KeyPart::number("serial", 8)}}}},
      {rsozone_.get(), {TagDef{"store_code", {KeyPart::text("rso", 2), KeyPart::number("serial", 8)}}}},
      {vx_cropp_.get(), {TagDef{"position", {KeyPart::text("ccode", 2), KeyPart::text("sizetype", 1), KeyPart::text("position", 4)}}}},
      {vx_pricf_.get(), {TagDef{"serial", {KeyPart::number("serial", 8)}}}},
  };
  std::vector<std::exception_ptr> failed(orders.size());
  std::vector<std::thread> workers;
  workers.reserve(orders.size());
  for (std::size_t i = 0; i < orders.size(); ++i)
    workers.emplace_back([&orders, &failed, i] {
      try {
        for (const TagDef &tag : orders[i].second) orders[i].first->addTag(tag);
      } catch (...) {
        failed[i] = std::current_exception();
      }
    });
  for (std::thread &w : workers) w.join();
  for (const std::exception_ptr &f : failed)
    if (f) std::rethrow_exception(f);
  giveBackScratch();
}

bool Catalog::hasBotanical(const std::string &folder) { return shell::fileExists(folder, "botnical.dbf"); }

std::string Catalog::tablePath(std::string_view name) const {
  std::string path = shell::findFile(folder_, std::string(name) + ".dbf");
  if (path.empty()) throw tables::TableError("The catalog table " + std::string(name) + ".dbf is missing from " + folder_);
  return path;
}

std::unique_ptr<tables::Table> Catalog::open(std::string_view name) const {
  return tables::Table::open(tablePath(name), tables::OpenMode::ReadOnly);
}

std::unique_ptr<tables::Table> Catalog::take(shell::CheckedTables &checked, std::string_view name) const {
  auto it = checked.find(std::string(name) + ".dbf");
  if (it == checked.end() || !it->second) return open(name);
  return std::move(it->second);
}

namespace {

// A number field read straight from its digits, which is what serials hold: blanks, digits, blanks.
// -1 for anything else, and for serials too large for any name to have.
std::int64_t digitsOf(std::string_view raw) {
  std::int64_t n = 0;
  bool any = false, ended = false;
  for (char c : raw) {
    if (c == ' ') {
      // Leading blanks leave this false; a blank after a digit sets it, so "  42 " reads as 42 but
      // "4 2" gives -1.
      ended = any;
      continue;
    }
    // Testing n before it grows keeps the next step far inside 64 bits; the return line rejects a
    // value that passed the limit with its last digit.
    if (c < '0' || c > '9' || ended || n > INT32_MAX) return -1;
    n = n * 10 + (c - '0');
    any = true;
  }
  return any && n <= INT32_MAX ? n : -1;
}

// A name's serial: its digits, or else what the field holds as a number; -1 where unreadable.
std::int64_t nameSerial(const tables::RecordView &r, int field) {
  std::int64_t serial = digitsOf(r.raw(field));
  // An unreadable field leaves the serial negative and so ends as -1: one bad record does not stop
  // the whole name order from being built.
  if (serial < 0) try {
      serial = r.integer(field);
    } catch (const tables::TableError &) {
    }
  return serial >= 0 && serial <= INT32_MAX ? serial : -1;
}

} // namespace

std::shared_ptr<const shell::SortedNames> Catalog::sortedNames(const tables::Table &table) const {
  const bool bot = &table == botnical_.get();
  if (!bot && &table != common_.get()) throw tables::TableError(table.name() + " has no name order");
  std::shared_ptr<const shell::SortedNames> &names = bot ? botnicalNames_ : commonNames_;
  if (names) return names;
  const int fn = table.fieldIndex("name"), fs = table.fieldIndex("serial");
  const int ft = bot ? table.fieldIndex("type") : -1;
  std::vector<shell::RegionSource> rows;
  rows.reserve(table.count());
  // The names are copied as they are read: the scan gives the table's pages back behind it, and
  // sorting the names must not read the whole table in again.
  std::string text;
  std::vector<std::size_t> ends;
  ends.reserve(table.count());
  table.scan([&](const tables::RecordView &r) {
    char type = ' ';
    if (ft >= 0) {
      const std::string_view t = r.raw(ft);
      type = t.empty() ? ' ' : t[0];
    }
    text += tables::text::trimRight(r.raw(fn));
    ends.push_back(text.size());
    rows.push_back({{}, nameSerial(r, fs), type});
    return true;
  });
  for (std::size_t i = 0, from = 0; i < rows.size(); from = ends[i++]) rows[i].name = std::string_view(text).substr(from, ends[i] - from);
  names = std::make_shared<const shell::SortedNames>(std::size_t(table.fields()[std::size_t(fn)].length), rows);
  rows = {};
  text = {};
  ends = {};
  giveBackScratch();
  return names;
}

const SerialSet &Catalog::officeSerials(std::string_view rso) const {
  if (!offices_) {
    auto offices = std::make_unique<std::map<std::string, SerialSet, std::less<>>>();
    const int fs = rsozone_->fieldIndex("serial"), fr = rsozone_->fieldIndex("rso");
    // Records of one office mostly follow each other: the last one found is tried first.
    std::string_view last;
    SerialSet *set = nullptr;
    rsozone_->scan([&](const tables::RecordView &r) {
      const std::string_view office = r.raw(fr);
      if (!set || office != last) {
        auto it = offices->find(office);
        if (it == offices->end()) it = offices->emplace(std::string(office), SerialSet()).first;
        // Both point into a map node, which stays where it is while further offices are added.
        set = &it->second, last = it->first;
      }
      // An unreadable serial comes as -1, which add() ignores.
      set->add(digitsOf(r.raw(fs)));
      return true;
    });
    // Stored only after the whole scan, so a failed reading leaves no partial sets and the next
    // call starts again.
    offices_ = std::move(offices);
  }
  static const SerialSet none;
  // The sets are keyed by the raw field, so a one-letter office has to be padded with a blank to
  // match.
  auto it = offices_->find(tables::text::pad(rso, 2));
  return it == offices_->end() ? none : it->second;
}

const Catalog::KeywordIndex &Catalog::keywordIndex() const {
  if (keywords_) return *keywords_;
  auto index = std::make_unique<KeywordIndex>();
  const int fs = keyword_->fieldIndex("serial"), fn = keyword_->fieldIndex("name");
  // Few distinct names among many records: number them as they come, sort once, renumber.
  std::unordered_map<std::string_view, std::uint32_t> seen;
  // These views are still read after the scan, so the bytes behind raw() have to outlive the
  // callback; index->names takes copies.
  std::vector<std::string_view> distinct;
  keyword_->scan([&](const tables::RecordView &r) {
    const std::string_view name = tables::text::trimRight(r.raw(fn));
    auto [it, added] = seen.try_emplace(name, std::uint32_t(distinct.size()));
    if (added) distinct.push_back(name);
    index->entries.push_back({digitsOf(r.raw(fs)), it->second});
    return true;
  });
  std::vector<std::uint32_t> byName(distinct.size());
  std::iota(byName.begin(), byName.end(), 0u);
  std::sort(byName.begin(), byName.end(), [&](std::uint32_t a, std::uint32_t b) { return distinct[a] < distinct[b]; });
  // Names arriving as TREE, FERN, IVY are numbered 0, 1, 2; sorting gives byName {1, 2, 0} and
  // rank {2, 0, 1}, so an entry that held 0 for TREE ends with 2.
  std::vector<std::uint32_t> rank(distinct.size());
  for (std::uint32_t i = 0; i < byName.size(); ++i) {
    rank[byName[i]] = i;
    index->names.emplace_back(distinct[byName[i]]);
  }
  for (auto &e : index->entries) e.name = rank[e.name];
  keywords_ = std::move(index);
  return *keywords_;
}

// Each call opens the table anew and adds no order to it.
std::unique_ptr<tables::Table> Catalog::openReference(std::string_view name) const { return open(name); }

} // namespace core::catalog
