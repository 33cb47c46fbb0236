#include "core/shell/region_table.h"

#include "tables/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace core::shell {

namespace text = tables::text;

namespace {

// Capitals of every byte, looked up rather than computed: sorting a large catalog's names makes
// millions of these.
const std::array<char, 256> &capitals() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[std::size_t(c)] = text::upper(char(c));
    return t;
  }();
  return table;
}

// Eight bytes of a key from `from` on, blank-filled, as one number that orders as they do.
std::uint64_t wordOf(std::string_view key, std::size_t from) {
  std::uint64_t v = 0;
  if (key.size() >= from + 8) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&v, key.data() + from, 8);
      return __builtin_bswap64(v);
    }
  }
  for (std::size_t i = from; i < from + 8; ++i) v = (v << 8) | static_cast<unsigned char>(i < key.size() ? key[i] : ' ');
  return v;
}

// A position with sixteen bytes of its key.
struct SortEntry {
  std::uint64_t word[2];
  std::uint32_t row;
};

// Sorts by word `w`, keeping the order of equal words: for many entries a byte at a time from the
// lowest, skipping the bytes in which all words agree (the high bytes of names are mostly letters).
void sortOnWord(SortEntry *first, SortEntry *last, int w, std::vector<SortEntry> &buffer) {
  const std::size_t n = std::size_t(last - first);
  if (n <= 256) {
    std::sort(first, last, [w](const SortEntry &a, const SortEntry &b) {
      return a.word[w] < b.word[w] || (a.word[w] == b.word[w] && a.row < b.row);
    });
    return;
  }
  if (buffer.size() < n) buffer.resize(n);
  SortEntry *from = first, *to = buffer.data();
  for (int shift = 0; shift < 64; shift += 8) {
    std::array<std::uint32_t, 256> counts{};
    for (std::size_t i = 0; i < n; ++i) ++counts[(from[i].word[w] >> shift) & 0xFF];
    if (counts[(from[0].word[w] >> shift) & 0xFF] == n) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t &c : counts) sum += std::exchange(c, sum);
    for (std::size_t i = 0; i < n; ++i) to[counts[(from[i].word[w] >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != first) std::copy_n(from, n, first);
}

// The positions 0 .. n-1 in the order of the names' keys, equal keys in position order. The keys are
// compared sixteen bytes at a time, a level at a time: every range of positions that agreed so far
// takes the next sixteen bytes of its keys and is sorted on them. Each sort keeps the order of equal
// words, so positions whose keys agree to the end stay in position order.
template <class NameOf> std::vector<std::uint32_t> sortByName(std::size_t n, const NameOf &nameOf) {
  std::vector<std::uint32_t> rows(n);
  std::iota(rows.begin(), rows.end(), 0u);
  if (n < 2) return rows;
  // The keys in capitals in one block: read again at every level, they are best read densely.
  const auto &caps = capitals();
  std::vector<std::size_t> start(n + 1, 0);
  for (std::uint32_t i = 0; i < n; ++i) start[i + 1] = start[i] + nameOf(i).size();
  std::vector<char> block(start[n]);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::string_view name = nameOf(i);
    char *out = block.data() + start[i];
    for (std::size_t k = 0; k < name.size(); ++k) out[k] = caps[static_cast<unsigned char>(name[k])];
  }
  const auto keyOf = [&](std::uint32_t i) { return std::string_view(block.data() + start[i], start[i + 1] - start[i]); };
  const auto goesOn = [&](const SortEntry *first, const SortEntry *last, std::size_t beyond) {
    return std::any_of(first, last, [&](const SortEntry &e) { return start[e.row + 1] - start[e.row] > beyond; });
  };
  // Runs of entries that agree on word `w`.
  const auto forRuns = [](SortEntry *first, SortEntry *last, int w, const auto &f) {
    for (SortEntry *run = first; run != last;) {
      SortEntry *end = run + 1;
      while (end != last && end->word[w] == run->word[w]) ++end;
      if (end - run > 1) f(run, end);
      run = end;
    }
  };

  struct Range {
    std::uint32_t first, last;
  };
  std::vector<Range> pending{{0, std::uint32_t(n)}}, next;
  std::vector<SortEntry> entries, buffer;
  for (std::size_t depth = 0; !pending.empty(); depth += 16) {
    next.clear();
    for (const Range &r : pending) {
      const std::size_t m = r.last - r.first;
      entries.resize(m);
      for (std::size_t k = 0; k < m; ++k) {
        const std::uint32_t row = rows[r.first + k];
        const std::string_view key = keyOf(row);
        entries[k] = {{wordOf(key, depth), wordOf(key, depth + 8)}, row};
      }
      SortEntry *first = entries.data(), *last = first + m;
      sortOnWord(first, last, 0, buffer);
      forRuns(first, last, 0, [&](SortEntry *a, SortEntry *b) {
        if (!goesOn(a, b, depth + 8)) return;
        sortOnWord(a, b, 1, buffer);
        forRuns(a, b, 1, [&](SortEntry *c, SortEntry *d) {
          if (goesOn(c, d, depth + 16))
            next.push_back({r.first + std::uint32_t(c - first), r.first + std::uint32_t(d - first)});
        });
      });
      for (std::size_t k = 0; k < m; ++k) rows[r.first + k] = entries[k].row;
    }
    std::swap(pending, next);
  }
  return rows;
}

// Orders the rows by `key` of the rows' numbers: a counting sort, stable, for small ranges of keys.
template <class KeyOf>
void countingSort(std::vector<std::uint32_t> &rows, std::int64_t lo, std::int64_t hi, KeyOf keyOf) {
  std::vector<std::uint32_t> starts(std::size_t(hi - lo) + 2, 0);
  for (std::uint32_t r : rows) ++starts[std::size_t(keyOf(r) - lo) + 1];
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  std::vector<std::uint32_t> sorted(rows.size());
  for (std::uint32_t r : rows) sorted[starts[std::size_t(keyOf(r) - lo)]++] = r;
  rows = std::move(sorted);
}

} // namespace

std::vector<std::uint32_t> orderInCapitals(const std::vector<std::string_view> &names) {
  return sortByName(names.size(), [&](std::uint32_t i) { return names[i]; });
}

SortedNames::SortedNames(std::size_t nameWidth, const std::vector<RegionSource> &given, bool inNameOrder)
    : nameWidth_(nameWidth) {
  std::vector<std::uint32_t> order;
  if (inNameOrder) {
    order.resize(given.size());
    std::iota(order.begin(), order.end(), 0u);
  } else {
    order = sortByName(given.size(), [&](std::uint32_t i) { return given[i].name; });
  }

  // Laid out in name order, so that reading the rows in order reads the text in order; the given
  // rows are read in their order and written to their places.
  std::vector<std::uint32_t> rank(given.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) rank[order[k]] = k;
  std::vector<std::size_t> offset(given.size() + 1, 0);
  for (std::size_t k = 0; k < order.size(); ++k) offset[k + 1] = offset[k] + given[order[k]].name.size();
  if (offset.back() > UINT32_MAX) throw std::length_error("the names of a region table pass 4 GB");
  text_.resize(offset.back());
  rows_.resize(given.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    const RegionSource &r = given[i];
    if (r.name.size() > UINT16_MAX) throw std::length_error("a name of a region table is longer than any field");
    const std::size_t at = offset[rank[i]];
    std::copy_n(r.name.data(), r.name.size(), text_.data() + at);
    rows_[rank[i]] = {std::uint32_t(at), std::uint16_t(r.name.size()), r.type, r.serial};
  }
  if (!rows_.empty()) {
    auto [lo, hi] = std::minmax_element(rows_.begin(), rows_.end(), [](const Row &a, const Row &b) { return a.serial < b.serial; });
    minSerial_ = lo->serial, maxSerial_ = hi->serial;
  }
}

RegionTable::RegionTable(std::string tableName, std::shared_ptr<const SortedNames> source, std::vector<std::uint32_t> picked)
    : tableName_(std::move(tableName)), source_(std::move(source)), rows_(std::move(picked)) {}

RegionTable::RegionTable(std::string tableName, std::size_t nameWidth, const std::vector<RegionSource> &rows, Given given)
    : tableName_(std::move(tableName)),
      source_(std::make_shared<const SortedNames>(nameWidth, rows, given == Given::inNameOrder)), rows_(rows.size()) {
  std::iota(rows_.begin(), rows_.end(), 0u);
}

std::string RegionTable::nameField(std::size_t i) const { return text::pad(row(i).name, nameWidth()); }

void RegionTable::addOrder(const std::string &orderName, Key key, bool (*keep)(const RegionName &)) {
  Order o{orderName, key, {}};
  o.rows.reserve(rows_.size());
  for (std::uint32_t i = 0; i < rows_.size(); ++i)
    if (!keep || keep(source_->row(rows_[i]))) o.rows.push_back(i);
  // The rows stand in the order of the name in capitals already, and the other keys are small
  // numbers: a stable counting sort on them keeps that order among equal keys.
  if (key == Key::type) {
    countingSort(o.rows, 0, 255, [&](std::uint32_t r) { return std::int64_t(static_cast<unsigned char>(source_->row(rows_[r]).type)); });
  } else if (key == Key::serial && !o.rows.empty()) {
    const auto serialOf = [&](std::uint32_t r) { return source_->row(rows_[r]).serial; };
    const std::int64_t lo = source_->minSerial(), hi = source_->maxSerial();
    if (hi - lo <= std::int64_t(4 * source_->size()) + 1024)
      countingSort(o.rows, lo, hi, serialOf);
    else
      std::stable_sort(o.rows.begin(), o.rows.end(), [&](std::uint32_t a, std::uint32_t b) { return serialOf(a) < serialOf(b); });
  }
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
  switch (key) {
  case Key::upperName: return text::upper(text::pad(this->row(row).name, nameWidth()));
  case Key::type: return std::string(1, this->row(row).type);
  case Key::serial: return text::key8(this->row(row).serial);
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
  const auto &caps = capitals();
  const std::string_view name = this->row(row).name;
  const std::size_t width = nameWidth();
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (i >= width) return -1; // a key shorter than the prefix sorts before it
    auto k = static_cast<unsigned char>(i < name.size() ? caps[static_cast<unsigned char>(name[i])] : ' ');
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
