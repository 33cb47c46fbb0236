#include "core/transfer/transfer_file.h"

#include "core/shell/ui.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace core::transfer {

namespace {

// Far above any claim an installation writes (a 100,000-line claim is some 60 MB).

std::string mixedMessage(const std::string &t) { return t == "xc4" ? "This is not a valid xc4  file!;;" : "This is not a valid " + t + " file!;;"; }
std::string laterMessage(const std::string &t) {
  return "This " + t + " was created in an a later version!;Contact your supplier for a software update!";
}
std::string notValidMessage(const std::string &t) { return "This is not a valid " + t + " file"; }

std::string tagOfFields(const std::vector<std::string_view> &fields, std::size_t tagColumn) {
  std::string tag(tagColumn < fields.size() ? fields[tagColumn].substr(0, 4) : std::string_view());
  tag.resize(4, ' ');
  return tag;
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

// Whether every byte above 0x7F of the text stands in a well-formed UTF-8 sequence; `pound` is set
// when one of them is the pound sign's ("\xC2\xA3", or "\xC2" before the double quote a substituted
// column gave back for the pound sign), or any other character Windows-1252 holds: most claims carry
// no pound sign, and their accented letters tell the file as well.
bool wellFormedUtf8(std::string_view text, bool substituted, bool &pound) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b == 0xC2 && (text[i + 1] == '\xA3' || (substituted && text[i + 1] == '"'))) {
      pound = true;
      i += 2;
      continue;
    }
    const std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0) return false;
    if (i + n > text.size()) return true; // a value cut to its column may end inside a sequence
    std::uint32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if (windows1252Character(c)) pound = true;
    i += n;
  }
  return true;
}

// What an editor leaves when it saves a Windows-1252 file as UTF-8: the pound sign every file carries
// for its double quotes arrives as two bytes that read as "\xC2\xA3", and every other character above
// 0x7F as a UTF-8 sequence, which Windows-1252 text almost never is by chance. Judged on the values
// as read, so that what is accepted and written back is judged alike.
bool convertedToUtf8(const std::vector<Record> &records) {
  bool pound = false;
  for (const Record &r : records) {
    const Layout &layout = r.layout();
    for (std::size_t i = 0; i < layout.size(); ++i)
      if (layout[i].type == ColumnType::character && !wellFormedUtf8(r.textAt(i), layout[i].substituted, pound))
        return false;
  }
  return pound;
}


// Reads a file in one pass, line by line: each line's fields are split and read into its record at
// once, and its tag kept for the verdict on the whole file, which is given after the last line. What
// is said about the file keeps its order of weight: a line that cannot be split, then the tags (a
// file of another kind is refused as such whatever its values), then a value its column cannot take,
// then a file saved as UTF-8, judged on the values as read.
class OnePass {
public:
  explicit OnePass(Kind kind) : kind_(kind), layout_(layoutOf(kind)) { fields_.reserve(layout_.size() + 8); }

  void line(std::string_view line) {
    ++lineNo_;
    if (!splitLine(line, lineNo_, fields_)) return;
    tags_.push_back(tagOfFields(fields_, layout_.size() - 1));
    if (valueError_) return;
    try {
      records_.push_back(readRecord(layout_, fields_, lineNo_));
    } catch (const FormatError &e) {
      valueError_ = e;
      std::vector<Record>().swap(records_);
    }
  }
  // Every line of `bytes`; a last line without its line end is a line.
  void lines(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
      std::size_t end = bytes.find('\n', pos);
      if (end == std::string_view::npos) end = bytes.size();
      line(bytes.substr(pos, end - pos));
      pos = end + 1;
    }
  }
  void reserve(std::size_t records) { records_.reserve(records); }
  std::size_t linesRead() const { return lineNo_; }

  ReadResult finish() {
    ReadResult result;
    result.message = judgeTags(kind_, tags_);
    if (!result.message.empty()) return result;
    if (valueError_) throw *valueError_;
    if (convertedToUtf8(records_)) {
      result.message = "This is not a valid " + tagOf(kind_) +
                       " file;It is not Windows-1252 text: it reads as UTF-8, as an editor leaves a file it saved as "
                       "UTF-8 (a \xA3 shows as \xC2\xA3).;Export the claim again, or save the file as Windows-1252.";
      result.formatError = true;
      return result;
    }
    result.records = std::move(records_);
    result.accepted = true;
    return result;
  }

private:
  Kind kind_;
  const Layout &layout_;
  std::size_t lineNo_ = 0;
  std::vector<std::string_view> fields_;
  std::vector<std::string> tags_;
  std::vector<Record> records_;
  std::optional<FormatError> valueError_;
};

ReadResult formatRefusal(Kind kind, const FormatError &e) {
  ReadResult result;
  result.message = "This is not a valid " + tagOf(kind) + " file;" + e.what();
  result.formatError = true;
  return result;
}

// Streams the file through a block of its own, whole lines at a time: the file is never held in
// memory, only the records read from it. False, with why, when it cannot be read.
// Stopped by the user through `progress`: false with `why` empty.
bool streamFile(const std::string &path, OnePass &pass, std::string &why, const LinesRead &progress) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a file";
    return false;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes) {
    why = "far too large for a transfer file";
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = fd < 0 ? std::strerror(errno) : "not a file";
    if (fd >= 0) ::close(fd);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Room for the longest line a reader takes and its line end, many times over.
  constexpr std::size_t kBlock = 1 << 20;
  static_assert(kBlock > kMaxLineBytes + 2);
  const std::unique_ptr<char[]> block(new char[kBlock]);
  // A first guess at the records from the size, so that the list is seldom moved as it grows.
  pass.reserve(std::size_t(st.st_size) / 512 + 1);
  std::size_t have = 0;
  std::uintmax_t total = 0;
  for (;;) {
    if (have == kBlock) { // no line end in a whole block: the line is far too long
      pass.line(std::string_view(block.get(), have));
      have = 0;
    }
    const ssize_t n = ::read(fd, block.get() + have, kBlock - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::string("it cannot be read (") + std::strerror(errno) + ")";
      return false;
    }
    total += std::uintmax_t(n);
    // No further than the size said: a file of the system (as under /proc) says 0 and may never end,
    // and a file still being written is not yet one to import.
    if (total > std::uintmax_t(st.st_size)) {
      why = st.st_size == 0 ? "it is a file of the system, not one that was written (its size reads as 0 while it holds data)"
                            : "it grew while it was read; import it once it is written";
      return false;
    }
    if (n == 0) {
      if (have) pass.line(std::string_view(block.get(), have));
      return true;
    }
    have += std::size_t(n);
    std::size_t pos = 0;
    while (const void *nl = std::memchr(block.get() + pos, '\n', have - pos)) {
      const std::size_t end = std::size_t(static_cast<const char *>(nl) - block.get());
      pass.line(std::string_view(block.get() + pos, end - pos));
      pos = end + 1;
    }
    std::memmove(block.get(), block.get() + pos, have - pos);
    have -= pos;
    if (progress && !progress(pass.linesRead())) {
      why.clear();
      return false;
    }
  }
}

} // namespace

std::string judgeTags(Kind kind, const std::vector<std::string> &tags) {
  const std::string t = tagOf(kind);
  const std::string exact = t + " ";
  if (tags.empty()) return notValidMessage(t);
  const std::string &first = tags.front();
  if (first == exact) {
    for (const std::string &tag : tags)
      if (tag != exact) return mixedMessage(t);
    return {};
  }
  if (kind == Kind::xp3 && first.compare(0, 3, "xp3") == 0) {
    for (const std::string &tag : tags)
      if (tag.compare(0, 3, "xp3") != 0) return "This file is corrupt";
    return {};
  }
  if (first.compare(0, 2, t, 0, 2) == 0 && first[3] == t[2]) return laterMessage(t);
  return notValidMessage(t);
}

ReadResult readTransferText(std::string_view bytes, Kind kind) {
  try {
    OnePass pass(kind);
    pass.lines(bytes);
    return pass.finish();
  } catch (const FormatError &e) {
    return formatRefusal(kind, e);
  }
}

ReadResult readTransferFile(const std::string &path, Kind kind, const LinesRead &progress) {
  ReadResult result;
  try {
    OnePass pass(kind);
    std::string why;
    if (!streamFile(path, pass, why, progress)) {
      result.canceled = why.empty();
      if (!result.canceled) result.message = "Cannot read " + path + ":;" + why;
      return result;
    }
    result = pass.finish();
  } catch (const FormatError &e) {
    result = formatRefusal(kind, e);
  }
  if (result.formatError) result.message = path + ";" + result.message;
  return result;
}

namespace {
bool verify(Ui &ui, const std::string &filename, Kind kind, std::vector<Record> &textimpo, const LinesRead &progress) {
  textimpo.clear();
  ReadResult result = readTransferFile(filename, kind, progress);
  if (!result.accepted) {
    if (!result.canceled) ui.alert(result.message);
    return false;
  }
  textimpo = std::move(result.records);
  return true;
}
} // namespace

bool verify_claimstext(Ui &ui, const std::string &filename, Kind kind, std::vector<Record> &textimpo,
                       const LinesRead &progress) {
  return verify(ui, filename, isClaimFile(kind) ? kind : Kind::xc4, textimpo, progress);
}

bool verify_eplppstext(Ui &ui, const std::string &filename, Kind kind, std::vector<Record> &textimpo,
                       const LinesRead &progress) {
  return verify(ui, filename, isClaimFile(kind) ? Kind::xp4 : kind, textimpo, progress);
}

} // namespace core::transfer
