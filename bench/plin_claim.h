/*
 * Builds in memory the claim that the line item benchmarks work on, and opens a line item entry on
 * its first plant. The constructor makes the sizes, fills the working tables plant by plant, then
 * gives the screen a catalog whose lookups answer from those same sizes. The screen comes last,
 * when the tables are complete.
 */
#pragma once

// A claim of 20,000 lines, 2,000 of them on the plant its line item entry is open on.

#include "silent_ui.h"
#include "core/worksheet/plin_screen.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace plin_bench {

using namespace core::worksheet;

// The text must be a valid number, since the parsed result is dereferenced unchecked.
inline tables::Decimal dec(const char *s) { return *tables::Decimal::parse(s); }

inline constexpr int kPlants = 10, kLinesPerPlant = 2000;

// The catalog's lookups capture `this`, so a Claim must stay where it was built. `screen` is
// declared last and so is destroyed before the members it was built from.
struct Claim {
  SilentUi ui;
  WorkingTables w{1, 1};
  ClaimHeader header;
  std::vector<core::catalog::CropSize> sizes;
  PlantId plant = 0;
  std::unique_ptr<PlinScreen> screen;

  Claim() {
    header.coninstype = 3, header.fginstype = 3, header.zone = "07A", header.contndsmt = "Y";
    for (int s = 0; s < 40; ++s) {
      char position[8];
      std::snprintf(position, sizeof position, "5A%02d", s);
      sizes.push_back({"BE", "C", position, "#" + std::to_string(s + 1), dec("12.50")});
    }
    std::int64_t line_no = 0;
    for (int p = 0; p < kPlants; ++p) {
      Plant plant;
      plant.serial = 1000 + p, plant.ccode = "BE", plant.store_code = "A1 ", plant.cont_req = "05A-09B";
      plant.name = "Plant " + std::to_string(p);
      const PlantId id = w.addPlant(plant);
      // The local `plant` hides the member, hence `this->`.
      if (p == 0) this->plant = id;
      for (int l = 0; l < kLinesPerPlant; ++l) {
        // The 40 sizes repeat, giving 50 lines of each on a plant.
        const auto &size = sizes[std::size_t(l) % sizes.size()];
        Line line;
        line.line_no = ++line_no;
        line.sizetype = "C", line.pkg = pkgOf("C"), line.size = size.size, line.position = size.position;
        line.qty = 10 + l, line.mos_recovr = "  3.00", line.mos_market = dec("12.00");
        line.pct_value = 75, line.pct_damage = 25;
        // Consistent with the factors below: 12.50 x 1.15 = 14.375, rounded to 14.38, and 75
        // percent of that is 10.785, rounded to 10.79.
        line.price = dec("14.38"), line.price_a = dec("10.79"), line.price_cap = dec("14.38");
        line.subtotal = line.qty * 1438 / 100, line.subtotal_a = line.qty * 1079 / 100;
        line.field_id = "A1";
        w.addLine(id, line);
      }
    }
    LineCatalog c;
    c.practices = {true, false, false};
    c.factors = {dec("1.15"), dec("1.00"), dec("1.00")};
    c.sizes = [this](std::string_view, std::string_view) { return sizes; };
    // Matches on the size text alone, such as "#7"; an unknown size gives an empty result.
    c.find = [this](std::string_view, std::string_view, std::string_view size) -> std::optional<core::catalog::CropSize> {
      for (const auto &z : sizes)
        if (z.size == size) return z;
      return std::nullopt;
    };
    screen = std::make_unique<PlinScreen>(w, plant, header, c, ui);
  }
};

} // namespace plin_bench
