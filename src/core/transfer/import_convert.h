#pragma once

#include "core/clients/chgs_screen.h"
#include "core/shell/ui.h"
#include "core/transfer/transfer_text.h"

#include <functional>
#include <string>
#include <vector>

namespace core::catalog {
class Catalog;
}

// The conversion of an imported file: every staging record re-checked and re-priced against the
// catalog of the claim's region under the terms the adjuster confirms, with every change and every
// drop written to the exception text.
namespace core::transfer {

// One row of the converted table. The claim columns are held in a record of the claim file layout,
// whatever the source; a plant list's grower's price and reference ride beside it.
struct ConvRow {
  explicit ConvRow(Record record) : r(std::move(record)) {}
  Record r;
  Decimal catprice;
  std::string reference;
  bool insure = true, allowcon = true, allowfg = true;
  bool dropped = false; // invisible to the storing steps; its position keeps its line number
};

struct ConvertContext {
  const catalog::Catalog &catalog;
  const tables::Table &vx_nstat;
  std::vector<std::string> stateNames; // the client screen's state choice
  std::function<void(clients::ChgsScreen &)> showChgs; // runs the dialog until it closes
  // Told the lines converted so far, now and then; false stops the conversion.
  std::function<bool(std::size_t converted)> progress;
};

struct Conversion {
  std::vector<ConvRow> rows;      // `tempimp`, dropped rows included
  std::string errorrpt;           // the exception text `info`
  clients::ChgsValues terms;      // as the dialog left them
  std::string rso;                // the list's regional office
  bool canceled = false;          // the user stopped it: nothing of it is to be stored
  std::size_t kept() const;
  const ConvRow *first() const;   // the first kept row, or none
};

// `imp_convert`: `lb_detail` 1 plant names only, 2 names and line items.
Conversion imp_convert(const ConvertContext &context, Ui &ui, Kind source, int lb_detail,
                       const Staging &textimpo);
// The same, spending the staging: its rows go as they are converted, so that a large file is held
// once, as staging or as converted rows, not as both.
Conversion imp_convert(const ConvertContext &context, Ui &ui, Kind source, int lb_detail, Staging &&textimpo);

} // namespace core::transfer
