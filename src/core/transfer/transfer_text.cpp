#include "core/transfer/transfer_text.h"

#include "tables/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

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

// A number column's width counts its sign and its point, as a table's number field does.
bool fits(const Decimal &d, const Column &c) {
  // `d` carries exactly the column's decimals: its mantissa's digits are the number's digits.
  std::uint64_t m = d.isNegative() ? 0 - static_cast<std::uint64_t>(d.mantissa()) : static_cast<std::uint64_t>(d.mantissa());
  std::size_t digits = 1;
  while (m >= 10) m /= 10, ++digits;
  const std::size_t dec = static_cast<std::size_t>(c.decimals);
  std::size_t chars = std::max(digits, dec + 1) + (dec > 0 ? 1 : 0) + (d.isNegative() ? 1 : 0);
  return chars <= c.width;
}

std::string describe(std::string_view value) {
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

// A number wider than the client tables hold it, for a column that says how wide that is.
bool storable(const Decimal &d, const Column &c) {
  if (c.storeWidth == 0) return true;
  Column stored = c;
  stored.width = c.storeWidth;
  return fits(d, stored);
}
// The same as a table, for the loop over every byte of every text read.
const std::array<bool, 256> kUndefined = [] {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b) t[std::size_t(b)] = undefinedByte(static_cast<unsigned char>(b));
  return t;
}();

} // namespace

Record::Record(const Layout &layout)
    : layout_(&layout), texts_(layout.textBytes(), ' '), numbers_(layout.numberSlots()) {
  for (const Column &c : layout.columns())
    if (c.type == ColumnType::numeric) numbers_[c.slot] = Decimal::fromParts(0, c.decimals);
}

std::string_view Record::textAt(std::size_t i) const {
  const Column &c = (*layout_)[i];
  return std::string_view(texts_).substr(c.slot, c.writeWidth);
}

void Record::setTextAt(std::size_t i, std::string_view value) {
  const Column &c = (*layout_)[i];
  value = value.substr(0, c.writeWidth);
  char *at = texts_.data() + c.slot;
  std::memcpy(at, value.data(), value.size());
  std::memset(at + value.size(), ' ', c.writeWidth - value.size());
}

void Record::setNumberAt(std::size_t i, const Decimal &value) {
  const Column &c = (*layout_)[i];
  numbers_[c.slot] = value.rescale(c.decimals);
}

void Record::setLogicalAt(std::size_t i, bool value) {
  const std::uint64_t bit = std::uint64_t{1} << (*layout_)[i].slot;
  logicals_ = value ? (logicals_ | bit) : (logicals_ & ~bit);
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
      const char *q = p + 1;
      while (q < end && *q != '"') ++q;
      if (q == end) fail(lineNo, column, nullptr, "a quote is left open.");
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

// The values of a line item that no line screen would let through and no rule of the conversion
// puts right: refused with the file, naming line, column and value, before anything is stored.
void checkLineValues(const Record &record, const std::vector<std::string_view> &fields, std::size_t lineNo) {
  const Layout &layout = record.layout();
  if (text::trim(record.text("pkg")).empty()) return; // a plant name record carries no line values
  auto refuse = [&](std::string_view column, const std::string &why) {
    const std::size_t i = layout.indexOf(column);
    fail(lineNo, i + 1, &layout[i], describe(i < fields.size() ? fields[i] : std::string_view()) + why);
  };
  const Decimal zero(0);
  for (const char *column : {"qty", "price"})
    if (record.number(column) < zero) refuse(column, " is below 0.");
  const bool claim = layout.size() == claimLayout().size();
  if (!claim) {
    if (record.number("catprice") < zero) refuse("catprice", " is below 0.");
    return;
  }
  for (const char *column : {"price_a", "amt_unins", "mos_market", "pct_damage"})
    if (record.number(column) < zero) refuse(column, " is below 0.");
  if (record.number("pct_damage") > Decimal(100)) refuse("pct_damage", " is above 100.");
  const std::string months = text::upper(text::trim(record.text("mos_recovr")));
  if (!months.empty() && months != "U" && months != "S" && months != "D") {
    const auto n = Decimal::parse(months);
    if (!n || !(*n > zero) || !(*n < Decimal(1000)))
      refuse("mos_recovr", " is neither U, S, D nor a number of months from 0.01 to 999.99.");
  }
  if (record.number("price_a") > record.number("price"))
    refuse("price_a", " is above the price before the loss (" + record.number("price").toString(2) + ").");
  // An uninsured loss is part of the loss per plant. The amount of a line without one is not read as
  // a loss, so files that carry one there still come in.
  const Decimal loss = record.number("price") - record.number("price_a");
  if (record.logical("uninsured") && record.number("amt_unins") > loss)
    refuse("amt_unins", " is above the loss per plant (price less price after loss: " + loss.toString(2) + ").");
}

Record readRecord(const Layout &layout, const std::vector<std::string_view> &fields, std::size_t lineNo) {
  Record record(layout);
  const std::size_t n = std::min(fields.size(), layout.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Column &c = layout[i];
    const std::string_view raw = fields[i];
    switch (c.type) {
    case ColumnType::character: {
      for (unsigned char b : raw)
        if (kUndefined[b]) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "0x%02X", b);
          fail(lineNo, i + 1, &c, std::string("byte ") + hex + " is not a character.");
        }
      const std::string_view kept = raw.substr(0, c.width); // what was read is cut to the column as read
      record.setTextAt(i, kept);
      if (c.substituted && std::memchr(kept.data(), kPound, kept.size())) { // the rest is blanks
        char *at = record.textBuffer(i);
        std::replace(at, at + kept.size(), kPound, '"');
      }
      break;
    }
    case ColumnType::numeric: {
      auto d = Decimal::parse(raw);
      if (!d) fail(lineNo, i + 1, &c, describe(raw) + " is not a number.");
      Decimal value;
      try {
        value = d->round(c.decimals).rescale(c.decimals);
      } catch (const std::overflow_error &) {
        fail(lineNo, i + 1, &c, describe(raw) + " is too large for the column.");
      }
      if (!fits(value, c)) fail(lineNo, i + 1, &c, describe(raw) + " is too large for the column.");
      if (!storable(value, c))
        fail(lineNo, i + 1, &c,
             describe(raw) + " is too large: a line item holds " + std::to_string(c.storeWidth) + " digits of it.");
      record.setNumberAt(i, value);
      break;
    }
    case ColumnType::date: {
      std::string_view t = text::trim(raw);
      if (!t.empty() && !validDate(t)) fail(lineNo, i + 1, &c, describe(raw) + " is not a date (YYYYMMDD).");
      record.setTextAt(i, t);
      break;
    }
    case ColumnType::logical: {
      std::string_view t = text::trim(raw);
      if (t.empty() || t == "F" || t == "f" || t == "N" || t == "n" || t == "?") record.setLogicalAt(i, false);
      else if (t == "T" || t == "t" || t == "Y" || t == "y") record.setLogicalAt(i, true);
      else fail(lineNo, i + 1, &c, describe(raw) + " is not T or F.");
      break;
    }
    }
  }
  checkLineValues(record, fields, lineNo);
  return record;
}

} // namespace core::transfer
