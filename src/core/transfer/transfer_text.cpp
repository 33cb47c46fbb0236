#include "core/transfer/transfer_text.h"

#include "tables/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

namespace core::transfer {

namespace text = tables::text;

namespace {

constexpr char kPound = '\xA3';

// What a text's byte is written as. No double quote may reach the file: in the substituted columns
// it becomes the pound sign, as the readers expect; elsewhere it would split the record, so it is
// replaced there as well. A line break would end the record and a zero byte makes no text file, so
// they go as blanks (the description's line breaks are made blanks before, keeping its length).
char writtenByte(char ch) {
  if (ch == '"') return kPound;
  if (ch == '\r' || ch == '\n' || ch == '\0') return ' ';
  return ch;
}

void appendQuoted(std::string &line, std::string_view value) {
  line += '"';
  for (char ch : text::trimRight(value)) line += writtenByte(ch);
  line += '"';
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool validDate(std::string_view s) {
  if (s.size() != 8 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  auto digits = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t k = at; k < at + n; ++k) v = v * 10 + (s[k] - '0');
    return v;
  };
  int y = digits(0, 4), m = digits(4, 2), d = digits(6, 2);
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  return d <= days[m - 1] + (m == 2 && leapYear(y) ? 1 : 0);
}

std::string describe(std::string_view value) {
  // Cut to 40 bytes, so that a damaged file with a very long field does not fill the alert.
  std::string shown(value.substr(0, 40));
  return "\"" + shown + (value.size() > 40 ? "..." : "") + "\"";
}

[[noreturn]] void fail(std::size_t line, std::size_t column, const Column *c, const std::string &what) {
  std::string where = "Line " + std::to_string(line);
  if (column > 0) where += ", column " + std::to_string(column) + (c ? " (" + c->name + ")" : std::string());
  throw FormatError(line, column, where + ": " + what);
}

// A byte a value cannot carry: the zero byte, and the carriage return, which the writer writes as a
// blank, as it does a line feed. Every other one is read as it stands, the tab, the other controls
// and the positions Windows-1252 leaves unassigned among them: a table may hold them, and what the
// program writes it must read back.
bool undefinedByte(unsigned char b) { return b == 0 || b == '\r'; }

// The same as a table, for the loop over every byte of every text read.
const std::array<bool, 256> kUndefined = [] {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b) t[std::size_t(b)] = undefinedByte(static_cast<unsigned char>(b));
  return t;
}();

} // namespace

Record::Record(const Layout &layout)
    : layout_(&layout), head_(std::make_shared<std::string>(layout.headBytes() + 8 * layout.headNumbers(), ' ')),
      plant_(std::make_shared<std::string>(layout.plantBytes(), ' ')),
      own_(layout.ownBytes() + 8 * layout.ownNumbers(), ' ') {
  // Every number starts as 0 with its column's decimals.
  std::memset(head_->data() + layout.headBytes(), 0, 8 * layout.headNumbers());
  std::memset(own_.data() + layout.ownBytes(), 0, 8 * layout.ownNumbers());
}

std::string_view Record::textAt(std::size_t i) const {
  const Column &c = (*layout_)[i];
  return std::string_view(c.head ? *head_ : c.plant ? *plant_ : own_).substr(c.slot, c.writeWidth);
}

void Record::setTextAt(std::size_t i, std::string_view value) {
  const Column &c = (*layout_)[i];
  value = value.substr(0, c.writeWidth);
  if (c.head || c.plant) {
    std::shared_ptr<std::string> &shared = c.head ? head_ : plant_;
    if (shared.use_count() > 1) {
      const std::string_view now = textAt(i);
      if (now.substr(0, value.size()) == value && now.find_first_not_of(' ', value.size()) == now.npos) return;
      shared = std::make_shared<std::string>(*shared);
    }
  }
  char *at = (c.head ? head_->data() : c.plant ? plant_->data() : own_.data()) + c.slot;
  std::memcpy(at, value.data(), value.size());
  std::memset(at + value.size(), ' ', c.writeWidth - value.size());
}

const char *Record::numberPlace(const Column &c) const {
  return (c.head ? head_->data() + layout_->headBytes() : own_.data() + layout_->ownBytes()) + 8 * c.slot;
}

Decimal Record::numberAt(std::size_t i) const {
  const Column &c = (*layout_)[i];
  std::int64_t m;
  std::memcpy(&m, numberPlace(c), 8);
  return Decimal::fromParts(m, c.decimals);
}

void Record::setNumberAt(std::size_t i, const Decimal &value) {
  const Column &c = (*layout_)[i];
  const std::int64_t m = value.rescale(c.decimals).mantissa();
  if (c.head && head_.use_count() > 1) {
    std::int64_t now;
    std::memcpy(&now, numberPlace(c), 8);
    if (now == m) return;
    head_ = std::make_shared<std::string>(*head_);
  }
  std::memcpy(const_cast<char *>(numberPlace(c)), &m, 8);
}

void Record::setLogicalAt(std::size_t i, bool value) {
  // The one is 64 bits wide because slots may run up to 63, beyond the reach of a plain int.
  const std::uint64_t bit = std::uint64_t{1} << (*layout_)[i].slot;
  logicals_ = value ? (logicals_ | bit) : (logicals_ & ~bit);
}

void Record::shareHead(const Record &other) {
  if (layout_ == other.layout_ && head_ != other.head_ && *head_ == *other.head_) head_ = other.head_;
}

void Record::sharePlant(const Record &other) {
  if (layout_ == other.layout_ && plant_ != other.plant_ && *plant_ == *other.plant_) plant_ = other.plant_;
}

std::string writeLine(const Record &record) {
  const Layout &layout = record.layout();
  std::string line;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (i) line += ',';
    const Column &c = layout[i];
    switch (c.type) {
    case ColumnType::character: appendQuoted(line, record.textAt(i)); break;
    case ColumnType::numeric: line += record.numberAt(i).toString(c.decimals); break;
    // A blank date leaves nothing between its commas, which readRecord takes back as blank.
    case ColumnType::date: line += text::trim(record.textAt(i)); break;
    case ColumnType::logical: line += record.logicalAt(i) ? 'T' : 'F'; break;
    }
  }
  line += "\r\n";
  return line;
}

std::string flattenDescription(std::string_view description) {
  std::string out;
  out.reserve(description.size() * 2);
  for (char ch : description) {
    if (ch == '\r' || ch == '\n') out += "  ";
    else out += ch;
  }
  // `out` is never shorter than the input, so this only cuts: "ab", CR, LF, "cd" grows from 6
  // characters to 8 and comes back as "ab" and four blanks, its end lost.
  out.resize(description.size());
  return out;
}

bool splitLine(std::string_view line, std::size_t lineNo, std::vector<std::string_view> &fields) {
  fields.clear();
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kMaxLineBytes)
    fail(lineNo, 0, nullptr, "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes; this is not a transfer file.");
  if (std::memchr(line.data(), '\0', line.size())) fail(lineNo, 0, nullptr, "a zero byte; this is not a text file.");
  if (text::trim(line).empty()) return false;
  // One pass over the bytes: fields are short, so a loop beats a search call for each of them.
  const char *p = line.data(), *const end = p + line.size();
  for (;;) {
    const std::size_t column = fields.size() + 1;
    if (p < end && *p == '"') {
      const char *q = static_cast<const char *>(std::memchr(p + 1, '"', std::size_t(end - p - 1)));
      if (!q) fail(lineNo, column, nullptr, "a quote is left open.");
      fields.emplace_back(p + 1, std::size_t(q - p - 1));
      p = q + 1;
      if (p < end && *p != ',') fail(lineNo, column, nullptr, "text follows a closing quote.");
    } else {
      const char *q = p;
      while (q < end && *q != ',') {
        if (*q == '"') fail(lineNo, column, nullptr, "a double quote inside an unquoted value.");
        ++q;
      }
      fields.emplace_back(p, std::size_t(q - p));
      p = q;
    }
    if (p >= end) break;
    ++p; // the comma
  }
  return true;
}

std::vector<Line> splitLines(std::string_view bytes) {
  std::vector<Line> lines;
  std::vector<std::string_view> fields;
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    ++lineNo;
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 1;
    if (splitLine(line, lineNo, fields)) lines.push_back({lineNo, fields});
  }
  return lines;
}

namespace {

// The values of a line item that no line screen would let through and no rule of the conversion
// puts right: refused with the file, naming line, column and value, before anything is stored.
// The columns the check reads, found once for each of the two layouts.
struct CheckedColumns {
  std::size_t pkg, qty, price, catprice = 0, price_a = 0, amt_unins = 0, mos_market = 0, pct_damage = 0,
                                mos_recovr = 0, uninsured = 0;
  bool claim;
  explicit CheckedColumns(const Layout &l)
      : pkg(l.indexOf("pkg")), qty(l.indexOf("qty")), price(l.indexOf("price")), claim(l.size() == claimLayout().size()) {
    if (!claim) {
      catprice = l.indexOf("catprice");
      return;
    }
    price_a = l.indexOf("price_a"), amt_unins = l.indexOf("amt_unins"), mos_market = l.indexOf("mos_market");
    pct_damage = l.indexOf("pct_damage"), mos_recovr = l.indexOf("mos_recovr"), uninsured = l.indexOf("uninsured");
  }
};

const CheckedColumns &checkedColumns(const Layout &layout) {
  static const CheckedColumns claim(claimLayout()), list(plantListLayout());
  if (&layout == &claimLayout()) return claim;
  if (&layout == &plantListLayout()) return list;
  thread_local std::optional<CheckedColumns> other;
  other.emplace(layout);
  return *other;
}

// The values of a line item that no line screen would let through and no rule of the conversion
// puts right: refused with the file, naming line, column and value, before anything is stored.
void checkLineValues(const StagingRow &record, const std::vector<std::string_view> &fields, std::size_t lineNo) {
  const Layout &layout = record.layout();
  const CheckedColumns &at = checkedColumns(layout);
  if (text::trim(record.textAt(at.pkg)).empty()) return; // a plant name record carries no line values
  auto refuse = [&](std::size_t i, const std::string &why) {
    fail(lineNo, i + 1, &layout[i], describe(i < fields.size() ? fields[i] : std::string_view()) + why);
  };
  const Decimal zero(0);
  for (std::size_t i : {at.qty, at.price})
    if (record.numberAt(i) < zero) refuse(i, " is below 0.");
  if (!at.claim) {
    if (record.numberAt(at.catprice) < zero) refuse(at.catprice, " is below 0.");
    return;
  }
  for (std::size_t i : {at.price_a, at.amt_unins, at.mos_market, at.pct_damage})
    if (record.numberAt(i) < zero) refuse(i, " is below 0.");
  if (record.numberAt(at.pct_damage) > Decimal(100)) refuse(at.pct_damage, " is above 100.");
  const std::string_view monthsRead = text::trim(record.textAt(at.mos_recovr));
  if (!(monthsRead.empty() || (monthsRead.size() == 1 && std::strchr("UuSsDd", monthsRead[0])))) {
    const std::string months = text::upper(monthsRead);
    const auto n = Decimal::parse(months);
    if (!n || !(*n > zero) || !(*n < Decimal(1000)))
      refuse(at.mos_recovr, " is neither U, S, D nor a number of months from 0.01 to 999.99.");
  }
  const Decimal price = record.numberAt(at.price), price_a = record.numberAt(at.price_a);
  if (price_a > price) refuse(at.price_a, " is above the price before the loss (" + price.toString(2) + ").");
  // An uninsured loss is part of the loss per plant. The amount of a line without one is not read as
  // a loss, so files that carry one there still come in.
  if (record.logicalAt(at.uninsured)) {
    const Decimal loss = price - price_a;
    if (record.numberAt(at.amt_unins) > loss)
      refuse(at.amt_unins, " is above the loss per plant (price less price after loss: " + loss.toString(2) + ").");
  }
}

// A character Windows-1252 holds above 0x7F: what an editor's conversion of such a file yields.
bool windows1252Character(std::uint32_t c) {
  if (c >= 0xA0 && c <= 0xFF) return true;
  static constexpr std::uint32_t upper[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                            0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                            0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  return std::find(std::begin(upper), std::end(upper), c) != std::end(upper);
}

// Whether every byte above 0x7F of a text, as a record holds it (blank-filled to `width`), stands in
// a well-formed UTF-8 sequence; `pound` is set when one of them is the pound sign's ("\xC2\xA3", or
// "\xC2" before the double quote a substituted column gave back for the pound sign), or any other
// character Windows-1252 holds: most claims carry no pound sign, and their accented letters tell the
// file as well.
bool wellFormedUtf8(std::string_view text, std::size_t width, bool substituted, bool &pound) {
  auto at = [&](std::size_t i) { return i < text.size() ? text[i] : i < width ? ' ' : '\0'; };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b == 0xC2 && (at(i + 1) == '\xA3' || (substituted && at(i + 1) == '"'))) {
      pound = true;
      i += 2;
      continue;
    }
    const std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0) return false;
    if (i + n > width) return true; // a value cut to its column may end inside a sequence
    std::uint32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto next = static_cast<unsigned char>(at(i + k));
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if (windows1252Character(c)) pound = true;
    i += n;
  }
  return true;
}

constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// A number as most files write it ("39.33", "  -3", "100", ".5"), read straight to the column's
// decimals; false for anything else (a wider or odder number, or none), which Decimal then reads.
bool quickNumber(std::string_view raw, int decimals, std::int64_t &out) {
  const char *b = raw.data(), *e = b + raw.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  if (b == e) return out = 0, true;
  const bool negative = *b == '-';
  if (*b == '-' || *b == '+') ++b;
  std::int64_t m = 0;
  int digits = 0, fraction = -1;
  for (; b < e; ++b) {
    const unsigned d = unsigned(static_cast<unsigned char>(*b)) - '0';
    if (d < 10) {
      m = m * 10 + d, ++digits;
      if (fraction >= 0) ++fraction;
      if (digits > 15) return false;
    } else if (*b == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (digits == 0 || fraction > decimals || decimals > 3) return false;
  m *= kPow10[decimals - std::max(fraction, 0)];
  out = negative ? -m : m;
  return true;
}

// A number column's width counts its sign and its point, as a table's number field does.
bool fitsWidth(std::int64_t mantissa, int decimals, std::size_t width) {
  std::uint64_t m = mantissa < 0 ? 0 - static_cast<std::uint64_t>(mantissa) : static_cast<std::uint64_t>(mantissa);
  std::size_t digits = 1;
  while (m >= 10) m /= 10, ++digits;
  const std::size_t dec = static_cast<std::size_t>(decimals);
  return std::max(digits, dec + 1) + (dec > 0 ? 1 : 0) + (mantissa < 0 ? 1 : 0) <= width;
}

// Where a row keeps its parts: its numbers, its logicals, then where each text ends.
struct RowShape {
  std::size_t logicals, ends, texts;
  explicit RowShape(const Layout &l)
      : logicals(8 * l.numberSlots()), ends(logicals + 8), texts(ends + 2 * l.textColumns()) {}
};

std::uint16_t endAt(const char *row, std::size_t ends, std::size_t k) {
  std::uint16_t v;
  std::memcpy(&v, row + ends + 2 * k, 2);
  return v;
}

constexpr std::size_t kBlockBytes = 1 << 20;

// What a text's bytes hold that the reader must know of: one above 0x7F, or one a value cannot
// carry (a zero byte or a carriage return, as `undefinedByte` says), looked at eight at a time.
struct ByteLook {
  bool high, undefined;
};
[[gnu::always_inline]] inline ByteLook lookAtBytes(const char *p, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull, kCr = kOnes * '\r';
  std::uint64_t high = 0, zero = 0;
  auto word = [&](std::uint64_t v) {
    high |= v;
    zero |= ((v - kOnes) & ~v) | (((v ^ kCr) - kOnes) & ~(v ^ kCr)); // a zero byte, or a CR made zero
  };
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t v;
    std::memcpy(&v, p + k, 8);
    word(v);
  }
  if (k < n) {
    std::uint64_t v = kOnes * ' ';
    std::memcpy(&v, p + k, n - k);
    word(v);
  }
  return {(high & kHighs) != 0, (zero & kHighs) != 0};
}

// Where in `line` the bytes are that a text must be looked at for: above 0x7F, zero or a CR.
void markBytes(std::string_view line, std::vector<std::uintptr_t> &marks) {
  marks.clear();
  const char *p = line.data();
  const std::size_t n = line.size();
  auto examine = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      const auto b = static_cast<unsigned char>(p[k]);
      if (b >= 0x80 || kUndefined[b]) marks.push_back(reinterpret_cast<std::uintptr_t>(p + k));
    }
  };
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const ByteLook look = lookAtBytes(p + k, 8);
    if (look.high || look.undefined) examine(k, k + 8);
  }
  examine(k, n);
}

} // namespace

std::string_view StagingRow::textAt(std::size_t i) const {
  const RowShape shape(*layout_);
  const std::size_t k = (*layout_)[i].ordinal;
  const std::size_t from = k ? endAt(at_, shape.ends, k - 1) : 0;
  return {at_ + shape.texts + from, endAt(at_, shape.ends, k) - from};
}

std::string StagingRow::padded(std::string_view column) const {
  const std::size_t i = layout_->indexOf(column);
  return text::pad(textAt(i), (*layout_)[i].writeWidth);
}

Decimal StagingRow::numberAt(std::size_t i) const {
  std::int64_t m;
  std::memcpy(&m, at_ + 8 * (*layout_)[i].ordinal, 8);
  return Decimal::fromParts(m, (*layout_)[i].decimals);
}

bool StagingRow::logicalAt(std::size_t i) const {
  std::uint64_t bits;
  std::memcpy(&bits, at_ + RowShape(*layout_).logicals, 8);
  return (bits >> (*layout_)[i].ordinal) & 1u;
}

Record StagingRow::record() const {
  Record r(*layout_);
  for (std::size_t i = 0; i < layout_->size(); ++i) {
    switch ((*layout_)[i].type) {
    case ColumnType::character:
    case ColumnType::date: r.setTextAt(i, textAt(i)); break;
    case ColumnType::numeric: r.setNumberAt(i, numberAt(i)); break;
    case ColumnType::logical: r.setLogicalAt(i, logicalAt(i)); break;
    }
  }
  return r;
}

void Staging::clear() {
  std::vector<const char *>().swap(rows_);
  std::vector<std::unique_ptr<char[]>>().swap(blocks_);
  std::vector<std::size_t>().swap(blockFirst_);
  used_ = released_ = 0;
  utf8Ok_ = true, utf8Hint_ = false;
}

// Room at the end of the last block for a row of up to `bytes`; the row takes it once it is added.
char *Staging::room(std::size_t bytes) {
  if (blocks_.empty() || used_ + bytes > kBlockBytes) {
    blocks_.emplace_back(new char[std::max(kBlockBytes, bytes)]);
    blockFirst_.push_back(rows_.size());
    used_ = 0;
  }
  return blocks_.back().get() + used_;
}

void Staging::release(std::size_t row) {
  while (released_ + 1 < blocks_.size() && blockFirst_[released_ + 1] <= row) blocks_[released_++].reset();
}

void Staging::look(std::string_view text, const Column &c) {
  if (utf8Ok_ && !wellFormedUtf8(text, c.writeWidth, c.substituted, utf8Hint_)) utf8Ok_ = false;
}

void Staging::readLine(const std::vector<std::string_view> &fields, std::size_t lineNo, std::string_view line) {
  const Layout &layout = *layout_;
  const RowShape shape(layout);
  char *const row = room(shape.texts + layout.textBytes());
  std::memset(row, 0, shape.texts);
  std::uint64_t logicals = 0;
  std::size_t textEnd = 0;
  // Each text goes straight to its place, its end noted; one with a byte above 0x7F is looked at
  // for the UTF-8 verdict as it stands there.
  auto endText = [&](const Column &c, std::size_t length, bool high) {
    if (high) look(std::string_view(row + shape.texts + textEnd, length), c);
    textEnd += length;
    const auto end = static_cast<std::uint16_t>(textEnd);
    std::memcpy(row + shape.ends + 2 * c.ordinal, &end, 2);
  };
  // The whole line looked at once: a text without a marked byte is only copied.
  const bool whole = !line.empty();
  if (whole) markBytes(line, marks_);
  std::size_t mark = 0;
  auto unmarked = [&](std::string_view raw) {
    const auto from = reinterpret_cast<std::uintptr_t>(raw.data());
    while (mark < marks_.size() && marks_[mark] < from) ++mark;
    return mark == marks_.size() || marks_[mark] >= from + raw.size();
  };
  const std::size_t n = std::min(fields.size(), layout.size());
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const Column &c = layout[i];
    if (i >= n) { // a missing field: blank, zero or false
      if (c.type == ColumnType::character || c.type == ColumnType::date) endText(c, 0, false);
      continue;
    }
    const std::string_view raw = fields[i];
    switch (c.type) {
    case ColumnType::character: {
      // Cut to the column as read; every byte read is checked all the same.
      const std::size_t keep = std::min(raw.size(), c.width);
      char *const at = row + shape.texts + textEnd;
      std::memcpy(at, raw.data(), keep);
      if (whole && unmarked(raw)) {
        endText(c, text::trimRight(std::string_view(at, keep)).size(), false);
        break;
      }
      const ByteLook kept = lookAtBytes(raw.data(), keep);
      if (kept.undefined || (keep < raw.size() && lookAtBytes(raw.data() + keep, raw.size() - keep).undefined))
        for (unsigned char b : raw)
          if (kUndefined[b]) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", b);
            fail(lineNo, i + 1, &c, std::string("byte ") + hex + " is not a character.");
          }
      if (c.substituted && kept.high) std::replace(at, at + keep, kPound, '"');
      endText(c, text::trimRight(std::string_view(at, keep)).size(), kept.high);
      break;
    }
    case ColumnType::numeric: {
      std::int64_t m;
      if (!quickNumber(raw, c.decimals, m)) {
        auto d = Decimal::parse(raw);
        if (!d) fail(lineNo, i + 1, &c, describe(raw) + " is not a number.");
        try {
          m = d->round(c.decimals).rescale(c.decimals).mantissa();
        } catch (const std::overflow_error &) {
          fail(lineNo, i + 1, &c, describe(raw) + " is too large for the column.");
        }
      }
      if (!fitsWidth(m, c.decimals, c.width)) fail(lineNo, i + 1, &c, describe(raw) + " is too large for the column.");
      if (c.storeWidth && !fitsWidth(m, c.decimals, c.storeWidth))
        fail(lineNo, i + 1, &c,
             describe(raw) + " is too large: a line item holds " + std::to_string(c.storeWidth) + " digits of it.");
      std::memcpy(row + 8 * c.ordinal, &m, 8);
      break;
    }
    case ColumnType::date: {
      std::string_view t = text::trim(raw);
      if (!t.empty() && !validDate(t)) fail(lineNo, i + 1, &c, describe(raw) + " is not a date (YYYYMMDD).");
      std::memcpy(row + shape.texts + textEnd, t.data(), t.size());
      endText(c, t.size(), false);
      break;
    }
    case ColumnType::logical: {
      std::string_view t = text::trim(raw);
      if (t.empty() || t == "F" || t == "f" || t == "N" || t == "n" || t == "?") {
      } else if (t == "T" || t == "t" || t == "Y" || t == "y") {
        logicals |= std::uint64_t{1} << c.ordinal;
      } else {
        fail(lineNo, i + 1, &c, describe(raw) + " is not T or F.");
      }
      break;
    }
    }
  }
  std::memcpy(row + shape.logicals, &logicals, 8);
  const StagingRow made(layout, row);
  checkLineValues(made, fields, lineNo);
  rows_.push_back(row);
  used_ += (shape.texts + textEnd + 7) & ~std::size_t(7);
}

void Staging::add(const Record &record) {
  const Layout &layout = *layout_;
  const RowShape shape(layout);
  char *const row = room(shape.texts + layout.textBytes());
  std::uint64_t logicals = 0;
  std::size_t textEnd = 0;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const Column &c = layout[i];
    switch (c.type) {
    case ColumnType::character:
    case ColumnType::date: {
      const std::string_view t = text::trimRight(record.textAt(i));
      std::memcpy(row + shape.texts + textEnd, t.data(), t.size());
      textEnd += t.size();
      const auto end = static_cast<std::uint16_t>(textEnd);
      std::memcpy(row + shape.ends + 2 * c.ordinal, &end, 2);
      if (c.type == ColumnType::character) look(t, c);
      break;
    }
    case ColumnType::numeric: {
      const std::int64_t m = record.numberAt(i).mantissa();
      std::memcpy(row + 8 * c.ordinal, &m, 8);
      break;
    }
    case ColumnType::logical:
      if (record.logicalAt(i)) logicals |= std::uint64_t{1} << c.ordinal;
      break;
    }
  }
  std::memcpy(row + shape.logicals, &logicals, 8);
  rows_.push_back(row);
  used_ += (shape.texts + textEnd + 7) & ~std::size_t(7);
}

} // namespace core::transfer
