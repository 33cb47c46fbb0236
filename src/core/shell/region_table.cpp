#include "core/shell/region_table.h"

#include "tables/text.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace core::shell {

namespace text = tables::text;

namespace {

// Capitals of every byte, looked up rather than computed: sorting a large office's names makes
// millions of these.
const std::array<char, 256> &capitals() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[std::size_t(c)] = text::upper(char(c));
    return t;
  }();
  return table;
}

// Eight bytes of a key from `from` on as one number that orders as they do, so that most comparisons
// of a sort are integer comparisons.
std::uint64_t prefixOf(std::string_view key, std::size_t from) {
  std::uint64_t v = 0;
  for (std::size_t i = from; i < from + 8; ++i) v = (v << 8) | static_cast<unsigned char>(i < key.size() ? key[i] : ' ');
  return v;
}

} // namespace

std::vector<std::uint32_t> orderInCapitals(const std::vector<std::string_view> &names) {
  const auto &caps = capitals();
  std::size_t total = 0;
  for (std::string_view n : names) total += n.size();
  std::vector<char> text(total);
  std::vector<std::string_view> upper(names.size());
  char *out = text.data();
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t k = 0; k < names[i].size(); ++k) out[k] = caps[static_cast<unsigned char>(names[i][k])];
    upper[i] = std::string_view(out, names[i].size());
    out += names[i].size();
  }
  struct Entry {
    std::uint64_t prefix, next;
    std::uint32_t row;
  };
  std::vector<Entry> entries(names.size());
  for (std::uint32_t i = 0; i < names.size(); ++i) entries[i] = {prefixOf(upper[i], 0), prefixOf(upper[i], 8), i};
  // Names are held without their trailing blanks; they compare as the blank-filled keys do, since no
  // name holds a character below the blank.
  std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.next != b.next) return a.next < b.next;
    int c = upper[a.row].compare(upper[b.row]);
    return c < 0 || (c == 0 && a.row < b.row);
  });
  std::vector<std::uint32_t> order(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].row;
  return order;
}

RegionTable::RegionTable(std::string tableName, std::size_t nameWidth, const std::vector<RegionSource> &rows, Given given)
    : tableName_(std::move(tableName)), nameWidth_(nameWidth) {
  std::vector<std::uint32_t> order;
  if (given == Given::unsorted) {
    std::vector<std::string_view> names(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) names[i] = rows[i].name;
    order = orderInCapitals(names);
  } else {
    order.resize(rows.size());
    for (std::uint32_t i = 0; i < rows.size(); ++i) order[i] = i;
  }
  const auto &caps = capitals();
  std::size_t total = 0;
  for (const RegionSource &r : rows) total += r.name.size();
  text_.resize(total);
  rows_.reserve(rows.size());
  upperNames_.reserve(rows.size());
  char *out = text_.data();
  for (std::uint32_t i : order) {
    const std::string_view n = rows[i].name;
    for (std::size_t k = 0; k < n.size(); ++k) out[k] = caps[static_cast<unsigned char>(n[k])];
    rows_.push_back({std::string(n), rows[i].serial, rows[i].type});
    upperNames_.emplace_back(out, n.size());
    out += n.size();
  }
}

std::string RegionTable::nameField(std::size_t i) const { return text::pad(row(i).name, nameWidth_); }

void RegionTable::addOrder(const std::string &orderName, Key key, bool (*keep)(const RegionName &)) {
  Order o{orderName, key, {}};
  o.rows.reserve(rows_.size());
  for (std::uint32_t i = 0; i < rows_.size(); ++i)
    if (!keep || keep(rows_[i])) o.rows.push_back(i);
  // The rows stand in the order of the name in capitals already; the other keys are small.
  if (key == Key::type) {
    std::array<std::vector<std::uint32_t>, 256> byType;
    for (std::uint32_t r : o.rows) byType[static_cast<unsigned char>(rows_[r].type)].push_back(r);
    o.rows.clear();
    for (const auto &rs : byType) o.rows.insert(o.rows.end(), rs.begin(), rs.end());
  } else if (key == Key::serial)
    std::stable_sort(o.rows.begin(), o.rows.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return rows_[a].serial < rows_[b].serial; });
  for (auto &existing : orders_)
    if (existing.name == orderName) {
      existing = std::move(o);
      return;
    }
  orders_.push_back(std::move(o));
}

bool RegionTable::hasOrder(std::string_view orderName) const {
  return std::any_of(orders_.begin(), orders_.end(), [&](const Order &o) { return o.name == orderName; });
}

const RegionTable::Order &RegionTable::find(std::string_view orderName) const {
  for (const auto &o : orders_)
    if (o.name == orderName) return o;
  throw std::out_of_range(tableName_ + " has no order " + std::string(orderName));
}

const std::vector<std::uint32_t> &RegionTable::order(std::string_view orderName) const { return find(orderName).rows; }

std::string RegionTable::keyOf(Key key, std::size_t row) const {
  const RegionName &r = rows_[row];
  switch (key) {
  case Key::upperName: return text::pad(upperNames_[row], nameWidth_);
  case Key::type: return std::string(1, r.type);
  case Key::serial: return text::key8(r.serial);
  }
  return {};
}

std::string RegionTable::key(std::string_view orderName, std::size_t row) const { return keyOf(find(orderName).key, row); }

// <0, 0, >0 as the row's key, cut to the length of `prefix`, sorts before, equal to or after it.
int RegionTable::comparePrefix(Key key, std::size_t row, std::string_view prefix) const {
  if (key != Key::upperName) {
    std::string k = keyOf(key, row);
    return k.compare(0, prefix.size(), prefix);
  }
  const std::string_view u = upperNames_[row];
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (i >= nameWidth_) return -1; // a key shorter than the prefix sorts before it
    auto k = static_cast<unsigned char>(i < u.size() ? u[i] : ' ');
    auto p = static_cast<unsigned char>(prefix[i]);
    if (k != p) return k < p ? -1 : 1;
  }
  return 0;
}

std::size_t RegionTable::seek(std::string_view orderName, std::string_view prefix) const {
  const Order &o = find(orderName);
  auto it = std::lower_bound(o.rows.begin(), o.rows.end(), prefix,
                             [&](std::uint32_t r, std::string_view p) { return comparePrefix(o.key, r, p) < 0; });
  if (it == o.rows.end() || comparePrefix(o.key, *it, prefix) != 0) return o.rows.size();
  return std::size_t(it - o.rows.begin());
}

} // namespace core::shell
