/*
 * Checks how a plant name goes from its parts to plain text, to italic and upright runs, and to a
 * pair of overlaid lines where blanks in one line hold the place of text in the other. Names and
 * width tables are built by hand, so the expected blanks can be worked out on paper. The widths
 * that prtwidth sums decide the padding, and each pad carries its overshoot into the next one, so
 * the order of calls on OverlaidLines matters. Screen widths are tested apart from this, with a
 * measurer that stands in for real fonts.
 */
#include "core/catalog/name_composition.h"

#include "support/catalog_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace cat = core::catalog;
using tables::Decimal;
using namespace testing_support;

namespace {

Decimal dec(const char *s) { return Decimal::parse(s).value(); }

// The two hybrid flags are not set here; the expected texts contain no "x " and so rely on both
// being false by default.
cat::NameParts acerRedSunset() {
  cat::NameParts n;
  n.genus = "Acer";
  n.species = "rubrum";
  n.cultivar = "Red Sunset";
  return n;
}

// A width table of 94 entries, 1.000 except where given.
std::string widthTable(const std::map<char, const char *> &widths = {}) {
  // Entries are joined without separators and read five characters at a time, so an override of
  // any other length would shift every entry after it.
  std::string t;
  for (char c : cat::kSampleText) {
    const auto it = widths.find(c);
    t += it == widths.end() ? "1.000" : it->second;
  }
  return t;
}

// Italic widths that make "Acer" 3.4 and "rubrum" 5.2 wide; upright everything 1.000.
cat::PrinterWidths acerWidths(const char *italicBlank = "1.000") {
  // "Acer" is 1.0 + 3 × 0.8 = 3.4 and "rubrum" is 2 × 0.8 + 4 × 0.9 = 5.2. With an upright blank
  // of exactly 1.0, the number of blanks under a word is simply the rounded-up width still to be
  // covered.
  cat::PrinterWidths w;
  w.arial10r = widthTable();
  w.arial10i = widthTable(
      {{'A', "1.000"}, {'c', "0.800"}, {'e', "0.800"}, {'r', "0.800"}, {'u', "0.900"}, {'b', "0.900"},
       {'m', "0.900"}, {' ', italicBlank}});
  return w;
}

TEST(Makename, ComposesThePartsAsOnePlainText) {
  // The genus and each epithet bring a blank after them, so a name that stops there ends in a
  // blank. The last field brings its own blank in front, which gives two blanks after "rubrum" but
  // one after a closing quote.
  const struct {
    cat::NameParts name;
    const char *text;
  } cases[] = {
      {acerRedSunset(), "Acer rubrum 'Red Sunset'"},
      {{false, "Acer", false, "", "", "", "Red Sunset", ""}, "Acer 'Red Sunset'"},
      {{false, "Acer", false, "rubrum", "", "", "", "PP 1234"}, "Acer rubrum  PP 1234"},
      {{true, "Chitalpa", false, "tashkentensis", "", "", "", ""}, "x Chitalpa tashkentensis "},
      {{false, "Abelia", true, "grandiflora", "", "", "", ""}, "Abelia x grandiflora "},
      {{false, "Pinus", false, "mugo", "", "pumilio", "", ""}, "Pinus mugo var. pumilio "},
      {{false, "Picea", false, "glauca", "albertiana", "", "Conica", "PP 9"},
       "Picea glauca ssp. albertiana 'Conica' PP 9"},
  };
  for (const auto &c : cases) EXPECT_EQ(cat::makename(c.name), c.text);
}

TEST(Italname, AlternatesItalicAndUprightRuns) {
  using R = cat::NameRun;
  EXPECT_EQ(cat::italname(acerRedSunset()),
            (std::vector<R>{{"Acer", true}, {" ", false}, {"rubrum", true}, {" 'Red Sunset'", false}}));
  // Unlike makename, the runs do not end in a blank when the last part is an epithet.
  EXPECT_EQ(cat::italname({true, "Abelia", true, "grandiflora", "", "", "", ""}),
            (std::vector<R>{{"x ", false}, {"Abelia", true}, {" x ", false}, {"grandiflora", true}}));
  EXPECT_EQ(cat::italname({false, "Picea", false, "glauca", "albertiana", "nana", "", "PP 9"}),
            (std::vector<R>{{"Picea", true},
                            {" ", false},
                            {"glauca", true},
                            {" ssp. ", false},
                            {"albertiana", true},
                            {" var. ", false},
                            {"nana", true},
                            {" PP 9", false}}));
  // Without species the blank after the genus and the cultivar's leading blank are one upright run.
  EXPECT_EQ(cat::italname({false, "Acer", false, "", "", "", "Red Sunset", ""}),
            (std::vector<R>{{"Acer", true}, {"  'Red Sunset'", false}}));
}

TEST(Saybotanical, FindsTheFirstNameOfTheKindByTypeOrder) {
  TempFolder folder;
  // Number 7 is stored under both "B" and "C", with the "B" record first, so a lookup by number
  // alone would return the name without the cultivar.
  auto botnical = makeBotnical(folder, {
                                           {7, "B", "Acer rubrum", "Acer", "rubrum"},
                                           {77, "C", "Quercus alba", "Quercus", "alba"},
                                           {7, "C", "Acer rubrum 'Red Sunset'", "Acer", "rubrum", "", "", "Red Sunset"},
                                       });
  EXPECT_EQ(cat::saybotanical(*botnical, "C", 7), cat::italname(acerRedSunset()));
  EXPECT_EQ(cat::findName(*botnical, "B", 7)->cultivar, "");
  EXPECT_TRUE(cat::saybotanical(*botnical, "I", 7).empty());
  // 70 must find nothing, although 7 and 77 are both stored under "C".
  EXPECT_TRUE(cat::saybotanical(*botnical, "C", 70).empty());
}

TEST(Prtwidth, SumsTheNumbersOfTheSampleCharacters) {
  // Only the two size 9 tables are filled. The size 8 case therefore reaches an empty table, while
  // size 12 has none to reach; both come to 0.
  cat::PrinterWidths w;
  w.arial9i = widthTable({{'a', "0.500"}, {'b', "0.750"}, {'\\', "0.333"}, {'"', "0.412"}, {'-', "0.301"}});
  w.arial9r = widthTable({{'a', "0.600"}, {'e', "0.700"}, {'?', "0.900"}});
  const struct {
    const char *text, *font;
    int size;
    const char *style, *width;
  } cases[] = {
      {"ab", "Arial", 9, "I", "1.250"},
      {"ab", "ARIAL", 9, "i", "1.250"},
      {"\\\"-", "Arial", 9, "I", "1.046"}, // the last entries and the backslash are where they belong
      {"aa", "Arial", 9, "", "1.200"},      // a blank style is upright
      {"aa", "Arial", 9, "R", "1.200"},
      {"", "Arial", 9, "I", "0"},
      {"ab", "Arial", 8, "I", "0"},        // an empty width table
      {"ab", "Arial", 12, "I", "0"},       // no table for the size
      {"ab", "Times", 9, "I", "0"},        // nor for the font
      {"ab", "Arial", 9, "B", "0"},        // nor for the style
      {"\xe9\xe8", "Arial", 9, "R", "1.400"}, // accented letters are measured as their letter
      {"\x99", "Arial", 9, "R", "0.900"},      // anything else outside the sample as "?"
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " " << c.font << c.size << c.style);
    EXPECT_EQ(cat::prtwidth(w, c.text, c.font, c.size, c.style), dec(c.width));
  }
  w.arial10r = "1.0000.500"; // a short table: characters past its end are 0 wide
  // The ten characters hold two entries, 1.000 and 0.500; the remaining letter adds 0, giving 1.5.
  EXPECT_EQ(cat::prtwidth(w, "abc", "Arial", 10, "R"), dec("1.5"));
}

TEST(MakeItal, TheWorkedExampleLinesUp) {
  const auto w = acerWidths();
  // The italic line stops at its last italic word; it is not padded out under the cultivar,
  // because nothing italic follows.
  EXPECT_EQ(cat::make_ital(w, acerRedSunset(), "Arial", 10, "I"), "Acer rubrum");
  // Ten of the blanks stand under "Acer rubrum" and the eleventh is the one in front of the
  // cultivar.
  EXPECT_EQ(cat::make_ital(w, acerRedSunset(), "Arial", 10, "R"), std::string(11, ' ') + "'Red Sunset'");
  // A style other than "I" selects the upright line.
  EXPECT_EQ(cat::make_ital(w, acerRedSunset(), "Arial", 10, "x"), std::string(11, ' ') + "'Red Sunset'");

  cat::OverlaidLines lines(w, "Arial", 10);
  lines.addItalic("Acer");
  lines.padnon("Acer");
  EXPECT_EQ(lines.upright(), "    ");
  EXPECT_EQ(lines.uprightOvershoot(), dec("0.6"));
  // The separating blank goes into both lines and is 1.0 wide in each, so the overshoot of 0.6 is
  // unchanged.
  lines.addItalic(" ");
  lines.addUpright(" ");
  lines.addItalic("rubrum");
  lines.padnon("rubrum");
  // The 0.6 already gained is deducted, so "rubrum" needs 5.2 - 0.6 = 4.6, or 5 blanks. That makes
  // 4 + 1 + 5 = 10, against an italic width of 3.4 + 1.0 + 5.2 = 9.6. Without the carry, 6 blanks
  // would be added and the lines would drift apart.
  EXPECT_EQ(lines.upright(), std::string(10, ' '));
  EXPECT_EQ(lines.uprightOvershoot(), dec("0.4"));
}

TEST(MakeItal, OvershootsCarryAcrossBothKindsOfPad) {
  // Italic blank 0.6: "x " (2.0) needs 4 italic blanks (2.4), and the 0.4 carried over is made up
  // under "Acer": ceiling((3.4 + 0.4) / 1.0) = 4 upright blanks, leaving 0.2; then " x " (3.0 + 0.2)
  // needs 6 italic blanks (3.6), and "rubrum" ceiling((5.2 + 0.4) / 1.0) = 6.
  const auto w = acerWidths("0.600");
  const cat::NameParts n{true, "Acer", true, "rubrum", "", "", "", "PP 12"};
  const std::string blanks4(4, ' '), blanks6(6, ' ');
  EXPECT_EQ(cat::make_ital(w, n, "Arial", 10, "I"), blanks4 + "Acer" + blanks6 + "rubrum");
  EXPECT_EQ(cat::make_ital(w, n, "Arial", 10, "R"), "x " + blanks4 + " x " + blanks6 + " PP 12");
}

TEST(MakeItal, SubspeciesVarietyAndNoBlankBeforeACultivarWithoutEpithet) {
  const auto w = acerWidths();
  // The five blanks are four under "Acer" and the one after the genus. The cultivar adds none of
  // its own here, whereas italname gives two blanks for the same name.
  EXPECT_EQ(cat::make_ital(w, {false, "Acer", false, "", "", "", "Red Sunset", ""}, "Arial", 10, "R"),
            "     'Red Sunset'");
  EXPECT_EQ(cat::make_ital(w, {false, "Acer", false, "", "", "", "Red Sunset", ""}, "Arial", 10, "I"), "Acer ");
  // " ssp. " is 6.0 upright; with the 0.6 left over from "Acer" it needs 7 italic blanks, leaving
  // 0.4 for "rubrum" to make up: ceiling(5.2 + 0.4) = 6 upright blanks.
  const cat::NameParts ssp{false, "Acer", false, "", "rubrum", "", "Sun", ""};
  EXPECT_EQ(cat::make_ital(w, ssp, "Arial", 10, "I"), "Acer " + std::string(7, ' ') + "rubrum");
  // The line opens with four blanks under "Acer" plus the separator. With an epithet present, the
  // cultivar does get its own leading blank.
  EXPECT_EQ(cat::make_ital(w, ssp, "Arial", 10, "R"), std::string(5, ' ') + " ssp. " + std::string(6, ' ') + " 'Sun'");
}

TEST(MakeItal, WithoutWidthsFallsBackToEqualWidths) {
  const cat::PrinterWidths none;
  const auto neutral = cat::PrinterWidths::neutral();
  const auto n = acerRedSunset();
  EXPECT_EQ(cat::make_ital(none, n, "Arial", 10, "I"), "Acer rubrum");
  // With equal widths every character needs exactly one blank: 4 + 1 + 6 + 1 = 12, one more than
  // with the narrower italic widths above.
  EXPECT_EQ(cat::make_ital(none, n, "Arial", 10, "R"), std::string(12, ' ') + "'Red Sunset'");
  EXPECT_EQ(cat::make_ital(none, n, "Arial", 10, "R"), cat::make_ital(neutral, n, "Arial", 10, "R"));

  cat::PrinterWidths uprightOnly;
  // The italic table is still empty, and one missing table is enough to make both styles neutral.
  // The upright blank of 0.500 must have no influence, since mixing real and neutral widths would
  // give a meaningless ratio.
  uprightOnly.arial10r = widthTable({{' ', "0.500"}});
  EXPECT_EQ(cat::make_ital(uprightOnly, n, "Arial", 10, "R"), cat::make_ital(neutral, n, "Arial", 10, "R"));
  EXPECT_EQ(cat::make_ital(none, n, "Courier", 10, "R"), cat::make_ital(neutral, n, "Arial", 10, "R"));

  // The neutral fallback belongs to make_ital; OverlaidLines uses the widths it is given. When the
  // blank has no width, a pad adds nothing.
  cat::OverlaidLines lines(none, "Arial", 10); // padding itself never divides by a zero width
  lines.padnon("Acer");
  lines.padital(" x ");
  EXPECT_EQ(lines.upright(), "");
  EXPECT_EQ(lines.italic(), "");
}

// Counts characters and makes italic twice as wide as upright, so a function that passes the wrong
// style flag gives a visibly different result.
class FixedMeasure : public cat::TextMeasurer {
public:
  double width(std::string_view text, std::string_view, int, std::string_view, bool italic) const override {
    return double(text.size()) * (italic ? 2.0 : 1.0);
  }
};

TEST(ScreenWidths, MeasuredWidthPlusTheCorrectionOfArialSizes) {
  const FixedMeasure measure;
  cat::CorrectionFactors f;
  // Default correction factors are zero, so the measured widths come back unchanged: 3 × 2.0 and 3
  // × 1.0.
  EXPECT_DOUBLE_EQ(cat::italwidth(measure, f, "abc", "Arial", 9, ""), 6.0);
  EXPECT_DOUBLE_EQ(cat::nonitalwidth(measure, f, "abc", "Arial", 9, ""), 3.0);
  // The tests show size 9 using index 1 and size 11 using index 3. The two styles have separate
  // corrections, added once per text and not per character: 6.0 + 0.5 = 6.5.
  f.italic[1] = 0.5;
  f.upright[1] = -0.25;
  f.upright[3] = -10.0;
  EXPECT_DOUBLE_EQ(cat::italwidth(measure, f, "abc", "Arial", 9, ""), 6.5);
  EXPECT_DOUBLE_EQ(cat::nonitalwidth(measure, f, "abc", "Arial", 9, ""), 2.75);
  // Index 1 is still set, but the correction applies to Arial only; size 12 has no correction
  // either.
  EXPECT_DOUBLE_EQ(cat::italwidth(measure, f, "abc", "Times", 9, ""), 6.0);
  EXPECT_DOUBLE_EQ(cat::italwidth(measure, f, "abc", "Arial", 12, ""), 6.0);
  EXPECT_DOUBLE_EQ(cat::nonitalwidth(measure, f, "abc", "Arial", 11, ""), 0.0); // never below 0
}

} // namespace
