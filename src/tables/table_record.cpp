/*
 * Turns the fixed-width bytes of one record into typed values and typed values back into bytes.
 * Reading goes through RecordView, which finds the field's definition in its table, takes the raw
 * bytes and decodes them by the field's type letter; the overloads taking a name look up the index
 * and call the overload taking an int. Record adds a buffer of its own, and its setters encode
 * straight into that buffer, so the readers see a change at once. Memo text is the exception: it
 * waits in memos_ beside the buffer. A value that cannot be read or stored raises TableError,
 * except that blank dates and memo pointers give empty results.
 */
#include "tables/table_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tables {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Dates

std::string Date::ymd() const {
  // Eight spaces are also how a D field stores no date, so setDate can copy this text whether or
  // not the date is blank.
  if (blank()) return "        ";
  char buf[16];
  // The remainders keep each part within its digits, so an out-of-range year such as 12024 prints
  // as 2024 instead of lengthening the text.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year % 10000, month % 100, day % 100);
  return buf;
}

std::string Date::mdy() const {
  if (blank()) return "  /  /    ";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", month % 100, day % 100, year % 10000);
  return buf;
}

// ---------------------------------------------------------------------------------------------
// Reading fields

std::string_view RecordView::raw(std::string_view name) const { return raw(table_->fieldIndex(name)); }

std::string RecordView::str(int field) const { return std::string(raw(field)); }
std::string RecordView::str(std::string_view name) const { return str(table_->fieldIndex(name)); }
std::string_view RecordView::trimmed(std::string_view name) const { return trimmed(table_->fieldIndex(name)); }

// Decodes by type; a case that breaks out of the switch ends at the shared "is not a number"
// error, which names the record, while a type that holds no number throws at once.
Decimal RecordView::num(int field) const {
  const Field &f = table_->fields_.at(std::size_t(field));
  std::string_view r = raw(field);
  switch (f.type) {
  // The four bytes are read unsigned and then taken as signed, so FF FF FF FF gives -1.
  case 'I': return Decimal(std::int32_t(le32(r.data())));
  // The eight bytes count ten-thousandths: 125000 stands for 12.5.
  case 'Y': return Decimal::fromParts(le64(r.data()), 4);
  case 'B':
    // A B field of another width holds no double and falls through to the error.
    if (r.size() == 8) {
      double v;
      std::memcpy(&v, r.data(), 8);
      if (!std::isfinite(v)) break;
      char buf[64];
      // The double is rounded to the field's declared places on its way to a decimal: with 2
      // places, 0.30000000000000004 becomes 0.30. Use real() for the unrounded value.
      std::snprintf(buf, sizeof buf, "%.*f", std::clamp(f.decimals, 0, 15), v);
      if (auto d = Decimal::parse(buf)) return *d;
    }
    break;
  case 'N':
  case 'F':
    if (auto d = Decimal::parse(r)) return *d;
    break;
  default:
    throw TableError(table_->name() + ": field " + f.name + " is not a number field");
  }
  throw TableError(table_->name() + ", record " + std::to_string(recno_) + ", field " + f.name + ": \"" +
                   std::string(text::trim(r)) + "\" is not a number");
}
// The view starts at the deletion mark, not at the first field, and points into the record's bytes
// without copying them.
std::string_view RecordView::stored() const { return {bytes_, std::size_t(table_->recordLength())}; }

Decimal RecordView::num(std::string_view name) const { return num(table_->fieldIndex(name)); }
std::int64_t RecordView::integerSlow(int field) const { return num(field).wholePart(); }
std::int64_t RecordView::integer(std::string_view name) const { return integer(table_->fieldIndex(name)); }

// A double field comes back bit for bit, NaN and infinity included, where num() would throw. Other
// types go through num() and share its errors.
double RecordView::real(int field) const {
  const Field &f = table_->fields_.at(std::size_t(field));
  std::string_view r = raw(field);
  if (f.type == 'B' && r.size() == 8) {
    double v;
    std::memcpy(&v, r.data(), 8);
    return v;
  }
  Decimal d = num(field);
  return double(d.mantissa()) / std::pow(10.0, d.scale());
}

bool RecordView::logical(std::string_view name) const { return logical(table_->fieldIndex(name)); }
bool RecordView::logicalSlow(int field) const {
  const Field &f = table_->fields_.at(std::size_t(field));
  if (f.type != 'L') return false; // a text field read as a flag: only T and Y say yes
  throw TableError(table_->name() + ", record " + std::to_string(recno_) + ", field " + f.name + ": \"" +
                   std::string(raw(field)) + "\" is not a logical value");
}

// Handles both ways of storing a year in one byte: 124 counts from 1900 and gives 2024, while a
// two-digit year splits at 80, so 24 gives 2024 and 95 gives 1995.
int headerYear(std::uint8_t stored) { return stored >= 100 ? 1900 + stored : stored < 80 ? 2000 + stored : 1900 + stored; }

Date RecordView::date(int field) const {
  const Field &f = table_->fields_.at(std::size_t(field));
  // dateTime() sends every type but T back here, so these two type tests together keep the calls
  // from going round.
  if (f.type == 'T') return dateTime(field).date;
  std::string_view r = raw(field);
  // Spaces and eight zeros both mean no date and must be caught before the range check, which
  // would reject them.
  if (text::trim(r).empty() || r == "00000000") return {};
  auto bad = [&] {
    return TableError(table_->name() + ", record " + std::to_string(recno_) + ", field " + f.name + ": \"" +
                      std::string(r) + "\" is not a date");
  };
  if (r.size() != 8) throw bad();
  int v[3] = {0, 0, 0}, widths[3] = {4, 2, 2}, at = 0;
  // Reads four, two and two digits in turn: "20240229" gives 2024, 2 and 29, which passes because
  // that February has 29 days; "20230229" throws.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < widths[i]; ++k, ++at) {
      char c = r[std::size_t(at)];
      if (c < '0' || c > '9') throw bad();
      v[i] = v[i] * 10 + (c - '0');
    }
  if (v[0] < 1 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > daysInMonth(v[0], v[1])) throw bad();
  return Date{v[0], v[1], v[2]};
}
Date RecordView::date(std::string_view name) const { return date(table_->fieldIndex(name)); }

DateTime RecordView::dateTime(int field) const {
  const Field &f = table_->fields_.at(std::size_t(field));
  if (f.type != 'T') return DateTime{date(field), 0};
  std::string_view r = raw(field);
  // The first four bytes are the Julian day number, the next four the milliseconds since midnight.
  std::uint32_t jd = le32(r.data()), ms = le32(r.data() + 4);
  // Day zero means blank, whatever the milliseconds say.
  if (jd == 0) return {};
  if (jd > 5373484 || ms >= 86400000u) // past 9999-12-31, or more than a day of milliseconds
    throw TableError(table_->name() + ", record " + std::to_string(recno_) + ", field " + f.name +
                     ": the date and time are impossible");
  return DateTime{fromJulian(long(jd)), int(ms)};
}

// Follows the field's pointer into the memo file. A four-byte field holds the block number in
// binary, a wider one as decimal text.
std::string RecordView::memo(int field) const {
  const Field &f = table_->fields_.at(std::size_t(field));
  if (!isMemoType(f.type, table_->format_, f.length))
    throw TableError(table_->name() + ": field " + f.name + " is not a memo field");
  std::string_view r = raw(field);
  std::uint32_t block = 0;
  if (f.length == 4) {
    block = le32(r.data());
  } else {
    std::string_view t = text::trim(r);
    if (t.empty()) return {};
    std::uint64_t number = 0; // held wide, so that ten digits cannot wrap round to a small block
    for (char c : t) {
      if (c < '0' || c > '9')
        throw TableError(table_->name() + ", record " + std::to_string(recno_) + ", field " + f.name +
                         ": the memo pointer \"" + std::string(t) + "\" is not a number");
      // The number sticks at the 32-bit maximum: 4294967296 becomes 4294967295, and further digits
      // leave it there.
      number = std::min<std::uint64_t>(number * 10 + std::uint64_t(c - '0'), 0xFFFFFFFF);
    }
    block = std::uint32_t(number);
  }
  // Block zero means no memo. It is tested before the memo file, so records without memos stay
  // readable when that file is missing.
  if (block == 0) return {};
  if (!table_->memo_) throw TableError(table_->name() + ": the memo file is missing");
  return table_->memo_->read(block, table_->name() + ", record " + std::to_string(recno_) + ", field " + f.name);
}
std::string RecordView::memo(std::string_view name) const { return memo(table_->fieldIndex(name)); }

// ---------------------------------------------------------------------------------------------
// Changing fields

Record::Record(const Record &o) : RecordView(o), buffer_(o.buffer_), memos_(o.memos_) { bytes_ = buffer_.data(); }
// The base assignment copies the other record's pointer, so bytes_ must be aimed at this record's
// own buffer once that is filled; otherwise reads would follow the other record.
Record &Record::operator=(const Record &o) {
  if (this != &o) {
    RecordView::operator=(o);
    buffer_ = o.buffer_;
    memos_ = o.memos_;
    bytes_ = buffer_.data();
  }
  return *this;
}
// The base is copied and the buffer moved, so bytes_ is taken again from the buffer this record
// now owns.
Record::Record(Record &&o) noexcept : RecordView(o), buffer_(std::move(o.buffer_)), memos_(std::move(o.memos_)) {
  bytes_ = buffer_.data();
}
Record &Record::operator=(Record &&o) noexcept {
  RecordView::operator=(o);
  buffer_ = std::move(o.buffer_);
  memos_ = std::move(o.memos_);
  bytes_ = buffer_.data();
  return *this;
}

void Record::set(int field, std::string_view value) {
  const Field &f = table_->fields_.at(std::size_t(field));
  // Only a text may be cut to its field: a number, date or pointer cut short is another value.
  if (f.type != 'C' && value.size() > std::size_t(f.length))
    throw TableError(table_->name() + ": \"" + std::string(value) + "\" does not fit field " + f.name);
  // In a field of 5, "ABCDEFG" is kept as "ABCDE" and "AB" is filled out with three spaces.
  const std::size_t width = std::size_t(f.length), n = std::min(value.size(), width);
  // The added 1 steps over the deletion mark, since field offsets count from the byte after it.
  char *p = buffer_.data() + 1 + f.offset;
  std::memmove(p, value.data(), n); // a value taken from this record's own bytes may overlap them
  std::memset(p + n, ' ', width - n);
}
void Record::set(std::string_view name, std::string_view value) { set(table_->fieldIndex(name), value); }

// Each case finishes its checks before it writes, so a value that does not fit leaves the field as
// it was.
void Record::setNum(int field, const Decimal &value) {
  const Field &f = table_->fields_.at(std::size_t(field));
  char *p = buffer_.data() + 1 + f.offset;
  auto tooWide = [&] {
    return TableError(table_->name() + ": the value " + value.toString() + " does not fit field " + f.name);
  };
  switch (f.type) {
  case 'N':
  case 'F': {
    char buf[Decimal::kMaxText];
    std::size_t n;
    try {
      n = value.rescale(f.decimals).write(buf);
    } catch (const std::exception &) { // more places than a decimal holds, or past its range
      throw tooWide();
    }
    std::string_view s(buf, n);
    // For "-0.50" in a field of 4, the zero in buf[1] is overwritten with the minus sign and the
    // text starts there, giving "-.50".
    if (s.size() > std::size_t(f.length)) {
      // A value below 1 may drop its leading zero, as xBase writes ".50" in a narrow field.
      if (s.starts_with("0.")) s.remove_prefix(1);
      else if (s.starts_with("-0.")) buf[1] = '-', s = std::string_view(buf + 1, n - 1);
      if (s.size() > std::size_t(f.length)) throw tooWide();
    }
    // Numbers stand at the right: "12.50" in a field of 8 gets three leading spaces.
    const std::size_t lead = std::size_t(f.length) - s.size();
    std::memset(p, ' ', lead);
    std::memcpy(p + lead, s.data(), s.size());
    return;
  }
  case 'I': {
    // Once rounded to no places the mantissa is the whole number itself, and it is checked against
    // the 32-bit range before it is narrowed.
    Decimal w = value.round(0);
    if (w.mantissa() > INT32_MAX || w.mantissa() < INT32_MIN) throw tooWide();
    putLe32(p, std::uint32_t(std::int32_t(w.mantissa())));
    return;
  }
  case 'Y': {
    std::int64_t units;
    try {
      // At scale 4 the mantissa is the stored count, so 12.5 is written as 125000, matching what
      // num() reads.
      units = value.rescale(4).mantissa();
    } catch (const std::exception &) {
      throw tooWide();
    }
    putLe64(p, units);
    return;
  }
  case 'B': {
    if (f.length != 8) break; // a dBase memo pointer or a damaged width, not a double
    double v = double(value.mantissa()) / std::pow(10.0, value.scale());
    std::memcpy(p, &v, 8);
    return;
  }
  default: break;
  }
  throw TableError(table_->name() + ": field " + f.name + " is not a number field");
}
void Record::setNum(std::string_view name, const Decimal &value) { setNum(table_->fieldIndex(name), value); }

void Record::setLogical(int field, bool value) {
  const Field &f = table_->fields_.at(std::size_t(field));
  buffer_[std::size_t(1 + f.offset)] = value ? 'T' : 'F';
}
void Record::setLogical(std::string_view name, bool value) { setLogical(table_->fieldIndex(name), value); }

void Record::setDate(int field, const Date &value) {
  const Field &f = table_->fields_.at(std::size_t(field));
  if (f.type != 'D' && f.type != 'T') throw TableError(table_->name() + ": field " + f.name + " is not a date field");
  char *p = buffer_.data() + 1 + f.offset;
  if (f.type == 'T') {
    // A blank date is stored as day zero, which dateTime() reads back as blank; the time is set to
    // midnight.
    putLe32(p, value.blank() ? 0 : std::uint32_t(julianDay(value.year, value.month, value.day)));
    putLe32(p + 4, 0);
    return;
  }
  if (!value.blank() && (value.year < 1 || value.year > 9999 || value.month < 1 || value.month > 12 ||
                         value.day < 1 || value.day > daysInMonth(value.year, value.month)))
    throw TableError(table_->name() + ": field " + f.name + ": " + value.ymd() + " is not a date");
  // Exactly eight characters are there to copy: the checks above let through only a blank or a
  // real date with a year up to 9999.
  std::memcpy(p, value.ymd().data(), 8);
}
void Record::setDate(std::string_view name, const Date &value) { setDate(table_->fieldIndex(name), value); }

// Only holds the text under its field number, replacing any set earlier. The pointer in the buffer
// is untouched, so memo() on this record still follows the old block.
void Record::setMemo(int field, std::string value) {
  const Field &f = table_->fields_.at(std::size_t(field));
  if (!isMemoType(f.type, table_->format_, f.length))
    throw TableError(table_->name() + ": field " + f.name + " is not a memo field");
  memos_[field] = std::move(value);
}
void Record::setMemo(std::string_view name, std::string value) { setMemo(table_->fieldIndex(name), std::move(value)); }

} // namespace tables
