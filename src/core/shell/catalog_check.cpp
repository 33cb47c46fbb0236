/*
 * Checks the catalog's tables one after another and turns the first failure into a message for the
 * user. A required table fails when it is missing or damaged, an optional one only when it is
 * present and damaged. An empty string means the check passed, both from `damageOf` and from
 * `catalogDamage`.
 */
#include "core/shell/catalog_check.h"

#include "core/shell/files.h"
#include "tables/table_check.h"

namespace core::shell {

namespace {

constexpr const char *kWhatToDo = "Install the plant catalog again into that folder, or restore it from a backup, "
                                  "then start the program again.";

std::string damageOf(const std::string &folder, const std::string &file) {
  std::string path = findFile(folder, file);
  if (path.empty()) return "The catalog table " + file + " is missing from the folder " + folder + ".;" + kWhatToDo;
  tables::CheckReport r = tables::checkTable(path, {}, 3);
  if (r.ok()) return {};
  // The name is shown as the disk spells it, which may differ in case from the name asked for.
  std::string name = path.substr(path.rfind('/') + 1);
  std::string what = !r.opened ? std::string("it cannot be opened")
                               : r.problems.empty() ? std::string("it is damaged") : r.problems.front();
  // The first problem is already in the text, so it is not counted again: 3 listed and 4
  // unreported give 3 + 4 - 1 = 6 more. Nothing is subtracted from an empty list, where the
  // unsigned count could wrap around.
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

const std::vector<std::string> &optionalCatalogTables() {
  static const std::vector<std::string> names = {"causes.dbf", "usdaclass.dbf", "ap_stype.dbf", "sk.dbf"};
  return names;
}

std::string catalogDamage(const std::string &folder) {
  for (const std::string &file : requiredCatalogTables())
    if (std::string d = damageOf(folder, file); !d.empty()) return d;
  // The presence test must come first, because `damageOf` reports an absent file as a fault.
  for (const std::string &file : optionalCatalogTables())
    if (fileExists(folder, file))
      if (std::string d = damageOf(folder, file); !d.empty()) return d;
  return {};
}

} // namespace core::shell
