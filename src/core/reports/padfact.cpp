/*
 * Keeps each printer's width tables in a table under g_home, which is opened afresh for every
 * lookup and every store. Both paths turn away a blank name, open or create the table, pad the
 * name to a key and scan for its record. widthFields pairs the field names with the members of
 * PrinterWidths and drives creating, reading and writing alike, so a change there alters all
 * three.
 */
#include "core/reports/padfact.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/shell/files.h"
#include "tables/table.h"
#include "tables/text.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace core::reports {
namespace text = tables::text;
using catalog::PrinterWidths;

namespace {

std::unique_ptr<tables::Table> openPadfact(const std::string &g_home) {
  const std::string path = shell::findFile(g_home, kPadfactFile);
  std::unique_ptr<tables::Table> t;
  if (!path.empty()) {
    t = tables::Table::open(path);
  } else {
    // A folder that cannot be made is reported as a TableError, the type callers already catch for
    // table failures.
    if (!shell::makeFolder(g_home, shell::FolderAccess::user)) throw tables::TableError("Cannot create the program folder " + g_home);
    std::vector<tables::FieldDef> fields{{"printer", 'C', int(kPrinterFieldWidth), 0}};
    for (const WidthField &f : widthFields()) fields.push_back({f.name, 'M', 10, 0});
    t = tables::Table::create(g_home + kPadfactFile, fields);
  }
  // The calibration is this user's, whatever the umask made of it.
  for (const char *name : {kPadfactFile, "padfact.fpt"}) {
    const std::string file = shell::findFile(g_home, name);
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link is not a regular file here and is left
    // alone. The mask only takes permissions away: 0644 becomes 0600, while 0400 stays 0400.
    if (!file.empty() && ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077))
      ::chmod(file.c_str(), st.st_mode & 0600);
  }
  return t;
}

// The record of the printer, or 0.
std::uint32_t find(const tables::Table &padfact, const std::string &key) {
  const int fPrinter = padfact.fieldIndex("printer");
  std::uint32_t found = 0;
  padfact.scan([&](const tables::RecordView &r) {
    // The whole field is compared, trailing blanks included, so the key must come from printerKey.
    // Returning true goes on to the next record; false ends the scan at the first match.
    if (r.raw(fPrinter) != key) return true;
    found = r.recno();
    return false;
  });
  return found;
}

// Changes only the record in memory; the caller still has to append or update it.
void setTables(tables::Record &r, const PrinterWidths &widths) {
  for (const WidthField &f : widthFields()) r.setMemo(f.name, widths.*f.table);
}

} // namespace

std::string widthEntry(double columns) {
  if (!(columns >= 0)) columns = 0; // NaN as well
  const double rounded = std::round(columns * 1000) / 1000;
  char buf[16];
  // The cap follows the rounding: 9.9996 rounds to 10 and is held at 9.999, where printing it
  // would take six characters and shift the entries after it.
  std::snprintf(buf, sizeof buf, "%5.3f", std::min(rounded, 9.999));
  return buf;
}

const WidthField (&widthFields())[8] {
  static const WidthField fields[8] = {
      {"arial8r", &PrinterWidths::arial8r},   {"arial9r", &PrinterWidths::arial9r},
      {"arial10r", &PrinterWidths::arial10r}, {"arial11r", &PrinterWidths::arial11r},
      {"arial8i", &PrinterWidths::arial8i},   {"arial9i", &PrinterWidths::arial9i},
      {"arial10i", &PrinterWidths::arial10i}, {"arial11i", &PrinterWidths::arial11i}};
  return fields;
}

std::string printerKey(std::string_view name) { return text::pad(name, kPrinterFieldWidth); }

PrinterWidths getpadfactor(const std::string &g_home, std::string_view name, Ui &ui) {
  // A blank name is no printer: such a record would stand for every unnamed output at once.
  if (text::trim(name).empty()) return PrinterWidths::neutral();
  auto padfact = openPadfact(g_home);
  const std::string key = printerKey(name);
  if (const std::uint32_t recno = find(*padfact, key)) {
    PrinterWidths widths;
    const tables::Record r = padfact->read(recno);
    for (const WidthField &f : widthFields()) widths.*f.table = r.memo(f.name);
    return widths;
  }
  const PrinterWidths widths = PrinterWidths::neutral();
  tables::Record r = padfact->blank();
  r.set("printer", key);
  setTables(r, widths);
  padfact->append(r);
  // The record is already appended, so the next lookup finds it and the message is not repeated
  // for this printer.
  ui.alert(kNewPrinterMessage);
  return widths;
}

void storePadfactor(const std::string &g_home, std::string_view name, const PrinterWidths &widths) {
  if (text::trim(name).empty()) return;
  auto padfact = openPadfact(g_home);
  const std::string key = printerKey(name);
  if (const std::uint32_t recno = find(*padfact, key)) {
    tables::Record r = padfact->read(recno);
    setTables(r, widths);
    padfact->update(r);
    return;
  }
  tables::Record r = padfact->blank();
  r.set("printer", key);
  setTables(r, widths);
  padfact->append(r);
}

} // namespace core::reports
