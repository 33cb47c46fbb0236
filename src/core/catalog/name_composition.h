#pragma once

#include "tables/decimal.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tables {
class RecordView;
class Table;
} // namespace tables

// Botanical names composed from their parts: genus and epithets in italic, the connecting words,
// cultivar and patent text upright.
namespace core::catalog {

// The parts of one `botnical` name, each without its surrounding blanks.
struct NameParts {
  bool crbrid = false;
  std::string genus;
  bool hybrid = false;
  std::string species;
  std::string subspecies;
  std::string variety;
  std::string cultivar;
  std::string patno;
};

NameParts namePartsOf(const tables::RecordView &botnical);

// The name as one plain text, e.g. "Acer rubrum 'Red Sunset'".
std::string makename(const NameParts &name);

// A stretch of the name in one style; a painter draws each run where the previous one ended.
struct NameRun {
  std::string text;
  bool italic = false;
  friend bool operator==(const NameRun &, const NameRun &) = default;
};

// The name as alternating italic and upright runs (empty parts dropped, neighbours of one style joined).
std::vector<NameRun> italname(const NameParts &name);

// The first name of kind `kind` ("B", "C" or "I") of plant `serial`, by the order `TYPE` (kind, then
// serial in 8), which is added to `botnical` when missing.
std::optional<NameParts> findName(tables::Table &botnical, std::string_view kind, std::int64_t serial);
// That name's runs; none when the plant has no name of that kind.
std::vector<NameRun> saybotanical(tables::Table &botnical, std::string_view kind, std::int64_t serial);

// --- Printed widths ------------------------------------------------------------------------------

// The characters whose printed widths the calibration measures, in the order of the width tables.
inline constexpr std::string_view kSampleText =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ 1234567890'~!@#$%^&*()_+|=\\/.,<>?[]{};:\"-";

// Added to a screen-measured width, per Arial size 8 to 11.
struct CorrectionFactors {
  std::array<double, 4> upright{};
  std::array<double, 4> italic{};
};

// The current printer's width tables: per Arial size and style, one 5-character number with 3
// decimals ("1.000") for each sample character in order. Empty until a printer's widths are loaded.
struct PrinterWidths {
  std::string arial8r, arial8i, arial9r, arial9i, arial10r, arial10i, arial11r, arial11i;
  CorrectionFactors corrections;

  // The widths a printer gets before it is calibrated: every character 1.000.
  static PrinterWidths neutral();
  // The table named by font, size and style letter ("R" when `style` is blank); null when there is
  // no such table (a font other than Arial, a size outside 8..11, a style other than R or I).
  const std::string *table(std::string_view font, int size, std::string_view style) const;
};

// Sum of the characters' numbers in the named width table; 0 without a table. A character outside
// the sample is measured as its unaccented letter (or a straight quote or hyphen for the typographic
// ones), and any other as "?".
tables::Decimal prtwidth(const PrinterWidths &widths, std::string_view text, std::string_view font, int size,
                         std::string_view style);

// The upright and italic print lines of a name, built side by side. Each pad adds blanks to one line
// until it reaches past the part just written on the other, and carries the overshoot so that the
// next pad makes up for it.
class OverlaidLines {
public:
  OverlaidLines(const PrinterWidths &widths, std::string font, int size);

  void addItalic(std::string_view part) { italic_ += part; }
  void addUpright(std::string_view part) { upright_ += part; }
  // Pads the upright line under an italic part `p` / the italic line under an upright part `q`. A
  // blank without width adds no blanks.
  void padnon(std::string_view p);
  void padital(std::string_view q);

  const std::string &italic() const { return italic_; }
  const std::string &upright() const { return upright_; }
  const tables::Decimal &italicOvershoot() const { return italicOver_; }
  const tables::Decimal &uprightOvershoot() const { return uprightOver_; }

private:
  tables::Decimal width(std::string_view s, const char *style) const;

  const PrinterWidths &widths_;
  std::string font_;
  int size_;
  std::string italic_, upright_;
  tables::Decimal italicOver_, uprightOver_;
};

// The italic print line when `part` is "I", else the upright line. Without usable widths (a blank of
// width 0 in either style, as before any calibration) the lines are laid out with the neutral widths,
// so that they still line up as well as equal widths allow.
std::string make_ital(const PrinterWidths &widths, const NameParts &name, std::string_view font, int size,
                      std::string_view part);

// --- Screen widths -------------------------------------------------------------------------------

// The platform's measure of a text on screen.
class TextMeasurer {
public:
  virtual ~TextMeasurer() = default;
  virtual double width(std::string_view text, std::string_view font, int size, std::string_view style,
                       bool italic) const = 0;
};

// The measured width in italic / upright, with the correction factor of the size added for Arial 8
// to 11, never below 0.
double italwidth(const TextMeasurer &measure, const CorrectionFactors &corrections, std::string_view text,
                 std::string_view font, int size, std::string_view style);
double nonitalwidth(const TextMeasurer &measure, const CorrectionFactors &corrections, std::string_view text,
                    std::string_view font, int size, std::string_view style);

} // namespace core::catalog
