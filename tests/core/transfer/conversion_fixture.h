#pragma once
// Staging records written by hand from the layouts, and a conversion run over the sample catalog
// with a scripted change state and county dialog.
#include "core/catalog/catalog.h"
#include "core/shell/lookups.h"
#include "core/transfer/import_convert.h"
#include "support/fake_ui.h"
#include "tables/text.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace conversion_fixture {

using core::transfer::Kind;
using core::transfer::Record;
using Values = std::map<std::string, std::string>;

inline const std::string kCatalog = APPRAISAL_BINARY_DIR "/catalog/";

// A record of the kind's layout: the list's values, then the line's; numbers given as text.
inline Record stagingRecord(Kind kind, const Values &list, const Values &line) {
  const auto &layout = core::transfer::layoutOf(kind);
  Record r(layout);
  auto put = [&](const Values &values) {
    for (const auto &[column, value] : values) {
      const std::size_t i = layout.indexOf(column);
      switch (layout[i].type) {
      case core::transfer::ColumnType::numeric: r.setNumberAt(i, tables::Decimal::parse(value).value()); break;
      case core::transfer::ColumnType::logical: r.setLogicalAt(i, value == "T"); break;
      default: r.setTextAt(i, value);
      }
    }
  };
  put(list);
  put(line);
  r.setText("version", core::transfer::tagOf(kind));
  return r;
}

struct Converting {
  core::catalog::Catalog catalog{kCatalog};
  std::unique_ptr<tables::Table> vx_nstat = catalog.openReference("vx_nstat");
  testing_support::FakeUi ui;
  // What the user does in the dialog before Save; by default insurance types not chosen yet become
  // "Buy-Up by Share".
  std::function<void(core::clients::ChgsScreen &)> inDialog;

  std::string name(std::int64_t serial) { return core::shell::bcom_name(catalog.botnical(), serial); }

  core::transfer::Conversion convert(Kind kind, const std::vector<Record> &staging, int detail = 2) {
    using core::clients::ChgsControl;
    core::transfer::ConvertContext ctx{catalog, *vx_nstat, core::shell::stateNames(*vx_nstat),
                                       [&](core::clients::ChgsScreen &d) {
                                         if (inDialog) inDialog(d);
                                         if (d.text(ChgsControl::cmbConINSType).empty()) d.choose(ChgsControl::cmbConINSType, 2);
                                         if (d.text(ChgsControl::CmbFGInsType).empty()) d.choose(ChgsControl::CmbFGInsType, 2);
                                         d.press(ChgsControl::CmdClose);
                                       }};
    core::transfer::Staging table(staging.empty() ? core::transfer::layoutOf(kind) : staging.front().layout());
    for (const Record &r : staging) table.add(r);
    return core::transfer::imp_convert(ctx, ui, kind, detail, table);
  }
};

inline std::string pad(std::string_view s, std::size_t w) { return tables::text::pad(s, w); }

} // namespace conversion_fixture
