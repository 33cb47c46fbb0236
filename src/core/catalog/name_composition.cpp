/*
 * Turns the parts of a botanical name, read from a record or found by kind and serial, into three
 * forms: one plain string, a list of upright and italic runs, or two lines meant to be printed
 * over each other. In the overlaid form each line holds blanks where the other has text, so its
 * layout depends on character widths. Those widths come from per-font tables addressed through the
 * position of a character in the sample text. The measuring functions at the end take their widths
 * from a supplied measurer instead and adjust them by size.
 */
#include "core/catalog/name_composition.h"

#include "tables/table.h"
#include "tables/text.h"

#include <algorithm>

namespace core::catalog {
namespace text = tables::text;
using tables::Decimal;

// Width tables are addressed by position in this text, so changing its length or order would shift
// every later entry.
static_assert(kSampleText.size() == 94);

namespace {

std::string trimmed(const tables::RecordView &r, std::string_view field) { return std::string(r.trimmed(field)); }

bool iequals(std::string_view a, std::string_view b) { return text::upper(a) == text::upper(b); }

void addRun(std::vector<NameRun> &runs, std::string_view text, bool italic) {
  if (text.empty()) return;
  // Neighbouring pieces of the same style merge, so a new run starts only where the style changes.
  if (!runs.empty() && runs.back().italic == italic)
    runs.back().text += text;
  else
    runs.push_back({std::string(text), italic});
}

// Windows-1252 letters with accents, and the typographic quotes and dashes, measured as the sample
// characters they are drawn like.
char sampleStandIn(unsigned char c) {
  static constexpr std::string_view upperFold = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPs"; // 0xC0..0xDF
  static constexpr std::string_view lowerFold = "aaaaaaaceeeeiiiidnooooo?ouuuuypy"; // 0xE0..0xFF
  // The subtraction gives the index into the fold: 0xE9 is entry 9, an 'e'.
  if (c >= 0xE0) return lowerFold[c - 0xE0];
  if (c >= 0xC0) return upperFold[c - 0xC0];
  switch (c) {
  case 0x8A: return 'S';
  case 0x8C: return 'O';
  case 0x8E: return 'Z';
  case 0x9A: return 's';
  case 0x9C: return 'o';
  case 0x9E: return 'z';
  case 0x9F: return 'Y';
  case 0x91: case 0x92: return '\'';
  case 0x93: case 0x94: return '"';
  case 0x96: case 0x97: return '-';
  default: return '?';
  }
}

// Position (from 0) of a character's entry in the width tables.
std::size_t samplePosition(char c) {
  auto p = kSampleText.find(c);
  if (p == std::string_view::npos) p = kSampleText.find(sampleStandIn(static_cast<unsigned char>(c)));
  return p;
}

Decimal entryAt(const std::string &table, std::size_t position) {
  // Entries are five characters wide with no separator: position 2 reads characters 10 to 14. A
  // position past the end or an unparsable entry counts as zero.
  const std::size_t at = position * 5;
  if (at >= table.size()) return {};
  return Decimal::parse(std::string_view(table).substr(at, 5)).value_or(Decimal{});
}

// How many blanks of width `blank` reach `a`: the smallest whole number not below a / blank, and
// none when the blank has no width.
std::int64_t blanksFor(const Decimal &a, const Decimal &blank) {
  // Both values go to the finer scale so that whole numbers can be divided without rounding: 2.5
  // over 1.00 becomes 250 / 100, which is 2 with a remainder, hence 3 blanks.
  const int scale = std::max(a.scale(), blank.scale());
  const std::int64_t n = a.rescale(scale).mantissa(), d = blank.rescale(scale).mantissa();
  if (d <= 0 || n <= 0) return 0;
  std::int64_t q = n / d;
  if (n % d != 0) ++q;
  return q;
}

// Also false for a font or size without a table, since prtwidth then answers zero.
bool hasUsableBlank(const PrinterWidths &w, std::string_view font, int size) {
  return prtwidth(w, " ", font, size, "R") > Decimal{} && prtwidth(w, " ", font, size, "I") > Decimal{};
}

double corrected(double measured, const std::array<double, 4> &factors, std::string_view font, int size) {
  // The four factors belong to sizes 8 to 11 in order, so size 9 takes factors[1]. Other fonts and
  // sizes keep the measured width, apart from the floor at zero.
  if (iequals(font, "Arial") && size >= 8 && size <= 11) measured += factors[std::size_t(size - 8)];
  return std::max(measured, 0.0);
}

} // namespace

NameParts namePartsOf(const tables::RecordView &r) {
  // The values are matched to the fields by position; two text fields swapped here would still
  // compile.
  return {r.logical("crbrid"),         trimmed(r, "genus"),   r.logical("hybrid"),   trimmed(r, "species"),
          trimmed(r, "subspecies"),    trimmed(r, "variety"), trimmed(r, "cultivar"), trimmed(r, "patno")};
}

std::string makename(const NameParts &n) {
  std::string s;
  if (n.crbrid) s += "x ";
  s += n.genus;
  // This separator is written even when nothing follows, so a name of genus and species alone ends
  // in a blank.
  s += n.hybrid ? " x " : " ";
  if (!n.species.empty()) s += n.species + " ";
  if (!n.subspecies.empty()) s += "ssp. " + n.subspecies + " ";
  if (!n.variety.empty()) s += "var. " + n.variety + " ";
  if (!n.cultivar.empty()) s += "'" + n.cultivar + "'";
  if (!n.patno.empty()) s += " " + n.patno;
  return s;
}

std::vector<NameRun> italname(const NameParts &n) {
  std::vector<NameRun> runs;
  if (n.crbrid) addRun(runs, "x ", false);
  addRun(runs, n.genus, true);
  // From here on the connectors carry their own leading blank, so unlike makename a species at the
  // end leaves no trailing blank.
  addRun(runs, n.hybrid ? " x " : " ", false);
  addRun(runs, n.species, true);
  if (!n.subspecies.empty()) {
    addRun(runs, " ssp. ", false);
    addRun(runs, n.subspecies, true);
  }
  if (!n.variety.empty()) {
    addRun(runs, " var. ", false);
    addRun(runs, n.variety, true);
  }
  if (!n.cultivar.empty()) addRun(runs, " '" + n.cultivar + "'", false);
  if (!n.patno.empty()) addRun(runs, " " + n.patno, false);
  return runs;
}

std::optional<NameParts> findName(tables::Table &botnical, std::string_view kind, std::int64_t serial) {
  using tables::KeyPart;
  if (!botnical.hasTag("TYPE")) botnical.addTag({"TYPE", {KeyPart::text("type", 1), KeyPart::number("serial", 8)}});
  // The key is one kind character followed by the serial as eight; a kind of another length would
  // misalign the serial.
  if (kind.size() != 1) return std::nullopt;
  tables::Cursor c(botnical, "TYPE");
  if (!c.seek(std::string(kind) + text::key8(serial))) return std::nullopt;
  return namePartsOf(c.view());
}

std::vector<NameRun> saybotanical(tables::Table &botnical, std::string_view kind, std::int64_t serial) {
  const auto name = findName(botnical, kind, serial);
  return name ? italname(*name) : std::vector<NameRun>{};
}

PrinterWidths PrinterWidths::neutral() {
  std::string all;
  // Every character gets the width 1.000, in the five-character form entryAt reads, so padding
  // becomes a plain character count.
  for (std::size_t i = 0; i < kSampleText.size(); ++i) all += "1.000";
  return {all, all, all, all, all, all, all, all, {}};
}

const std::string *PrinterWidths::table(std::string_view font, int size, std::string_view style) const {
  if (!iequals(font, "Arial")) return nullptr;
  const std::string letter = text::trim(style).empty() ? "R" : text::upper(text::trim(style));
  const bool italic = letter == "I";
  if (!italic && letter != "R") return nullptr;
  switch (size) {
  case 8: return italic ? &arial8i : &arial8r;
  case 9: return italic ? &arial9i : &arial9r;
  case 10: return italic ? &arial10i : &arial10r;
  case 11: return italic ? &arial11i : &arial11r;
  default: return nullptr;
  }
}

Decimal prtwidth(const PrinterWidths &widths, std::string_view text, std::string_view font, int size,
                 std::string_view style) {
  const std::string *table = widths.table(font, size, style);
  Decimal sum;
  if (!table) return sum;
  for (char c : text) sum += entryAt(*table, samplePosition(c));
  return sum;
}

OverlaidLines::OverlaidLines(const PrinterWidths &widths, std::string font, int size)
    : widths_(widths), font_(std::move(font)), size_(size) {}

Decimal OverlaidLines::width(std::string_view s, const char *style) const {
  return prtwidth(widths_, s, font_, size_, style);
}

void OverlaidLines::padnon(std::string_view p) {
  const Decimal wp = width(p, "I");
  const std::int64_t n = blanksFor(wp + italicOver_ - uprightOver_, width(" ", "R"));
  const std::string blanks(std::size_t(n), ' ');
  upright_ += blanks;
  uprightOver_ = uprightOver_ + width(blanks, "R") - wp - italicOver_;
  // The italic lead has just been folded into uprightOver_; keeping it would count it twice.
  italicOver_ = Decimal{};
}

// Mirror of padnon: blanks on the italic line cover upright text q, and the surplus moves to
// italicOver_.
void OverlaidLines::padital(std::string_view q) {
  const Decimal wq = width(q, "R");
  const std::int64_t n = blanksFor(wq + uprightOver_ - italicOver_, width(" ", "I"));
  const std::string blanks(std::size_t(n), ' ');
  italic_ += blanks;
  italicOver_ = italicOver_ + width(blanks, "I") - wq - uprightOver_;
  uprightOver_ = Decimal{};
}

std::string make_ital(const PrinterWidths &widths, const NameParts &n, std::string_view font, int size,
                      std::string_view part) {
  static const PrinterWidths neutral = PrinterWidths::neutral();
  const bool usable = hasUsableBlank(widths, font, size);
  // Without a usable blank in both styles no padding could be computed, so the neutral widths step
  // in, with a font and size that PrinterWidths::table accepts.
  OverlaidLines lines(usable ? widths : neutral, usable ? std::string(font) : "Arial", usable ? size : 10);

  auto italicPart = [&](std::string_view p) {
    lines.addItalic(p);
    lines.padnon(p);
  };
  auto uprightPart = [&](std::string_view q) {
    lines.addUpright(q);
    lines.padital(q);
  };

  if (n.crbrid) uprightPart("x ");
  if (!n.genus.empty()) italicPart(n.genus);
  if (n.hybrid) {
    uprightPart(" x ");
  } else {
    // Both lines take a real blank here, without padding. With neutral widths, "Acer" and "rubrum"
    // give the italic line "Acer rubrum" and the upright line eleven blanks.
    lines.addItalic(" ");
    lines.addUpright(" ");
  }
  if (!n.species.empty()) italicPart(n.species);
  if (!n.subspecies.empty()) {
    uprightPart(" ssp. ");
    italicPart(n.subspecies);
  }
  if (!n.variety.empty()) {
    uprightPart(" var. ");
    italicPart(n.variety);
  }
  if (!n.cultivar.empty()) {
    // Directly after the genus a blank is already there, from the separator or the end of " x ",
    // so another is added only when a later part came between.
    if (!n.species.empty() || !n.subspecies.empty() || !n.variety.empty()) lines.addUpright(" ");
    // No italic text follows the cultivar, so the italic line is left unpadded from here.
    lines.addUpright("'" + n.cultivar + "'");
  }
  if (!n.patno.empty()) lines.addUpright(" " + n.patno);
  // One call returns one line, though both were built; the pair needs two calls with the same
  // name, widths, font and size to match.
  return text::prefixEquals(part, "I") ? lines.italic() : lines.upright();
}

double italwidth(const TextMeasurer &measure, const CorrectionFactors &corrections, std::string_view text,
                 std::string_view font, int size, std::string_view style) {
  // The flag and the factor set go together: true with the italic factors here, false with the
  // upright ones in nonitalwidth.
  return corrected(measure.width(text, font, size, style, true), corrections.italic, font, size);
}

double nonitalwidth(const TextMeasurer &measure, const CorrectionFactors &corrections, std::string_view text,
                    std::string_view font, int size, std::string_view style) {
  return corrected(measure.width(text, font, size, style, false), corrections.upright, font, size);
}

} // namespace core::catalog
