/*
 * Cuts a filtered list of row numbers out of a region table's name order and searches it. build()
 * first turns a keyword or crop type into a sorted set of serials, then walks the order once and
 * keeps the rows that pass. The rows stay in that order, which is what lets seekAtLeast() and
 * seekPrefix() use a binary search with compareUpper(). The list points at the region table, which
 * therefore has to outlive it unchanged.
 */
#include "core/catalog/lookup_name_list.h"

#include "tables/table.h"
#include "tables/text.h"

#include <algorithm>

namespace core::catalog {

namespace text = tables::text;
using shell::RegionName;
using shell::RegionTable;

namespace {

// Only `field` is raised to capitals; `upperText` has to be in capitals already.
bool equalsUpper(std::string_view field, std::string_view upperText) {
  if (field.size() != upperText.size()) return false;
  for (std::size_t i = 0; i < field.size(); ++i)
    if (text::upper(field[i]) != upperText[i]) return false;
  return true;
}

// build() searches the result with binary_search, which needs it sorted; a plant with several
// matching records is kept once.
std::vector<std::int64_t> sortedUnique(std::vector<std::int64_t> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// The plants with a keyword of blank class named `keyword`, compared in capitals. `otherClass` gets
// the class of the first record of that name whose class is not blank.
std::vector<std::int64_t> plantsWithKeyword(const tables::Table &keyword, std::string_view chosen, std::string &otherClass) {
  const std::string wanted = text::upper(text::trim(chosen));
  const int fs = keyword.fieldIndex("serial"), fn = keyword.fieldIndex("name"), ft = keyword.fieldIndex("type");
  std::vector<std::int64_t> serials;
  keyword.scan([&](const tables::RecordView &r) {
    if (!equalsUpper(text::trim(r.raw(fn)), wanted)) return true;
    const std::string_view type = text::trim(r.raw(ft));
    // A record with a class adds no plant; the first such class is kept to explain an empty
    // result.
    if (type.empty()) serials.push_back(r.integer(fs));
    else if (otherClass.empty()) otherClass = type;
    return true;
  });
  return sortedUnique(std::move(serials));
}

// The plants whose factor record carries the crop type code `ccode`.
std::vector<std::int64_t> plantsOfCropType(const tables::Table &vx_pricf, std::string_view ccode) {
  const std::string wanted(text::trim(ccode));
  const int fs = vx_pricf.fieldIndex("serial"), fc = vx_pricf.fieldIndex("ccode");
  std::vector<std::int64_t> serials;
  vx_pricf.scan([&](const tables::RecordView &r) {
    // Compared in the case given, unlike keywords.
    if (text::trim(r.raw(fc)) == wanted) serials.push_back(r.integer(fs));
    return true;
  });
  return sortedUnique(std::move(serials));
}

} // namespace

LookupFilter LookupFilter::effective() const {
  if (type == FilterType::none || text::trim(value).empty()) return {};
  return *this;
}

bool IncludedKinds::includes(char type) const {
  switch (type) {
  case 'B': return botanical;
  case 'C': return commercial;
  case 'I': return invalid;
  default: return false;
  }
}

bool isCommonPlaceholder(std::string_view name) {
  constexpr std::string_view kPlaceholder = "NO COMMON";
  // A name shorter than the placeholder is an ordinary name; "No common name" counts as a
  // placeholder.
  if (name.size() < kPlaceholder.size()) return false;
  for (std::size_t i = 0; i < kPlaceholder.size(); ++i)
    if (text::upper(name[i]) != kPlaceholder[i]) return false;
  return true;
}

int compareUpper(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, because where char is signed a byte above 127 would be negative and sort before
    // the letters. The blank fill makes "Acer" equal to "ACER  " and puts it before "ACER RUBRUM".
    const auto ca = static_cast<unsigned char>(i < a.size() ? text::upper(a[i]) : ' ');
    const auto cb = static_cast<unsigned char>(i < b.size() ? text::upper(b[i]) : ' ');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

LookupNameList LookupNameList::build(const RegionTable &table, SearchKind kind, const IncludedKinds &kinds,
                                     const LookupFilter &requested, const tables::Table &keyword,
                                     const tables::Table &vx_pricf) {
  LookupNameList list;
  list.table_ = &table;
  // Without the name order the list stays empty, and the searches then report size() or npos.
  if (!table.hasOrder("name")) return list;

  const LookupFilter filter = requested.effective();
  std::vector<std::int64_t> serials;
  std::string otherClass;
  if (filter.type == FilterType::keyword) serials = plantsWithKeyword(keyword, filter.value, otherClass);
  // The class is reported only when no record of blank class supplied a plant; one such record is
  // enough for the filter to work.
  if (serials.empty()) list.keywordClass_ = otherClass;
  if (filter.type == FilterType::plantType) serials = plantsOfCropType(vx_pricf, filter.value);
  const std::string needle = text::upper(text::trim(filter.value));
  std::string upperName; // reused, so that the containing filter allocates nothing per entry

  auto keep = [&](const RegionName &r) {
    // The include options judge botanical names alone; in the common search they have no effect
    // and just the placeholders drop out.
    if (kind == SearchKind::botanical ? !kinds.includes(r.type) : isCommonPlaceholder(r.name)) return false;
    switch (filter.type) {
    case FilterType::none: return true;
    case FilterType::keyword:
    // A filter that found no plants leaves `serials` empty and so rejects every row.
    case FilterType::plantType: return std::binary_search(serials.begin(), serials.end(), r.serial);
    case FilterType::containing:
      upperName.assign(r.name);
      for (char &c : upperName) c = text::upper(c);
      return upperName.find(needle) != std::string::npos;
    }
    return false;
  };

  const std::vector<std::uint32_t> &order = table.order("name");
  list.rows_.reserve(order.size());
  for (std::uint32_t row : order)
    if (keep(table.row(row))) list.rows_.push_back(row);
  list.rows_.shrink_to_fit();
  return list;
}

// With ACER, BETULA and CORNUS in the list, "B" gives 1 and "D" gives 3, which is size() and not a
// valid entry.
std::size_t LookupNameList::seekAtLeast(std::string_view t) const {
  const std::string_view wanted = text::trim(t);
  auto it = std::lower_bound(rows_.begin(), rows_.end(), wanted, [&](std::uint32_t row, std::string_view w) {
    return compareUpper(table_->row(row).name, w) < 0;
  });
  return std::size_t(it - rows_.begin());
}

std::size_t LookupNameList::seekPrefix(std::string_view t) const {
  const std::string wanted = text::upper(text::trim(t));
  // Names that begin with the text sort together from this point on, so if the entry here does not
  // begin with it, none does. A blank text matches the first entry.
  const std::size_t at = seekAtLeast(wanted);
  if (at == size()) return npos;
  const std::string_view name = entry(at).name;
  if (name.size() < wanted.size()) return npos;
  for (std::size_t i = 0; i < wanted.size(); ++i)
    if (text::upper(name[i]) != wanted[i]) return npos;
  return at;
}

// Read from the front, since the list is sorted by name and not by serial; a plant with several
// names gives the first of them.
std::size_t LookupNameList::findSerial(std::int64_t serial) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (table_->row(rows_[i]).serial == serial) return i;
  return npos;
}

// Finds one exact name, where findSerial() could stop at another name of the same plant.
std::size_t LookupNameList::findRegionRow(std::uint32_t row) const {
  auto it = std::find(rows_.begin(), rows_.end(), row);
  return it == rows_.end() ? npos : std::size_t(it - rows_.begin());
}

} // namespace core::catalog
