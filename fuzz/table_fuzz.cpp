// libFuzzer target for the table engine. The input is a table file, optionally followed by "FPT!" and
// the bytes of its memo file (.dbt for dBase III tables, .fpt for the others). The table is opened
// read-only and then shared; every field of every record is read with every typed reader (and its
// text converted from the table's code page), a tag is built and walked both ways, the check runs
// over it, and a shared open writes a little. Then what was written is read back by a fresh open and
// must be exactly what the writing open held; the table is packed, and must hold the same visible
// records (with the same memos) after as before, or be unchanged when the pack fails; and a unit of
// work stopped after its first change is finished by recovery. Failures must be TableError: any
// other exception, a crash, a hang, a sanitizer report or a broken promise above is a finding.

#include "tables/code_page.h"
#include "tables/journal.h"
#include "tables/table.h"
#include "tables/table_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

using namespace tables;

namespace {

const std::string_view kMemoMark = "FPT!";
const char *const kFiles[] = {"/t.dbf",     "/t.fpt",          "/t.dbt",     "/t.dbf.new",
                              "/t.dbf.pak", "/t.dbf.memo.new", "/t.dbf.tmp", "/t.dbf.memo.tmp"};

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
      for (const char *f : kFiles) ::unlink((folder() + f).c_str());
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

bool isNumberType(char type) { return std::string_view("NFIYB").find(type) != std::string_view::npos; }
bool isMemoType(const Field &f, Format format) {
  if (f.type == 'M' || f.type == 'G' || f.type == 'P') return true;
  return f.type == 'B' && format != Format::VisualFoxPro && format != Format::VisualFoxProAutoInc && f.length == 10;
}

// Every reader that suits a field's type, on every record; on the first record every reader, so that
// the refusals of readers that do not suit are exercised too.
void readEverything(const Table &t) {
  std::size_t sink = 0;
  // A refusal costs far more than a read; past a few dozen in one table they add time, not paths.
  int refusals = 0;
  auto refusable = [&](auto &&f) {
    if (refusals > 48) return;
    try {
      f();
    } catch (const TableError &) {
      ++refusals;
    }
  };
  const CodePage *cp = CodePage::forTable(t.codePage());
  for (std::uint32_t r = 1; r <= t.physicalCount(); ++r) {
    RecordView v = t.view(r);
    sink += v.deleted();
    for (int i = 0; i < int(t.fields().size()); ++i) {
      const Field &f = t.fields()[std::size_t(i)];
      const bool all = r == 1;
      sink += v.raw(i).size() + v.str(i).size() + v.trimmed(i).size();
      refusable([&] { sink += (cp ? *cp : CodePage::windows1252()).toUtf8(v.raw(i)).size(); });
      if (all || isNumberType(f.type)) {
        refusable([&] { sink += std::size_t(v.num(i).mantissa()); });
        refusable([&] { sink += std::size_t(v.num(i).toString().size()); });
        refusable([&] { sink += std::size_t(v.integer(i)); });
        refusable([&] { sink += std::size_t(v.real(i) != 0); });
      }
      if (all || f.type == 'L') refusable([&] { sink += v.logical(i); });
      if (all || f.type == 'D' || f.type == 'T') {
        refusable([&] { sink += std::size_t(v.date(i).year) + v.date(i).ymd().size() + v.date(i).mdy().size(); });
        refusable([&] { sink += std::size_t(v.dateTime(i).milliseconds); });
      }
      if (all || isMemoType(f, t.format())) refusable([&] { sink += v.memo(i).size(); });
    }
  }
  sink += t.count();
  t.scan([&](const RecordView &v) { return (sink += v.recno()) % 7 != 3; });
  g_sink = g_sink + sink;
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

// Every record's bytes and memos as an open sees them; an unreadable memo is kept as its error, and
// marked as one (a memo's text may be anything, an error's wording too).
struct Snapshot {
  std::vector<std::string> bytes, memos;
  std::vector<bool> deleted, failed;
  friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

Snapshot snapshot(const Table &t, bool visibleOnly, bool withPointers) {
  Snapshot s;
  for (std::uint32_t r = 1; r <= t.physicalCount(); ++r) {
    RecordView v = t.view(r);
    if (visibleOnly && v.deleted()) continue;
    std::string bytes = t.read(r).bytes();
    for (int i = 0; i < int(t.fields().size()); ++i) {
      const Field &f = t.fields()[std::size_t(i)];
      if (!isMemoType(f, t.format())) continue;
      std::string memo;
      bool failed = false;
      try {
        memo = v.memo(i);
      } catch (const TableError &e) {
        memo = e.what();
        failed = true;
      }
      s.memos.push_back(memo);
      s.failed.push_back(failed);
      if (!withPointers) bytes.replace(std::size_t(1 + f.offset), std::size_t(f.length), std::size_t(f.length), '#');
    }
    s.bytes.push_back(bytes);
    s.deleted.push_back(v.deleted());
  }
  return s;
}

bool readable(const Snapshot &s) { return std::find(s.failed.begin(), s.failed.end(), true) == s.failed.end(); }

// A fresh open must read exactly what the writing open held.
void readBack(const std::string &path, const Snapshot &held) {
  std::unique_ptr<Table> t;
  try {
    t = Table::open(path, OpenMode::ReadOnly);
  } catch (const TableError &) {
    std::abort(); // the writes left a table that cannot be opened
  }
  if (!(snapshot(*t, false, true) == held)) std::abort();
}

// Packing keeps every visible record and its memos, in order; a pack that fails changes nothing.
void packAndCompare(const std::string &path) {
  auto t = Table::open(path, OpenMode::Exclusive);
  const Snapshot before = snapshot(*t, false, true), visible = snapshot(*t, true, false);
  try {
    t->pack();
  } catch (const TableError &) {
    t.reset();
    auto again = Table::open(path, OpenMode::ReadOnly);
    if (!(snapshot(*again, false, true) == before)) std::abort();
    return;
  }
  if (!readable(visible)) std::abort(); // a pack cannot copy a memo it cannot read
  t.reset();
  auto packed = Table::open(path, OpenMode::ReadOnly);
  if (!(snapshot(*packed, false, false) == visible)) std::abort();
}

// A unit of work whose process stops after its first change is finished by the next recovery.
void stopAndRecover(const std::string &dir, const std::string &path) {
  Record changed;
  std::uint32_t last = 0;
  {
    auto t = Table::open(path);
    last = t->physicalCount();
    if (last == 0) return;
    changed = t->read(1);
    for (int i = 0; i < int(t->fields().size()); ++i)
      if (t->fields()[std::size_t(i)].type == 'C') {
        changed.set(i, "unit");
        break;
      }
    UnitOfWork u(dir);
    u.update(*t, changed);
    u.remove(*t, last);
    u.onStep([](std::size_t done) {
      if (done == 1) throw TableError("stopped");
    });
    try {
      u.commit();
    } catch (const TableError &) {
    }
  }
  UnitOfWork::recover(dir);
  auto t = Table::open(path, OpenMode::ReadOnly);
  if (t->physicalCount() != last || !t->view(last).deleted()) std::abort();
  if (t->read(1).bytes().substr(1) != changed.bytes().substr(1)) std::abort();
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
  for (const char *f : kFiles) ::unlink((dir + f).c_str());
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
        const Field &f = v.table().fields()[std::size_t(i)];
        sink += v.trimmed(i).size();
        if (f.type == 'L') tolerant([&] { sink += std::size_t(v.logical(i)); });
        if (isNumberType(f.type)) tolerant([&] { sink += std::size_t(v.integer(i)); });
        if (isMemoType(f, v.table().format())) tolerant([&] { sink += v.memo(i).size(); });
      }
      return true;
    });
    g_sink = g_sink + sink;
  });
  bool wrote = false;
  Snapshot held;
  tolerant([&] {
    auto t = Table::open(path, OpenMode::Shared);
    t->refresh();
    if (!def.parts.empty()) walkTag(*t, def);
    try {
      writeALittle(*t);
    } catch (const TableError &) {
      // A write reported as failed leaves the table as this open holds it.
    }
    wrote = true;
    readEverything(*t);
    held = snapshot(*t, false, true);
  });
  if (wrote) readBack(path, held);
  tolerant([&] { packAndCompare(path); });
  tolerant([&] { stopAndRecover(dir, path); });
  return 0;
}
