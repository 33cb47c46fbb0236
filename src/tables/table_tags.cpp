#include "tables/table_internal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>

namespace tables {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Tags

void Table::addTag(const TagDef &def) {
  // The tag is finished before it joins tags_, so an error in its parts or in building its keys
  // leaves the existing tags alone. A part without a width takes its field's length, except a
  // Number, which must be given one.
  auto tag = std::make_unique<Tag>();
  tag->def = def;
  for (const KeyPart &p : def.parts) {
    int field = fieldIndex(p.field);
    int width = p.width;
    if (p.kind == KeyPart::Number) {
      if (width <= 0) throw TableError(fileName(path_) + ": tag " + def.name + " needs a width for " + p.field);
    } else if (width <= 0) {
      width = fields_[std::size_t(field)].length;
    }
    tag->pieces.push_back({p.kind, field, width});
    tag->width += width;
  }
  if (tag->width == 0) throw TableError(fileName(path_) + ": tag " + def.name + " has an empty key");
  buildTag(*tag, *this);
  for (auto &t : tags_)
    if (iequals(t->def.name, def.name)) {
      // This frees the old Tag. A cursor that pointed to it must look the name up again, as sync()
      // does, before using tag_.
      t = std::move(tag);
      return;
    }
  tags_.push_back(std::move(tag));
}

bool Table::hasTag(std::string_view name) const {
  return std::any_of(tags_.begin(), tags_.end(), [&](const auto &t) { return iequals(t->def.name, name); });
}

void Table::removeTags() { tags_.clear(); }

void Table::removeTag(std::string_view name) {
  std::erase_if(tags_, [&](const auto &t) { return iequals(t->def.name, name); });
}

void Table::reindex() { rebuildTags(); }

const Table::Tag &Table::tag(std::string_view name) const {
  for (const auto &t : tags_)
    if (iequals(t->def.name, name)) return *t;
  throw TableError(fileName(path_) + " has no tag " + std::string(name));
}

namespace {

// Windows-1252 upper case as a table: keys are upper-cased byte by byte for every record.
const std::array<char, 256> &upperTable() {
  // Filled on the first call and shared by the later ones.
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[std::size_t(c)] = text::upper(char(c));
    return t;
  }();
  return table;
}

// Writes exactly tag.width bytes, for which the caller provides the room. Each piece has a fixed
// width, so whole keys can be compared as plain bytes. Stored keys and those from keyOf() are both
// made here and therefore agree.
void writeKey(const Table::Tag &tag, const RecordView &r, char *out) {
  for (const auto &p : tag.pieces) {
    std::string_view raw = r.raw(p.field);
    const std::size_t width = std::size_t(p.width);
    switch (p.kind) {
    case KeyPart::Text:
    case KeyPart::Upper: {
      // A long field is cut and a short one filled with blanks: "Smith" becomes "Smi" in three
      // bytes and gets three blanks in eight.
      std::size_t n = std::min(raw.size(), width);
      std::memcpy(out, raw.data(), n);
      std::memset(out + n, ' ', width - n);
      if (p.kind == KeyPart::Upper) {
        const auto &upper = upperTable();
        for (std::size_t i = 0; i < width; ++i) out[i] = upper[static_cast<unsigned char>(out[i])];
      }
      break;
    }
    case KeyPart::Number: {
      // Right-aligned digits, or asterisks when they do not fit; an unreadable number sorts with
      // the overflowed ones.
      char digits[24];
      // Starts one past the width, so a value that was never read takes the asterisk branch below.
      std::size_t len = width + 1;
      // Garbage in a text number is told without an exception, which costs more than the key; a
      // catalog's key never hides it (the reader's error names the place), a shared table's stays
      // listable.
      const char type = r.table().fields()[std::size_t(p.field)].type;
      std::optional<std::int64_t> value;
      if (type == 'N' || type == 'F') {
        if (auto d = Decimal::parse(r.raw(p.field))) value = d->wholePart();
        else if (r.table().mode() == OpenMode::ReadOnly) r.integer(p.field); // throws, naming the place
      } else {
        try {
          value = r.integer(p.field);
        } catch (const TableError &) {
          if (r.table().mode() == OpenMode::ReadOnly) throw;
        }
      }
      // The 24 characters hold any 64-bit number with its sign. In a width of 5, 42 becomes three
      // blanks and "42"; in a width of 2, 123 becomes "**".
      if (value) len = std::size_t(std::to_chars(digits, digits + sizeof digits, *value).ptr - digits);
      if (len > width) {
        std::memset(out, '*', width);
      } else {
        std::memset(out, ' ', width - len);
        std::memcpy(out + width - len, digits, len);
      }
      break;
    }
    }
    out += p.width;
  }
}

// Up to eight key bytes as a number that orders as the bytes do.
std::uint64_t keyWord(const char *p, std::size_t n) {
  // The first byte lands highest and missing bytes count as zero: "AB" alone gives
  // 0x4142000000000000. Reading the bytes as unsigned keeps those from 0x80 up above the ASCII
  // ones.
  auto u = reinterpret_cast<const unsigned char *>(p);
  std::uint64_t w = 0;
  if (n >= 8) { // the compiler makes this one byte-swapping load
    for (std::size_t i = 0; i < 8; ++i) w = (w << 8) | u[i];
    return w;
  }
  for (std::size_t i = 0; i < 8; ++i) w = (w << 8) | (i < n ? u[i] : 0u);
  return w;
}

// Orders the visible records by key, then record number. Entries carry sixteen key bytes as two
// numbers, so comparisons stay within the array being sorted; records whose sixteen bytes tie are
// sorted again on the next sixteen, which reaches into the keys once per record and level rather
// than once per comparison.
struct SortEntry {
  std::uint64_t hi, lo;
  std::uint32_t recno;
  bool operator<(const SortEntry &o) const {
    if (hi != o.hi) return hi < o.hi;
    if (lo != o.lo) return lo < o.lo;
    return recno < o.recno;
  }
};

// `pass`, when given, is told each record read: the entries are in record order.
void loadWords(const Table::Tag &t, SortEntry *b, SortEntry *e, std::size_t depth, Table::PassRelease *pass = nullptr) {
  const std::size_t width = std::size_t(t.width);
  const std::size_t n1 = std::min<std::size_t>(width - depth, 8);
  const std::size_t n2 = width - depth > 8 ? std::min<std::size_t>(width - depth - 8, 8) : 0;
  for (SortEntry *x = b; x != e; ++x) {
    if (pass) pass->at(x->recno);
    char buffer[Table::Tag::kMaxJoined];
    const char *k = t.keyAt(x->recno, buffer) + depth;
    x->hi = keyWord(k, n1);
    x->lo = n2 ? keyWord(k + 8, n2) : 0;
  }
}

void sortEntries(const Table::Tag &t, SortEntry *b, SortEntry *e, std::size_t depth) {
  std::sort(b, e);
  // A 40-byte key is sorted at depths 0, 16 and 32, and the last covers its end. Records still
  // tied there have equal keys and keep the record order that the comparison gave them.
  if (depth + 16 >= std::size_t(t.width)) return;
  for (SortEntry *run = b; run != e;) {
    SortEntry *end = run + 1;
    while (end != e && end->hi == run->hi && end->lo == run->lo) ++end;
    if (end - run > 1) {
      // Only this run's words are replaced. The scan is already past them, and the run's place
      // among the others is settled.
      loadWords(t, run, end, depth + 16);
      sortEntries(t, run, end, depth + 16);
    }
    run = end;
  }
}

// Puts record numbers in the tag's order: by key, then record number.
// With `table` given, the record numbers ascend, and the keys read in its records are given back
// as they are read.
void sortByKey(const Table::Tag &t, std::vector<std::uint32_t> &recnos, const Table *table = nullptr) {
  std::vector<SortEntry> entries(recnos.size());
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].recno = recnos[i];
  if (entries.empty()) return;
  if (table) {
    Table::PassRelease pass(*table);
    loadWords(t, entries.data(), entries.data() + entries.size(), 0, &pass);
  } else {
    loadWords(t, entries.data(), entries.data() + entries.size(), 0);
  }
  sortEntries(t, entries.data(), entries.data() + entries.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) recnos[i] = entries[i].recno;
}

void sortOrder(Table::Tag &t) { sortByKey(t, t.order, t.inPlace); }

} // namespace

namespace {

// The bytes of a record that are its key for the tag, where its fields hold the key as they are: a
// text piece's first bytes, a number piece's last ones. False when a piece is wider than its field.
bool keySpans(const Table::Tag &t, const Table &table, std::vector<Table::Tag::Span> &spans) {
  spans.clear();
  for (const auto &p : t.pieces) {
    const Field &f = table.fields()[std::size_t(p.field)];
    if (p.width > f.length) return false;
    const int from = f.offset + (p.kind == KeyPart::Number ? f.length - p.width : 0);
    if (!spans.empty() && spans.back().from + spans.back().length == from) spans.back().length += p.width;
    else spans.push_back({from, p.width});
  }
  return spans.size() == 1 || t.width <= Table::Tag::kMaxJoined;
}

} // namespace

void Table::buildTag(Tag &t, const Table &table) {
  const std::uint32_t count = table.count_;
  const std::size_t width = std::size_t(t.width);
  std::string key(width, ' '), previous(width, ' ');
  // One pass: every key made, the visible records listed, and whether they already stand in key
  // order (a catalog delivered by serial does), which leaves nothing to sort. With `inPlace` the
  // keys are only compared with the records' bytes; false when one differs.
  bool sorted = true;
  const auto fill = [&](bool inPlace) {
    t.inPlace = inPlace ? &table : nullptr;
    t.keys.clear();
    if (!inPlace) t.keys.assign(std::size_t(count) * width, ' ');
    t.order.clear();
    t.order.reserve(table.deletedKnown_ ? count - table.deletedCount_ : count);
    sorted = true;
    char joined[Tag::kMaxJoined];
    PassRelease pass(table);
    for (std::uint32_t r = 1; r <= count; ++r) {
      pass.at(r);
      const char *b = table.recordBytes(r);
      char *k = inPlace ? key.data() : t.keys.data() + std::size_t(r - 1) * width;
      writeKey(t, RecordView(&table, b, r), k);
      if (inPlace && std::memcmp(k, t.keyAt(r, joined), width) != 0) return false;
      if (b[0] == '*') continue;
      if (sorted && !t.order.empty() && std::memcmp(previous.data(), k, width) > 0) sorted = false;
      std::memcpy(previous.data(), k, width);
      t.order.push_back(r);
    }
    return true;
  };
  // Only a read-only table's records stay as they are for as long as the tag lives.
  if (!(table.mode_ == OpenMode::ReadOnly && keySpans(t, table, t.spans) && fill(true))) {
    t.spans.clear();
    fill(false);
  }
  if (!table.deletedKnown_) table.deletedCount_ = count - std::uint32_t(t.order.size()), table.deletedKnown_ = true;
  if (!sorted) sortOrder(t);
  t.fences.clear();
  if (t.inPlace) {
    // Read in record order, a pass the table gives back as it goes.
    std::vector<std::size_t> at;
    for (std::size_t p = 0; p < t.order.size(); p += Tag::kFenceEvery) at.push_back(p);
    std::sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) { return t.order[a] < t.order[b]; });
    t.fences.resize(at.size() * width);
    PassRelease pass(table);
    char joined[Tag::kMaxJoined];
    for (std::size_t p : at) {
      pass.at(t.order[p]);
      std::memcpy(t.fences.data() + p / Tag::kFenceEvery * width, t.keyAt(t.order[p], joined), width);
    }
  }
  ++t.version;
}

// Makes the key from the bytes the given record holds now, which may differ from the key stored
// for its number.
std::string Table::keyOf(std::string_view tagName, const RecordView &record) const {
  const Tag &t = tag(tagName);
  std::string key(std::size_t(t.width), ' ');
  writeKey(t, record, key.data());
  return key;
}

void Table::rebuildTags() {
  for (auto &t : tags_) buildTag(*t, *this);
}

// The key is written before positionOf() is asked, because the search is given only the record
// number and depends on the stored key. The record must not be in the order yet, or it would be
// listed twice.
void Table::tagInsert(std::uint32_t recno, const RecordView &r) {
  for (auto &t : tags_) {
    if (t->keys.size() < std::size_t(recno) * t->width) t->keys.resize(std::size_t(recno) * t->width, ' ');
    writeKey(*t, r, t->keys.data() + std::size_t(recno - 1) * t->width);
    t->order.insert(t->order.begin() + std::ptrdiff_t(t->positionOf(recno)), recno);
    ++t->version;
  }
}

// For a changed key, call this while the old key is still stored and tagInsert() afterwards; with
// the key already overwritten, the search could miss the record's old place. A record that is not
// in the order is passed over.
void Table::tagErase(std::uint32_t recno) {
  for (auto &t : tags_) {
    std::size_t pos = t->positionOf(recno);
    if (pos < t->order.size() && t->order[pos] == recno) t->order.erase(t->order.begin() + std::ptrdiff_t(pos));
    ++t->version;
  }
}

// After a batch of changes: the touched records (sorted, once each) leave every order, get their
// keys anew, and those still visible are sorted among themselves and merged back. One pass over the
// order and a sort of the touched, instead of a shift of the order for every change.
void Table::tagsAfterChanges(const std::vector<std::uint32_t> &touched, const std::string &wasMarks) {
  if (tags_.empty() || touched.empty()) return;
  std::string key;
  std::vector<std::uint32_t> left, added, merged;
  std::vector<bool> isLeft;
  for (auto &t : tags_) {
    const std::size_t width = std::size_t(t->width);
    if (t->keys.size() < std::size_t(count_) * width) t->keys.resize(std::size_t(count_) * width, ' ');
    key.resize(width);
    left.clear();
    added.clear();
    // A record visible before and after whose key did not change keeps its place: a save that
    // changes no key field moves nothing.
    for (std::size_t i = 0; i < touched.size(); ++i) {
      const std::uint32_t r = touched[i];
      const char *bytes = recordBytes(r);
      char *slot = t->keys.data() + std::size_t(r - 1) * width;
      writeKey(*t, RecordView(this, bytes, r), key.data());
      const bool was = wasMarks[i] != '*', now = bytes[0] != '*';
      if (was && now && std::memcmp(slot, key.data(), width) == 0) continue;
      std::memcpy(slot, key.data(), width);
      if (was) left.push_back(r);
      if (now) added.push_back(r);
    }
    if (!left.empty()) {
      isLeft.assign(std::size_t(count_) + 1, false);
      for (std::uint32_t r : left) isLeft[r] = true;
      std::erase_if(t->order, [&](std::uint32_t r) { return r < isLeft.size() && isLeft[r]; });
    }
    if (!added.empty()) {
      const Tag &tag = *t;
      // Records appended in their key's order (lines by number) need no sort.
      if (!std::is_sorted(added.begin(), added.end(), [&](std::uint32_t a, std::uint32_t b) { return tag.less(a, b); }))
        sortByKey(tag, added);
      merged.clear();
      merged.reserve(t->order.size() + added.size());
      std::merge(t->order.begin(), t->order.end(), added.begin(), added.end(), std::back_inserter(merged),
                 [&](std::uint32_t a, std::uint32_t b) { return tag.less(a, b); });
      t->order.swap(merged);
    }
    ++t->version;
  }
}

// ---------------------------------------------------------------------------------------------
// Cursor

Cursor::Cursor(Table &table, std::string_view tag) : table_(table) { setOrder(tag); }

// An empty name means record-number order, with tag_ null. The cursor stands nowhere until a move
// or a seek places it.
void Cursor::setOrder(std::string_view tag) {
  tagName_ = std::string(tag);
  tag_ = tag.empty() ? nullptr : &table_.tag(tag);
  recno_ = 0;
}

void Cursor::setFilter(std::function<bool(const RecordView &)> filter) { filter_ = std::move(filter); }

// Deleted records are refused first, so the filter is never called on one.
bool Cursor::passes(const RecordView &r) const { return !r.deleted() && (!filter_ || filter_(r)); }

// A cursor with a tag throws here once that tag has been removed, since tag() no longer finds its
// name.
void Cursor::sync() {
  table_.refresh();
  // Tags may have been replaced by a refresh; look the tag up again by name.
  if (!tagName_.empty()) tag_ = &table_.tag(tagName_);
}

// Tries pos itself first, then goes on by step. Running out, or starting past the end, leaves no
// current record.
bool Cursor::settle(std::size_t pos, int step) {
  const auto &order = tag_->order;
  while (pos < order.size()) {
    std::uint32_t r = order[pos];
    if (passes(table_.view(r))) {
      pos_ = pos;
      recno_ = r;
      return true;
    }
    // Stops before the step, because pos is unsigned and cannot go below 0.
    if (step < 0 && pos == 0) break;
    pos = std::size_t(std::ptrdiff_t(pos) + step);
  }
  recno_ = 0;
  return false;
}

// The same search by record number. Going down from record 1 gives 0, which ends the loop, and an
// empty table fails at once.
bool Cursor::settleNatural(std::uint32_t recno, int step) {
  while (recno >= 1 && recno <= table_.physicalCount()) {
    if (passes(table_.view(recno))) {
      recno_ = recno;
      return true;
    }
    recno = std::uint32_t(std::int64_t(recno) + step);
  }
  recno_ = 0;
  return false;
}

bool Cursor::first() {
  sync();
  // The flag is off during the call because last() tests it as well; left on, the two would call
  // each other without end.
  if (descending_) {
    descending_ = false;
    bool ok = last();
    descending_ = true;
    return ok;
  }
  if (!tag_) return settleNatural(1, 1);
  return settle(0, 1);
}

bool Cursor::last() {
  sync();
  if (descending_) {
    descending_ = false;
    bool ok = first();
    descending_ = true;
    return ok;
  }
  if (!tag_) return settleNatural(table_.physicalCount(), -1);
  if (tag_->order.empty()) return recno_ = 0, false;
  return settle(tag_->order.size() - 1, -1);
}

bool Cursor::next() {
  if (recno_ == 0) return false;
  int step = descending_ ? -1 : 1;
  std::uint32_t current = recno_;
  sync();
  if (!tag_) return settleNatural(std::uint32_t(std::int64_t(current) + step), step);
  // Find where the current record stands now; it may have moved or gone since the last step.
  std::size_t pos = tag_->positionOf(current);
  bool present = pos < tag_->order.size() && tag_->order[pos] == current;
  // If the current record has left the order, pos already names its successor. In the order 5, 2,
  // 9 with 2 current, the search starts at place 2; with 2 gone, 9 has moved up to place 1 and the
  // search starts there. Going back, the place before pos is right in both cases.
  if (step > 0) return settle(present ? pos + 1 : pos, 1);
  if (pos == 0) return recno_ = 0, false;
  return settle(pos - 1, -1);
}

// Runs next() with the direction turned round, so it also fails without a current record and loses
// the place when it steps off the end.
bool Cursor::prev() {
  descending_ = !descending_;
  bool ok = next();
  descending_ = !descending_;
  return ok;
}

bool Cursor::seek(std::string_view prefix) {
  sync();
  if (!tag_) throw TableError(table_.name() + ": a seek needs an order");
  const auto &order = tag_->order;
  std::size_t pos = tag_->lowerBound(prefix);
  auto matches = [&](std::uint32_t r) {
    std::size_t n = std::min<std::size_t>(prefix.size(), std::size_t(tag_->width));
    char k[Table::Tag::kMaxJoined];
    return prefix.size() <= std::size_t(tag_->width) && std::memcmp(tag_->keyAt(r, k), prefix.data(), n) == 0;
  };
  if (!descending_) {
    if (settle(pos, 1) && matches(recno_)) return true;
    recno_ = 0;
    return false;
  }
  // Descending: the last key that begins with the prefix.
  std::size_t end = pos;
  while (end < order.size() && matches(order[end])) ++end;
  if (end == pos) return recno_ = 0, false;
  if (settle(end - 1, -1) && matches(recno_)) return true;
  recno_ = 0;
  return false;
}

// The key found need not begin with the text, and the search goes upward even when the cursor is
// descending.
bool Cursor::seekAtLeast(std::string_view text) {
  sync();
  if (!tag_) throw TableError(table_.name() + ": a seek needs an order");
  return settle(tag_->lowerBound(text), 1);
}

// A number out of range, or a record that is deleted or filtered out, is refused, and the earlier
// place is lost with it.
bool Cursor::go(std::uint32_t recno) {
  sync();
  if (recno < 1 || recno > table_.physicalCount() || !passes(table_.view(recno))) return recno_ = 0, false;
  recno_ = recno;
  if (tag_) pos_ = tag_->positionOf(recno);
  return true;
}

RecordView Cursor::view() const {
  if (recno_ == 0) throw TableError(table_.name() + ": no current record");
  return table_.view(recno_);
}

// The Record has a buffer of its own, so its setters do not touch the table's bytes.
Record Cursor::record() const {
  if (recno_ == 0) throw TableError(table_.name() + ": no current record");
  return table_.read(recno_);
}

std::string Cursor::key() const {
  if (recno_ == 0 || !tag_) return {};
  char k[Table::Tag::kMaxJoined];
  return std::string(tag_->keyAt(recno_, k), std::size_t(tag_->width));
}

} // namespace tables
