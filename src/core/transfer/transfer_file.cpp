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
  // A line too short to have the tag column gives four blanks, which match no kind; a bare xc4 is
  // padded to "xc4 ", the form judgeTags compares with.
  std::string tag(tagColumn < fields.size() ? fields[tagColumn].substr(0, 4) : std::string_view());
  tag.resize(4, ' ');
  return tag;
}

// The tags of a file's records as the verdict needs them: the first, and whether every one is the
// first kind's exact tag or (for older plant lists) begins with "xp3".
class Tags {
public:
  explicit Tags(Kind kind) : kind_(kind), exact_(tagOf(kind) + " ") {}
  void add(const std::string &tag) {
    if (count_++ == 0) first_ = tag;
    if (tag != exact_) allExact_ = false;
    if (tag.compare(0, 3, "xp3") != 0) allXp3_ = false;
  }
  // An empty message means accepted.
  std::string verdict() const;

private:
  Kind kind_;
  std::string exact_, first_;
  std::size_t count_ = 0;
  bool allExact_ = true, allXp3_ = true;
};

// Reads a file in one pass, line by line: each line's fields are split and read into its record at
// once, and its tag kept for the verdict on the whole file, which is given after the last line. What
// is said about the file keeps its order of weight: a line that cannot be split, then the tags (a
// file of another kind is refused as such whatever its values), then a value its column cannot take,
// then a file saved as UTF-8, judged on the values as read.
class OnePass {
public:
  explicit OnePass(Kind kind) : kind_(kind), layout_(layoutOf(kind)), tags_(kind), records_(layout_) {
    fields_.reserve(layout_.size() + 8);
  }

  void line(std::string_view line) {
    ++lineNo_;
    if (!splitLine(line, lineNo_, fields_)) return;
    tags_.add(tagOfFields(fields_, layout_.size() - 1));
    if (valueError_) return;
    try {
      records_.readLine(fields_, lineNo_, line);
    } catch (const FormatError &e) {
      valueError_ = e;
      records_.clear();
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
    result.message = tags_.verdict();
    if (!result.message.empty()) return result;
    if (valueError_) throw *valueError_;
    // What an editor leaves when it saves a Windows-1252 file as UTF-8: the pound sign every file
    // carries for its double quotes arrives as two bytes that read as "\xC2\xA3", and every other
    // character above 0x7F as a UTF-8 sequence, which Windows-1252 text almost never is by chance.
    // Judged on the values as read, so that what is accepted and written back is judged alike.
    if (records_.readsAsUtf8()) {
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
  Tags tags_;
  Staging records_;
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

std::string Tags::verdict() const {
  const std::string t = tagOf(kind_);
  if (count_ == 0) return notValidMessage(t);
  if (first_ == exact_) return allExact_ ? std::string() : mixedMessage(t);
  if (kind_ == Kind::xp3 && first_.compare(0, 3, "xp3") == 0) return allXp3_ ? std::string() : "This file is corrupt";
  if (first_.compare(0, 2, t, 0, 2) == 0 && first_[3] == t[2]) return laterMessage(t);
  return notValidMessage(t);
}

std::string judgeTags(Kind kind, const std::vector<std::string> &tags) {
  Tags judged(kind);
  for (const std::string &tag : tags) judged.add(tag);
  return judged.verdict();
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
bool verify(Ui &ui, const std::string &filename, Kind kind, Staging &textimpo, const LinesRead &progress) {
  textimpo = Staging(layoutOf(kind));
  ReadResult result = readTransferFile(filename, kind, progress);
  if (!result.accepted) {
    if (!result.canceled) ui.alert(result.message);
    return false;
  }
  textimpo = std::move(result.records);
  return true;
}
} // namespace

bool verify_claimstext(Ui &ui, const std::string &filename, Kind kind, Staging &textimpo,
                       const LinesRead &progress) {
  return verify(ui, filename, isClaimFile(kind) ? kind : Kind::xc4, textimpo, progress);
}

bool verify_eplppstext(Ui &ui, const std::string &filename, Kind kind, Staging &textimpo,
                       const LinesRead &progress) {
  return verify(ui, filename, isClaimFile(kind) ? Kind::xp4 : kind, textimpo, progress);
}

} // namespace core::transfer
