#pragma once

#include "core/catalog/catalog.h"
#include "core/catalog/name_composition.h"
#include "core/shell/program_values.h"

#include <memory>

namespace core::shell {

// The program-wide values, in one object made once at start-up and handed to whoever needs them:
// the plain values, the open catalog and the current printer's width tables.
struct Globals : ProgramValues {
  // `arial8r` ... `arial11i`: the current printer's width tables, loaded by the report runner and
  // read by the botanical name composition; empty until a report is opened.
  catalog::PrinterWidths printerWidths;

  std::unique_ptr<catalog::Catalog> catalog; // the tables open for the whole run
};

} // namespace core::shell
