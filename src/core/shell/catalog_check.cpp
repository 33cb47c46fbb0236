/*
 * Checks the catalog's table files and words the first damage found as a message for the user.
 * `damageIn` runs `damageOf` for each table in its own thread, waits for them all and then goes
 * through the results in list order, so the message does not depend on which thread ends first.
 * Both forms of `catalogDamage` rest on it, and an empty text means that no damage was found.
 */
#include "core/shell/catalog_check.h"

#include "core/shell/files.h"
#include "tables/table_check.h"

#include <exception>
#include <thread>

namespace core::shell {

namespace {

constexpr const char *kWhatToDo = "Install the plant catalog again into that folder, or restore it from a backup, "
                                  "then start the program again.";

std::string damageOf(const std::string &folder, const std::string &file, std::unique_ptr<tables::Table> *opened) {
  std::string path = findFile(folder, file);
  if (path.empty()) return "The catalog table " + file + " is missing from the folder " + folder + ".;" + kWhatToDo;
  tables::CheckReport r = opened ? tables::checkTable(path, *opened, 3) : tables::checkTable(path, {}, 3);
  if (r.ok()) return {};
  // A damaged table is let go at once, so the caller receives only tables that passed.
  if (opened) opened->reset();
  // The name is cut from the path found, so the message shows the file as it is spelled on disk,
  // which may differ in case from the list.
  std::string name = path.substr(path.rfind('/') + 1);
  std::string what = !r.opened ? std::string("it cannot be opened")
                               : r.problems.empty() ? std::string("it is damaged") : r.problems.front();
  // One problem counts as already told: 3 listed and 4 unreported give "(and 6 more problems)".
  std::size_t more = r.problems.size() + r.unreported - (r.problems.empty() ? 0 : 1);
  if (more) what += " (and " + std::to_string(more) + " more problem" + (more > 1 ? "s" : "") + ")";
  return "The catalog table " + name + " in the folder " + folder + " is damaged: " + what +
         ".;Its plants and prices would be wrong, so the program does not start.;" + kWhatToDo;
}

} // namespace

const std::vector<std::string> &requiredCatalogTables() {
  static const std::vector<std::string> names = {"botnical.dbf", "common.dbf", "keyword.dbf", "rsozone.dbf",
                                                 "counties.dbf", "vx_cropp.dbf", "vx_pricf.dbf", "vx_nstat.dbf"};
  return names;
}

// One of these that is absent is no damage; `damageIn` leaves it out of the check.
const std::vector<std::string> &optionalCatalogTables() {
  static const std::vector<std::string> names = {"causes.dbf", "usdaclass.dbf", "ap_stype.dbf", "sk.dbf"};
  return names;
}

namespace {

std::string damageIn(const std::string &folder, CheckedTables *opened) {
  // The tables are checked side by side (each is read through its own open), and the damage of the
  // first in the order below is the one told, as when they were checked one after another.
  struct Checked {
    std::string file;
    bool keep;
    std::unique_ptr<tables::Table> table;
    std::string damage;
    // An exception that left a thread's function would end the program, so it is carried here and
    // thrown again in the calling thread.
    std::exception_ptr failed;
  };
  std::vector<Checked> all;
  for (const std::string &file : requiredCatalogTables()) all.push_back({file, opened != nullptr, nullptr, {}});
  // The tables used on demand are opened again when used: none is kept open for the run.
  for (const std::string &file : optionalCatalogTables())
    if (fileExists(folder, file)) all.push_back({file, false, nullptr, {}});
  // `all` must be complete before the first thread starts: each thread holds a reference to its
  // element, and adding another could move them.
  std::vector<std::thread> workers;
  workers.reserve(all.size());
  for (Checked &c : all)
    workers.emplace_back([&folder, &c] {
      try {
        c.damage = damageOf(folder, c.file, c.keep ? &c.table : nullptr);
      } catch (...) {
        c.failed = std::current_exception();
      }
    });
  // Results may be read only after every thread is joined, also when an early table is already
  // known to be damaged.
  for (std::thread &w : workers) w.join();
  for (Checked &c : all) {
    if (c.failed) std::rethrow_exception(c.failed);
    if (!c.damage.empty()) return c.damage;
  }
  // Tables are handed over only once all have passed, under the name in the list rather than the
  // spelling on disk.
  if (opened)
    for (Checked &c : all)
      if (c.table) (*opened)[c.file] = std::move(c.table);
  return {};
}

} // namespace

std::string catalogDamage(const std::string &folder) { return damageIn(folder, nullptr); }

std::string catalogDamage(const std::string &folder, CheckedTables &opened) {
  // Emptied first, so that tables from an earlier call do not remain if the check fails or throws.
  opened.clear();
  std::string damage = damageIn(folder, &opened);
  if (!damage.empty()) opened.clear();
  return damage;
}

} // namespace core::shell
