// libFuzzer target for the table engine. The input is a table file, optionally followed by "FPT!" and
// the bytes of its memo file (.dbt for dBase III tables, .fpt for the others). The table is opened
// read-only and then shared; every field of every record is read with every typed reader (and its
// text converted from the table's code page), a tag is built and walked both ways, the check runs
// over it, and a shared open writes a little. Failures
// must be TableError: any other exception, a crash, a hang or a sanitizer report is a finding.

#include "tables/code_page.h"
#include "tables/table.h"
#include "tables/table_check.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace tables;

namespace {

const std::string_view kMemoMark = "FPT!";

// One folder per fuzzing process, under /dev/shm when there is one; never freed, so the clean-up at
// exit still has it.
const std::string &folder() {
  static const std::string *dir = [] {
    char shm[] = "/dev/shm/table_fuzz.XXXXXX", tmp[] = "/tmp/table_fuzz.XXXXXX";
    const char *d = ::mkdtemp(shm);
    if (!d) d = ::mkdtemp(tmp);
    if (!d) std::abort();
    auto *path = new std::string(d);
    std::atexit([] {
      for (const char *f : {"/t.dbf", "/t.fpt", "/t.dbt"}) ::unlink((folder() + f).c_str());
      ::rmdir(folder().c_str());
    });
    return path;
  }();
  return *dir;
}

void writeFile(const std::string &path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
  ::close(fd);
}

template <class F> void tolerant(F &&f) {
  try {
    f();
  } catch (const TableError &) {
  }
}

volatile std::size_t g_sink; // keeps the reads from being optimised away

void readEverything(const Table &t) {
  std::size_t sink = 0;
  for (std::uint32_t r = 1; r <= t.physicalCount(); ++r) {
    RecordView v = t.view(r);
    sink += v.deleted();
    for (int i = 0; i < int(t.fields().size()); ++i) {
      tolerant([&] { sink += v.raw(i).size() + v.str(i).size() + v.trimmed(i).size(); });
      tolerant([&] {
        const CodePage *cp = CodePage::forTable(t.codePage());
        sink += (cp ? *cp : CodePage::windows1252()).toUtf8(v.raw(i)).size();
      });
      tolerant([&] { sink += std::size_t(v.num(i).mantissa()); });
      tolerant([&] { sink += std::size_t(v.num(i).toString().size()); });
      tolerant([&] { sink += std::size_t(v.integer(i)); });
      tolerant([&] { sink += std::size_t(v.real(i) != 0); });
      tolerant([&] { sink += v.logical(i); });
      tolerant([&] { sink += std::size_t(v.date(i).year) + v.date(i).ymd().size() + v.date(i).mdy().size(); });
      tolerant([&] { sink += std::size_t(v.dateTime(i).milliseconds); });
      tolerant([&] { sink += v.memo(i).size(); });
    }
  }
  sink += t.count();
  t.scan([&](const RecordView &v) { return (sink += v.recno()) % 7 != 3; });
  g_sink = sink;
}

// A tag over the first field, the first number field and the last text field, as far as they exist.
TagDef tagFor(const Table &t) {
  TagDef def{"fuzz", {}};
  const auto &fields = t.fields();
  if (fields.empty()) return def;
  def.parts.push_back(KeyPart::text(fields.front().name, 6));
  for (const Field &f : fields)
    if (f.type == 'N' || f.type == 'F' || f.type == 'I' || f.type == 'Y') {
      def.parts.push_back(KeyPart::number(f.name, 8));
      break;
    }
  for (auto it = fields.rbegin(); it != fields.rend(); ++it)
    if (it->type == 'C') {
      def.parts.push_back(KeyPart::upper(it->name));
      break;
    }
  return def;
}

void walkTag(Table &t, const TagDef &def) {
  t.addTag(def);
  Cursor c(t, def.name);
  std::uint32_t n = 0;
  std::string firstKey;
  for (bool ok = c.first(); ok; ok = c.next()) {
    if (n++ == 0) firstKey = c.key();
    c.view();
  }
  if (n != t.count()) std::abort(); // the tag must hold every visible record
  c.setDescending(true);
  std::uint32_t back = 0;
  for (bool ok = c.first(); ok; ok = c.next()) ++back;
  if (back != n) std::abort();
  c.setDescending(false);
  if (n && (!c.seek(firstKey) || c.key() != firstKey)) std::abort();
  c.seek(firstKey.substr(0, 2));
  c.seekAtLeast("M");
  c.last();
  c.prev();
  c.go(1);
  c.setFilter([](const RecordView &v) { return v.recno() % 2 == 0; });
  for (bool ok = c.first(); ok; ok = c.next()) c.record();
}

// Memo writes go after the next-free block the memo header names; one far out would only make the
// run slow, so the write phase is skipped for those.
bool memoWritesAreSmall(std::string_view memo) {
  if (memo.size() < 8) return true;
  auto u = reinterpret_cast<const unsigned char *>(memo.data());
  std::uint64_t next = (std::uint64_t(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
  std::uint64_t block = (u[6] << 8) | u[7];
  return next * block < (1u << 20);
}

void writeALittle(Table &t) {
  Record r = t.blank();
  for (int i = 0; i < int(t.fields().size()); ++i) {
    const Field &f = t.fields()[std::size_t(i)];
    tolerant([&] {
      switch (f.type) {
      case 'C': r.set(i, "fuzz"); break;
      case 'N': case 'F': case 'I': case 'Y': case 'B': r.setNum(i, Decimal(7)); break;
      case 'D': case 'T': r.setDate(i, Date{2020, 2, 29}); break;
      case 'L': r.setLogical(i, true); break;
      case 'M': r.setMemo(i, "memo"); break;
      default: break;
      }
    });
  }
  std::uint32_t recno = t.append(r);
  t.remove(recno);
  t.recall(recno);
  if (t.physicalCount() > 0) {
    Record first = t.read(1);
    t.update(first);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char *>(data), size);
  std::string_view table = input, memo;
  bool hasMemo = false;
  if (auto at = input.find(kMemoMark); at != std::string_view::npos) {
    table = input.substr(0, at);
    memo = input.substr(at + kMemoMark.size());
    hasMemo = true;
  }
  const std::string dir = folder();
  const std::string path = dir + "/t.dbf";
  ::unlink((dir + "/t.fpt").c_str());
  ::unlink((dir + "/t.dbt").c_str());
  writeFile(path, table);
  if (hasMemo) writeFile(dir + (!table.empty() && std::uint8_t(table[0]) == 0x83 ? "/t.dbt" : "/t.fpt"), memo);

  // The same bytes as text typed in: UTF-8 that a code page must hold or refuse.
  tolerant([&] { CodePage::windows1252().fromUtf8(input.substr(0, 256)); });
  tolerant([&] { CodePage::byNumber(866)->fromUtf8(input.substr(0, 256)); });

  TagDef def;
  tolerant([&] {
    auto t = Table::open(path, OpenMode::ReadOnly);
    readEverything(*t);
    def = tagFor(*t);
    walkTag(*t, def);
  });
  checkTable(path, def.parts.empty() ? std::vector<TagDef>{} : std::vector<TagDef>{def});
  tolerant([&] {
    std::size_t sink = 0;
    Table::scanFile(path, [&](const RecordView &v) {
      for (int i = 0; i < int(v.table().fields().size()); ++i) {
        tolerant([&] { sink += v.trimmed(i).size() + std::size_t(v.logical(i)); });
        tolerant([&] { sink += std::size_t(v.integer(i)); });
        tolerant([&] { sink += v.memo(i).size(); });
      }
      return true;
    });
    g_sink += sink;
  });
  tolerant([&] {
    auto t = Table::open(path, OpenMode::Shared);
    t->refresh();
    readEverything(*t);
    if (!def.parts.empty()) walkTag(*t, def);
    if (memoWritesAreSmall(memo)) writeALittle(*t);
    readEverything(*t);
  });
  return 0;
}
