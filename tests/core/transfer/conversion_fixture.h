#pragma once
// Staging records written by hand from the layouts, and a conversion run over the sample catalog
// with a scripted change state and county dialog.
#include "core/catalog/catalog.h"
#include "core/shell/lookups.h"
#include "core/transfer/import_convert.h"
#include "support/fake_ui.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    const core::transfer::Layout &layout = staging.empty() ? core::transfer::layoutOf(kind) : staging.front().layout();
    core::transfer::Staging table(layout), spent(layout);
    for (const Record &r : staging) table.add(r), spent.add(r);
    // The import spends its staging as it converts: it must come to what a reading that keeps it does.
    core::transfer::Conversion k = core::transfer::imp_convert(ctx, ui, kind, detail, std::move(spent));
    testing_support::FakeUi quiet;
    const core::transfer::Conversion kept = core::transfer::imp_convert(ctx, quiet, kind, detail, table);
    EXPECT_EQ(kept.errorrpt, k.errorrpt);
    EXPECT_EQ(kept.rows.size(), k.rows.size());
    for (std::size_t i = 0; i < std::min(kept.rows.size(), k.rows.size()); ++i) {
      const core::transfer::ConvRow &a = kept.rows[i], &b = k.rows[i];
      EXPECT_TRUE(a.r == b.r && a.catprice == b.catprice && a.reference == b.reference && a.dropped == b.dropped &&
                  a.insure == b.insure && a.allowcon == b.allowcon && a.allowfg == b.allowfg)
          << "row " << i;
    }
    return k;
  }
};

inline std::string pad(std::string_view s, std::size_t w) { return tables::text::pad(s, w); }

} // namespace conversion_fixture
