/*
 * Keeps the user's folders, region and lookup options in a one-record table and moves them between
 * that record and Globals. Fields are found by name: textOf, setText and readLogical each cope
 * with a table that lacks one. The three save functions go through change, which edits the record
 * in place, while createSettings writes a whole new one with fillAll. settingsDamage and
 * setAsideSettings let the caller detect a bad table and move it away before creating another.
 */
#include "core/app/settings.h"

#include "core/shell/files.h"
#include "tables/table_check.h"
#include "tables/text.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace core::shell {

namespace text = tables::text;

namespace {

constexpr const char *kFile = "global.dbf";

// A missing field and a blank one both give empty text. The blank check on a number comes before
// the conversion, so an unfilled g_keep can be told apart from a stored 0.
std::string textOf(const tables::RecordView &r, const char *field) {
  int f = r.table().findField(field);
  if (f < 0) return {};
  const tables::Field &def = r.table().fields()[std::size_t(f)];
  if (def.type == 'N' || def.type == 'F') {
    if (text::trim(r.raw(f)).empty()) return {};
    return std::to_string(r.integer(f));
  }
  return std::string(text::trimRight(r.raw(f)));
}

void setText(tables::Record &r, const char *field, const std::string &value) {
  int f = r.table().findField(field);
  if (f < 0) return;
  const tables::Field &def = r.table().fields()[std::size_t(f)];
  // Text that does not parse as a number is stored as a default Decimal, whereas text too long for
  // its field is refused.
  if (def.type == 'N' || def.type == 'F')
    r.setNum(f, tables::Decimal::parse(value).value_or(tables::Decimal()));
  else if (value.size() > std::size_t(def.length))
    // A cut folder would be looked for in vain at every start.
    throw tables::TableError(std::string("The value for ") + field + " is longer than its " +
                             std::to_string(def.length) + " characters: " + value);
  else
    r.set(f, value);
}

// Without the field, value stays as the caller had it, so an option missing from the table keeps
// its default.
void readLogical(const tables::RecordView &r, const char *field, bool &value) {
  int f = r.table().findField(field);
  if (f >= 0) value = r.logical(f);
}

void fillAll(tables::Record &r, const Globals &g) {
  setText(r, "g_data1", g.g_data1);
  setText(r, "g_data2", g.g_data2);
  setText(r, "g_rso", g.g_rso);
  setText(r, "g_state", g.g_state);
  setText(r, "g_state_ab", g.g_state_ab);
  setText(r, "g_state_no", g.g_state_no);
  r.setLogical("g_incbot", g.g_incbot);
  r.setLogical("g_inccom", g.g_inccom);
  r.setLogical("g_incinv", g.g_incinv);
  r.setLogical("g_botanic", g.g_botanic);
  setText(r, "g_backups", g.g_backups);
  setText(r, "g_keep", std::to_string(g.g_keep));
}

// Opens the table for one change of its record, which it locks for the write.
void change(const Globals &g, const std::function<void(tables::Record &)> &edit) {
  std::string path = settingsPath(g.g_home);
  if (path.empty()) throw tables::TableError("The settings table " + g.g_home + kFile + " is missing");
  auto table = tables::Table::open(path);
  tables::Cursor cursor(*table);
  // A table without a record gets one filled from g first, so that the fields outside this edit
  // are not left blank.
  if (!cursor.first()) {
    tables::Record r = table->blank();
    fillAll(r, g);
    edit(r);
    table->append(r);
    return;
  }
  // The lock comes before the read. A record read earlier could bring back old values over a
  // change made by another holder of the lock.
  table->lockRecord(cursor.recno());
  tables::Record r = cursor.record();
  // A value that is too long throws here, before update, and leaves the stored record as it was.
  edit(r);
  table->update(r);
  table->unlockAll();
}

} // namespace

std::vector<tables::FieldDef> settingsFields() {
  // Folder values hold whole paths, so they take the widest text field the format allows.
  return {{"g_data1", 'C', 254}, {"g_data2", 'C', 254}, {"g_rso", 'C', 2},     {"g_state", 'C', 30},
          {"g_state_ab", 'C', 2}, {"g_state_no", 'C', 5}, {"g_incbot", 'L', 1}, {"g_inccom", 'L', 1},
          {"g_incinv", 'L', 1},  {"g_botanic", 'L', 1}, {"g_backups", 'C', 254}, {"g_keep", 'N', 3}};
}

std::string settingsPath(const std::string &g_home) { return findFile(g_home, kFile); }

void createSettings(const Globals &g) {
  if (!makeFolder(g.g_home, FolderAccess::user))
    throw tables::TableError("Cannot create the program folder " + g.g_home + ": " + std::strerror(errno));
  // The path is joined without a separator, so g_home must already end in one.
  auto table = tables::Table::create(g.g_home + kFile, settingsFields());
  ::chmod((g.g_home + kFile).c_str(), 0600); // the folders and state of this user's work are no one else's
  tables::Record r = table->blank();
  fillAll(r, g);
  table->append(r);
}

void readSettings(Globals &g) {
  std::string path = settingsPath(g.g_home);
  if (path.empty()) throw tables::TableError("The settings table " + g.g_home + kFile + " is missing");
  auto table = tables::Table::open(path);
  tables::Cursor cursor(*table);
  // A table without a record leaves g as the caller set it up.
  if (!cursor.first()) return;
  tables::RecordView r = cursor.view();
  g.g_data1 = std::string(text::trim(textOf(r, "g_data1")));
  g.g_data2 = std::string(text::trim(textOf(r, "g_data2")));
  g.g_rso = textOf(r, "g_rso");
  g.g_state = textOf(r, "g_state");
  g.g_state_ab = textOf(r, "g_state_ab");
  g.g_state_no = textOf(r, "g_state_no");
  readLogical(r, "g_incbot", g.g_incbot);
  readLogical(r, "g_inccom", g.g_inccom);
  readLogical(r, "g_incinv", g.g_incinv);
  readLogical(r, "g_botanic", g.g_botanic);
  g.g_backups = std::string(text::trim(textOf(r, "g_backups")));
  // Blank (an older table) or nonsense keeps the usual number.
  if (std::string keep = textOf(r, "g_keep"); !keep.empty() && std::stoi(keep) > 0) g.g_keep = std::stoi(keep);
}

std::string settingsDamage(const std::string &g_home) {
  std::string path = settingsPath(g_home);
  if (path.empty()) return "it is missing";
  tables::CheckReport report = tables::checkTable(path, {}, 1);
  if (!report.opened) return "it cannot be opened";
  if (!report.ok()) return report.problems.empty() ? "it is damaged" : report.problems.front();
  // The table check has passed by now; opening the file as well catches what the normal open
  // refuses with a TableError. Read-only mode is enough, as nothing is written.
  try {
    tables::Table::open(path, tables::OpenMode::ReadOnly); // a field the program does not keep is no damage
  } catch (const tables::TableError &e) {
    return e.what();
  }
  return {};
}

// On POSIX systems rename replaces an existing file, so the loop first looks for a free name: the
// path with .damaged added, then .damaged.1 and so on up to .damaged.99.
std::string setAsideSettings(const std::string &g_home) {
  std::string path = settingsPath(g_home);
  for (int i = 0; i < 100; ++i) {
    std::string to = path + ".damaged" + (i ? "." + std::to_string(i) : std::string());
    struct stat st {};
    // lstat does not follow links, so a dangling link also counts as a taken name.
    if (::lstat(to.c_str(), &st) == 0) continue;
    if (::rename(path.c_str(), to.c_str()) != 0)
      throw tables::TableError("Cannot rename " + path + " to " + to + ": " + std::strerror(errno));
    return to;
  }
  throw tables::TableError("Cannot set " + path + " aside: too many earlier copies lie beside it");
}

// In an existing record only this one field is set, so the others keep their stored values even
// where g holds different ones.
void saveCatalogFolder(const Globals &g) {
  change(g, [&](tables::Record &r) { setText(r, "g_data1", g.g_data1); });
}

void saveClientFolder(const Globals &g) {
  change(g, [&](tables::Record &r) { setText(r, "g_data2", g.g_data2); });
}

// The four values go in with one update, so the stored office and state change together. g need
// not be the program's own Globals: rso_scope passes a separate one before it changes the real
// values.
void saveRegion(const Globals &g) {
  change(g, [&](tables::Record &r) {
    setText(r, "g_rso", g.g_rso);
    setText(r, "g_state", g.g_state);
    setText(r, "g_state_no", g.g_state_no);
    setText(r, "g_state_ab", g.g_state_ab);
  });
}

} // namespace core::shell
