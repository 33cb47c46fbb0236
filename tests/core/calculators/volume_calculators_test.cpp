/*
 * Checks the pot and rectangular volume calculators through their screen models, with a fake Ui
 * that records hints, help calls and the help topic. A table of worked examples covers the
 * figures, and separate tests cover the class bounds, the entry format, the hints, and how the
 * entry functions handle the help topic and the menu hook. Text is set first and a box is then
 * left, because leaving is what calculates.
 */
#include "core/calculators/container_volume.h"
#include "core/calculators/vx_pot.h"
#include "core/calculators/vx_rect.h"
#include "support/fake_ui.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using core::calculators::Button;
using core::calculators::VolumeScreen;
using core::calculators::VxPot;
using core::calculators::VxRect;
using tables::Decimal;

// The result is dereferenced unchecked, so use it only with text that parses.
Decimal dec(const char *text) { return *Decimal::parse(text); }

// One worked example. The gallons follow from the volume after rounding: 1.5 by 1.5 by 26 is 58.5,
// shown as 59, and 59 / 231 gives 0.26 where 58.5 / 231 would give 0.25.
struct VolumeCase {
  const char *name;
  std::vector<const char *> entries; // three for a pot, five for a rectangular container, in field order
  // The box whose leaving triggers the calculation, which can change the result. For the 10.25
  // pot, 827 matches radii rounded to 5.13 when the top box is left last, and 825 matches the
  // exact 5.125 for the other two.
  int leftLast;
  std::int64_t volume;
  const char *gallons;
  const char *contClass;
};

// Expected figures were worked out independently with exact fractions and a 100-digit square root.
const VolumeCase kVolumeCases[] = {
    {"empty pot", {"0", "0", "0"}, VxPot::upperdiam, 0, "0.00", "N/A"},
    {"straight pot 6 by 6", {"6", "6", "6"}, VxPot::height, 170, "0.74", "1 gallon"},
    {"odd hundredth, top box left last", {"10.25", "10.25", "10"}, VxPot::upperdiam, 827, "3.58", "5 gallon"},
    {"odd hundredth, bottom box left last", {"10.25", "10.25", "10"}, VxPot::lowerdiam, 825, "3.57", "5 gallon"},
    {"odd hundredth, height box left last", {"10.25", "10.25", "10"}, VxPot::height, 825, "3.57", "5 gallon"},
    {"tapered pot, top box left last", {"14.35", "11.05", "12.5"}, VxPot::upperdiam, 1595, "6.90", "7 gallon"},
    {"tapered pot, height box left last", {"14.35", "11.05", "12.5"}, VxPot::height, 1592, "6.89", "7 gallon"},
    // 1963.5 exactly; dividing the height by 3 in binary floating point lands just below the half.
    {"pot exactly on a half", {"12.5", "12.5", "16"}, VxPot::height, 1964, "8.50", "10 gallon"},
    {"largest pot the boxes take", {"9999.99", "9999.99", "9999.99"}, VxPot::height, 785397643802,
     "3399989800.01", "n/a"},
    {"empty rectangular container", {"0", "0", "0", "0", "0"}, VxRect::height, 0, "0.00", "N/A"},
    {"tapered square 10 over 8", {"10", "10", "8", "8", "10"}, VxRect::height, 813, "3.52", "5 gallon"},
    {"rectangular top and bottom, irrational root", {"10", "8", "7", "6", "9"}, VxRect::uppers1, 540, "2.34",
     "2 gallon"},
    // Both exactly on a half with a whole root; binary floating point gives one cubic inch less.
    {"tapered square exactly on a half", {"6.5", "6.5", "5", "5", "26"}, VxRect::lowers2, 865, "3.74", "5 gallon"},
    {"straight square exactly on a half", {"1.5", "1.5", "1.5", "1.5", "26"}, VxRect::height, 59, "0.26",
     "1 quart"},
    // 999997000002.999999: the root must be right to the millionth.
    {"largest container the boxes take", {"9999.99", "9999.99", "9999.99", "9999.99", "9999.99"}, VxRect::height,
     999997000003, "4328991342.00", "n/a"},
};

// GoogleTest finds this by its name and argument type and prints the case's name in a failure
// instead of raw bytes.
void PrintTo(const VolumeCase &c, std::ostream *os) { *os << c.name; }

class VolumeCases : public ::testing::TestWithParam<VolumeCase> {};

// The number of entries picks the screen: three make a pot, otherwise it is a rectangular
// container. A straight 6 by 6 pot is 169.6 cubic inches, shown as 170, then 0.74 gallons and the
// class "1 gallon".
TEST_P(VolumeCases, LeavingABoxShowsVolumeGallonsAndClass) {
  const VolumeCase &c = GetParam();
  testing_support::FakeUi ui;
  std::unique_ptr<VolumeScreen> screen;
  if (c.entries.size() == 3) screen = std::make_unique<VxPot>(ui);
  else screen = std::make_unique<VxRect>(ui);
  // at() throws if a case has fewer entries than the screen has boxes, and the assertion stops a
  // case whose text is refused before it can compare stale figures.
  for (int f = 0; f < screen->fieldCount(); ++f) ASSERT_TRUE(screen->setText(f, c.entries.at(f))) << f;

  screen->enter(c.leftLast);
  screen->leave(c.leftLast);

  EXPECT_EQ(screen->volume(), c.volume);
  EXPECT_EQ(screen->containerText(), c.gallons);
  EXPECT_EQ(screen->contClass(), c.contClass);
}

INSTANTIATE_TEST_SUITE_P(Examples, VolumeCases, ::testing::ValuesIn(kVolumeCases),
                         [](const auto &info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so "empty pot" becomes "empty_pot". Two cases must still differ after
                           // that. The cast is needed because isalnum() is undefined for negative
                           // values.
                           std::string n;
                           for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// A box that is still empty counts as zero and gives a volume of 0 instead of an error. Setting
// the height back to 0 must also clear the earlier 170 and not leave it standing.
TEST(VolumeCalculators, RecalculatesWithTheValuesAsTheyStandAtEachLeave) {
  testing_support::FakeUi ui;
  VxPot pot(ui);
  pot.setText(VxPot::upperdiam, "6");
  pot.leave(VxPot::upperdiam); // no height yet
  EXPECT_EQ(pot.volume(), 0);
  EXPECT_EQ(pot.contClass(), "N/A");
  pot.setText(VxPot::lowerdiam, "6");
  pot.setText(VxPot::height, "6");
  pot.leave(VxPot::height);
  EXPECT_EQ(pot.volume(), 170);
  pot.setText(VxPot::height, "0");
  pot.leave(VxPot::height);
  EXPECT_EQ(pot.volume(), 0);
  EXPECT_EQ(pot.containerText(), "0.00");
}

// Each class runs from its lower bound inclusive to the next bound exclusive.
TEST(ContClass, BoundsBelongToTheClassAboveThem) {
  const struct {
    const char *from, *cls;
  } rows[] = {{"0.08", "Pot"},        {"0.20", "1 quart"},    {"0.40", "2 quart"},    {"0.60", "1 gallon"},
              {"1.38", "2 gallon"},   {"2.50", "3 gallon"},   {"3.40", "5 gallon"},   {"5.78", "7 gallon"},
              {"8.50", "10 gallon"},  {"11.98", "15 gallon"}, {"17.50", "20 gallon"}, {"22.50", "25 gallon"},
              {"29.80", "30 gallon"}, {"32.50", "35 gallon"}, {"37.50", "40 gallon"}, {"42.50", "45 gallon"},
              {"47.50", "50 gallon"}, {"52.50", "55 gallon"}, {"57.50", "60 gallon"}, {"62.50", "65 gallon"},
              {"67.50", "70 gallon"}, {"72.50", "75 gallon"}, {"77.50", "80 gallon"}, {"82.50", "85 gallon"},
              {"87.50", "90 gallon"}, {"92.50", "95 gallon"}, {"97.50", "100 gallon"}, {"124.50", "150 gallon"},
              {"174.50", "200 gallon"}, {"224.50", "250 gallon"}, {"274.50", "300 gallon"}, {"324.50", "n/a"}};
  // The class expected just under the current bound, which is the previous row's, so the rows must
  // stay in ascending order. At 0.60 the class is "1 gallon", and at 0.59 it is still "2 quart".
  std::string below = "N/A";
  for (const auto &r : rows) {
    const Decimal bound = dec(r.from);
    EXPECT_EQ(core::calculators::cont_class(bound), r.cls) << r.from;
    EXPECT_EQ(core::calculators::cont_class(bound - dec("0.01")), below) << r.from;
    // Shows that the figure is not rounded to hundredths first: 0.5999 would become 0.60 and move
    // up a class.
    EXPECT_EQ(core::calculators::cont_class(bound - dec("0.0001")), below) << r.from;
    below = r.cls;
  }
  // The two spellings are different results: "N/A" lies below the smallest class and "n/a" starts
  // at 324.50.
  EXPECT_EQ(core::calculators::cont_class(dec("0")), "N/A");
  EXPECT_EQ(core::calculators::cont_class(dec("1.37")), "1 gallon");
  EXPECT_EQ(core::calculators::cont_class(dec("99999")), "n/a");
}

TEST(VolumeCalculators, EntriesOutsideTheBoxFormatAreRefusedAndTheValueKept) {
  testing_support::FakeUi ui;
  VxRect rect(ui);
  ASSERT_TRUE(rect.setText(VxRect::uppers1, "12.5"));
  // Negative numbers, five whole digits, a third decimal and text that is no number are each
  // refused, and the 12.5 from before must survive all of them.
  for (const char *bad : {"-1", "10000", "1.234", "abc", "1..2", "-0.01"})
    EXPECT_FALSE(rect.setText(VxRect::uppers1, bad)) << bad;
  EXPECT_EQ(rect.value(VxRect::uppers1), dec("12.5"));
  EXPECT_EQ(rect.text(VxRect::uppers1), "12.50");

  const struct {
    // An empty box and a lone point both count as zero, spaces around the number are dropped, and
    // digits may be missing on one side of the point.
    const char *entry, *value;
  } good[] = {{"", "0"}, {".", "0"}, {" 7 ", "7"}, {"9999.99", "9999.99"}, {".5", "0.5"}, {"3.", "3"}};
  for (const auto &g : good) {
    EXPECT_TRUE(rect.setText(VxRect::height, g.entry)) << g.entry;
    EXPECT_EQ(rect.value(VxRect::height), dec(g.value)) << g.entry;
  }
  // The boxes refuse a minus sign, so a negative dimension can only be tested by calling the
  // calculation directly.
  EXPECT_THROW(core::calculators::frustum_pyramid_volume(dec("1"), dec("1"), dec("-1"), dec("1"), dec("1")),
               std::invalid_argument);
}

TEST(VolumeCalculators, StartEmptyAndShowEachHintOnEntry) {
  testing_support::FakeUi ui;
  VxPot pot(ui);
  VxRect rect(ui);
  // Nothing has been left yet, so the class is still blank; it becomes "N/A" only once a
  // calculation has come to zero.
  for (const VolumeScreen *s : {static_cast<const VolumeScreen *>(&pot), static_cast<const VolumeScreen *>(&rect)}) {
    for (int f = 0; f < s->fieldCount(); ++f) EXPECT_TRUE(s->value(f).isZero());
    EXPECT_EQ(s->volumeText(), "0");
    EXPECT_EQ(s->containerText(), "0.00");
    EXPECT_EQ(s->contClass(), "");
  }
  for (int f = 0; f < pot.fieldCount(); ++f) pot.enter(f);
  for (int f = 0; f < rect.fieldCount(); ++f) rect.enter(f);
  rect.enter(Button::sizeDefinitions);
  rect.enter(Button::exit);
  // The order is that of the enter() calls above: three pot boxes, five rectangular ones, two
  // buttons. The comparison is exact, down to the first and fifth dimension hints having no full
  // stop.
  EXPECT_EQ(ui.statuses,
            (std::vector<std::string>{"Enter diameter.", "Enter diameter.", "Enter height.", "Enter dimension",
                                      "Enter dimension.", "Enter dimension.", "Enter dimension.", "Enter dimension",
                                      "See help on Eligible Container Sizes", "Exit this screen."}));
}

// The entries own the help topic for as long as their screen is shown; Size Definitions borrows it.
template <class Screen, class Entry> void checkEntry(Entry entry) {
  testing_support::FakeUi ui;
  ui.topic = "Worksheet";
  // The checks inside the callback would be skipped silently if the entry never called it; this
  // flag catches that.
  bool shown = false;
  entry(ui, [&](Screen &s) {
    shown = true;
    EXPECT_EQ(ui.topic, "Volume Calculator");
    s.press(Button::sizeDefinitions);
    EXPECT_EQ(ui.helpShown, std::vector<std::string>{"Eligible Container Sizes"});
    // The help was opened under another topic, yet the screen's own topic must be back straight
    // after the press.
    EXPECT_EQ(ui.topic, "Volume Calculator");
    EXPECT_FALSE(s.closed());
    s.press(Button::exit);
    EXPECT_TRUE(s.closed());
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(ui.topic, "Worksheet");
}

// The wrappers give both entry functions the same shape, so that one template can drive either;
// the menu hook is left out.
TEST(VolumeCalculators, EntriesSetAndRestoreTheHelpTopic) {
  checkEntry<VxPot>([](core::Ui &ui, auto show) { core::calculators::vx_poti(ui, show); });
  checkEntry<VxRect>([](core::Ui &ui, auto show) { core::calculators::vx_recti(ui, show); });
}

// The exception must reach the caller and the old topic must still be restored on the way out.
TEST(VolumeCalculators, HelpTopicComesBackWhenTheScreenFails) {
  testing_support::FakeUi ui;
  ui.topic = "Worksheet";
  EXPECT_THROW(core::calculators::vx_poti(ui, [](VxPot &) { throw std::runtime_error("view failed"); }),
               std::runtime_error);
  EXPECT_EQ(ui.topic, "Worksheet");
}

// Counts the calls of the optional last argument. The pot comes back to its top box a second time,
// and the rectangular screen is entered at a button and then at a box; each count must still end
// at one.
TEST(VolumeCalculators, MenuHookRunsOnceOnTheFirstFocus) {
  testing_support::FakeUi ui;
  int potCalls = 0, rectCalls = 0;
  core::calculators::vx_poti(
      ui,
      [&](VxPot &s) {
        s.enter(VxPot::lowerdiam); // the pot installs the menu from its top box only
        EXPECT_EQ(potCalls, 0);
        s.enter(VxPot::upperdiam);
        s.enter(VxPot::height);
        s.enter(VxPot::upperdiam);
      },
      [&] { ++potCalls; });
  core::calculators::vx_recti(
      ui,
      [&](VxRect &s) {
        s.enter(Button::exit);
        s.enter(VxRect::uppers1);
      },
      [&] { ++rectCalls; });
  EXPECT_EQ(potCalls, 1);
  EXPECT_EQ(rectCalls, 1);
}

} // namespace
