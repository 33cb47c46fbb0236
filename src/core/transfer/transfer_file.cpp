#include "core/transfer/transfer_file.h"

#include "core/shell/ui.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::transfer {

namespace {

// Far above any claim an installation writes (a 100,000-line claim is some 60 MB).
constexpr std::uintmax_t kMaxFileBytes = 1024ull * 1024 * 1024;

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

bool readWhole(const std::string &path, std::string &bytes, std::string &why) {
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
  // Read no further than the size said: a file of the system (as under /proc) says 0 and may never
  // end, and a file still being written is not yet one to import.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bytes.clear();
  bytes.reserve(std::size_t(st.st_size));
  char block[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("it cannot be read (") + std::strerror(errno) + ")";
      break;
    }
    if (n == 0) break;
    if (bytes.size() + std::size_t(n) > std::size_t(st.st_size)) {
      why = st.st_size == 0 ? "it is a file of the system, not one that was written (its size reads as 0 while it holds data)"
                            : "it grew while it was read; import it once it is written";
      break;
    }
    bytes.append(block, std::size_t(n));
  }
  ::close(fd);
  if (!why.empty()) bytes.clear();
  return why.empty();
}

// Whether every byte above 0x7F of the text stands in a well-formed UTF-8 sequence; `pound` is set
// when one of them is the pound sign's ("\xC2\xA3", or "\xC2" before the double quote a substituted
// column gave back for the pound sign).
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
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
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
  ReadResult result;
  const Layout &layout = layoutOf(kind);
  try {
    std::vector<Line> lines = splitLines(bytes);
    std::vector<std::string> tags;
    tags.reserve(lines.size());
    for (const Line &line : lines) tags.push_back(tagOfFields(line.fields, layout.size() - 1));
    result.message = judgeTags(kind, tags);
    if (!result.message.empty()) return result;
    result.records.reserve(lines.size());
    for (const Line &line : lines) result.records.push_back(readRecord(layout, line.fields, line.number));
    if (convertedToUtf8(result.records)) {
      result.records.clear();
      result.message = "This is not a valid " + tagOf(kind) +
                       " file;It is not Windows-1252 text: it reads as UTF-8, as an editor leaves a file it saved as "
                       "UTF-8 (a \xA3 shows as \xC2\xA3).;Export the claim again, or save the file as Windows-1252.";
      result.formatError = true;
      return result;
    }
    result.accepted = true;
  } catch (const FormatError &e) {
    result.records.clear();
    result.message = "This is not a valid " + tagOf(kind) + " file;" + e.what();
    result.formatError = true;
  }
  return result;
}

ReadResult readTransferFile(const std::string &path, Kind kind) {
  std::string bytes, why;
  if (!readWhole(path, bytes, why)) {
    ReadResult result;
    result.message = "Cannot read " + path + ":;" + why;
    return result;
  }
  ReadResult result = readTransferText(bytes, kind);
  if (result.formatError) result.message = path + ";" + result.message;
  return result;
}

namespace {
bool verify(Ui &ui, const std::string &filename, Kind kind, std::vector<Record> &textimpo) {
  textimpo.clear();
  ReadResult result = readTransferFile(filename, kind);
  if (!result.accepted) {
    ui.alert(result.message);
    return false;
  }
  textimpo = std::move(result.records);
  return true;
}
} // namespace

bool verify_claimstext(Ui &ui, const std::string &filename, Kind kind, std::vector<Record> &textimpo) {
  return verify(ui, filename, isClaimFile(kind) ? kind : Kind::xc4, textimpo);
}

bool verify_eplppstext(Ui &ui, const std::string &filename, Kind kind, std::vector<Record> &textimpo) {
  return verify(ui, filename, isClaimFile(kind) ? Kind::xp4 : kind, textimpo);
}

} // namespace core::transfer
