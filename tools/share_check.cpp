// share_check: tries a folder on a file server before adjusters keep client data there. Run it on two
// or more desktops at the same time, each with its own --id. Each instance adds records to a test
// table in the folder for a while, each under the table's header lock and numbered one past the
// highest number it reads there (as the program numbers new clients and claims), and reads back what
// it and the others added. At the end it reports records lost, numbers given twice and damage to
// the table, and names the share safe or unsafe (exit status 1).
#include "core/store/share_notice.h"
#include "tables/file_lock.h"
#include "tables/table.h"
#include "tables/table_check.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using tables::Table;
namespace {

const char *kTable = "share_check.dbf";

struct Options {
  std::string folder, id;
  int seconds = 30;
  bool clean = false;
};

bool parse(int argc, char **argv, Options &o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) o.seconds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--id" && i + 1 < argc) o.id = argv[++i];
    else if (a == "--clean") o.clean = true;
    else if (!a.empty() && a[0] != '-' && o.folder.empty()) o.folder = a;
    else return false;
  }
  if (o.folder.empty()) return false;
  if (o.folder.back() != '/') o.folder += '/';
  if (o.id.empty()) o.id = std::to_string(::getpid());
  return o.id.size() <= 8;
}

// Made by whichever desktop takes the lock on share_check.lock first; the others find it made. (The
// engine renames the memo file into place before the table, so a table seen has its memo file.)
void makeTable(const std::string &folder) {
  const std::string path = folder + kTable, lock = folder + "share_check.lock";
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  if (fd < 0) throw tables::TableError("Cannot make " + lock + ": " + std::strerror(errno));
  for (int attempt = 0; !tables::file_lock::tryLock(fd, 0, tables::file_lock::Kind::Write); ++attempt) {
    if (attempt == 1000) {
      ::close(fd);
      throw tables::LockRefused(lock + " stayed locked for 10 seconds");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  try {
    if (::access(path.c_str(), F_OK) != 0)
      Table::create(path, {{"owner", 'C', 8}, {"seq", 'N', 10}, {"no", 'N', 10}, {"note", 'M'}});
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

void lockWaiting(Table &t) {
  for (int attempt = 0;; ++attempt) {
    if (t.tryLockHeader()) return;
    if (attempt == 2000) throw tables::LockRefused("the test table stayed locked for 10 seconds");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

struct Row {
  std::string owner;
  long seq, no;
  std::string note;
};

std::vector<Row> rowsOf(Table &t) {
  std::vector<Row> rows;
  t.refresh();
  const int fo = t.fieldIndex("owner"), fs = t.fieldIndex("seq"), fn = t.fieldIndex("no"), fm = t.fieldIndex("note");
  t.scan([&](const tables::RecordView &r) {
    rows.push_back({std::string(r.trimmed(fo)), long(r.integer(fs)), long(r.integer(fn)), r.memo(fm)});
    return true;
  });
  return rows;
}

} // namespace

int main(int argc, char **argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: share_check FOLDER [--seconds N] [--id NAME (up to 8 characters)] [--clean]\n"
                         "Run it on two or more desktops at the same time, each with its own --id.\n");
    return 2;
  }
  if (o.clean) {
    ::unlink((o.folder + kTable).c_str());
    ::unlink((o.folder + "share_check.fpt").c_str());
    ::unlink((o.folder + "share_check.lock").c_str());
    return 0;
  }
  const tables::share::Judgement j = tables::share::judge(o.folder);
  const std::string notice = core::store::shareNotice(j);
  std::printf("%s: %s\n", o.folder.c_str(), j.kind.empty() ? "a local disk" : (j.kind + " file server at " + j.mountPoint).c_str());
  if (!notice.empty()) {
    std::string shown = notice;
    for (char &c : shown)
      if (c == ';') c = '\n';
    std::printf("The program tells the adjuster:\n%s\n", shown.c_str());
  }

  std::vector<std::string> problems;
  if (j.verdict == tables::share::Judgement::Unsafe)
    problems.push_back("its settings lose what other desktops write (see above), whatever this run finds");
  long added = 0, refused = 0, stale = 0;
  try {
    makeTable(o.folder);
    auto t = Table::open(o.folder + kTable);
    const int fo = t->fieldIndex("owner"), fs = t->fieldIndex("seq"), fn = t->fieldIndex("no"), fm = t->fieldIndex("note");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(o.seconds);
    std::map<long, long> mine; // seq -> number taken
    for (long seq = 1; std::chrono::steady_clock::now() < end; ++seq) {
      try {
        lockWaiting(*t);
      } catch (const tables::LockRefused &) {
        ++refused;
        continue;
      }
      try {
        long highest = 0;
        std::set<long> seen;
        for (const Row &r : rowsOf(*t)) {
          highest = std::max(highest, r.no);
          if (r.owner == o.id) seen.insert(r.seq);
        }
        // Under the lock every record this desktop added before must be there.
        for (const auto &[s, no] : mine)
          if (!seen.count(s)) ++stale;
        tables::Record r = t->blank();
        r.set(fo, o.id), r.setNum(fs, tables::Decimal(seq)), r.setNum(fn, tables::Decimal(highest + 1));
        r.setMemo(fm, o.id + " " + std::to_string(seq));
        t->append(r);
        mine[seq] = highest + 1;
        ++added;
      } catch (...) {
        t->unlockHeader();
        throw;
      }
      t->unlockHeader();
      // The others' turn: without a pause this desktop would take the lock back at once, every time.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A moment for the others to finish their last record, then everything read again afresh.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    t.reset();
    auto fresh = Table::open(o.folder + kTable);
    std::map<long, std::vector<std::string>> byNumber;
    std::map<std::string, std::map<long, int>> seqs;
    const std::vector<Row> rows = rowsOf(*fresh);
    for (const Row &r : rows) {
      byNumber[r.no].push_back(r.owner + "/" + std::to_string(r.seq));
      ++seqs[r.owner][r.seq];
      if (r.note != r.owner + " " + std::to_string(r.seq))
        problems.push_back("record " + r.owner + "/" + std::to_string(r.seq) + " holds the note of another (" + r.note + ")");
    }
    long lost = 0, twice = 0, given = 0;
    for (const auto &[s, no] : mine)
      if (!seqs[o.id].count(s)) ++lost;
    for (const auto &[owner, s] : seqs) {
      long top = s.empty() ? 0 : s.rbegin()->first;
      for (long k = 1; k <= top; ++k)
        if (!s.count(k)) ++lost;               // another desktop's record that is gone
        else if (s.at(k) > 1) ++twice;
    }
    for (const auto &[no, who] : byNumber) given += who.size() > 1 ? long(who.size() - 1) : 0;
    if (lost) problems.push_back(std::to_string(lost) + " record(s) lost");
    if (twice) problems.push_back(std::to_string(twice) + " record(s) stored twice");
    if (given) problems.push_back(std::to_string(given) + " number(s) given to two records");
    if (stale) problems.push_back(std::to_string(stale) + " time(s) a record this desktop had added was not seen under the lock");
    tables::CheckReport c = tables::checkTable(o.folder + kTable, {}, 5);
    if (!c.ok()) {
      std::string all = "the test table fails its check:";
      for (const std::string &p : c.problems) all += " " + p + ";";
      problems.push_back(all);
    }
    std::printf("desktop %s: %ld record(s) added in %d s (%ld lock wait(s) given up), %zu record(s) from %zu desktop(s) in the table\n",
                o.id.c_str(), added, o.seconds, refused, rows.size(), seqs.size());
  } catch (const std::exception &e) {
    problems.push_back(std::string("the check stopped: ") + e.what());
  }
  if (problems.empty()) {
    std::printf("the share is safe\n");
    return 0;
  }
  std::printf("the share is UNSAFE:\n");
  for (const std::string &p : problems) std::printf("  %s\n", p.c_str());
  return 1;
}
