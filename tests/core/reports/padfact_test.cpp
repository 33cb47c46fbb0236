/*
 * Checks how character widths are measured on a printer, stored under its name and read back to
 * size text. A scripted printer advances by known amounts, so the expected widths can be worked
 * out by hand. prtcalib drives that printer and returns the widths, storePadfactor writes them to
 * the table in the given folder, and getpadfactor reads them back, or adds a neutral record and
 * raises an alert for a new name. Tests that touch the table use a temporary folder of their own,
 * so records and alerts start from nothing.
 */
#include "core/reports/calibration.h"
#include "core/reports/padfact.h"
#include "core/reports/report_screen.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "tables/table.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <map>

namespace {

using core::catalog::kSampleText;
using core::catalog::PrinterWidths;
using core::catalog::prtwidth;

// A printer whose characters advance by known amounts: wider in bigger sizes, italic a little less.
class FakePrinter : public core::reports::CalibrationPrinter {
public:
  int offlineFor = 0; // asks that answer "off line" before it is ready
  std::vector<std::tuple<int, double, std::string, int, bool>> said;
  bool ended = false;

  static double advance(char c, int size, bool italic) {
    // Distinct widths per kind of character show up a table entry that lands in the wrong place.
    // An upright "A" in size 10 is 1.25, and in size 8 italic it is 1.25 * 0.8 - 0.125 = 0.875.
    const double base = c == ' ' ? 0.5 : (c >= 'A' && c <= 'Z') ? 1.25 : c == 'i' ? 0.375 : 1.0;
    return base * size / 10.0 - (italic ? 0.125 : 0.0);
  }
  // The count drops on each ask, so a value of 2 answers true twice and false from the third ask
  // on.
  bool offline() override { return offlineFor-- > 0; }
  double say(int row, double column, std::string_view text, int size, bool italic) override {
    said.emplace_back(row, column, std::string(text), size, italic);
    double w = 0;
    for (char c : text) w += advance(c, size, italic);
    // The result is the column after the text, so a caller gets the width by subtracting the
    // column it passed in.
    return column + w;
  }
  void end() override { ended = true; }
};

TEST(WidthEntries, AreFiveCharactersWithThreeDecimals) {
  struct Case {
    double value;
    // 0.5625 rounds up to 0.563. Values that do not fit the five characters are clamped: negatives
    // and NaN to 0.000, 12.5 to 9.999.
    const char *entry;
  } cases[] = {{1, "1.000"}, {0.5625, "0.563"}, {2.3456, "2.346"}, {0, "0.000"}, {-0.2, "0.000"}, {12.5, "9.999"}, {NAN, "0.000"}};
  for (const auto &c : cases) EXPECT_EQ(core::reports::widthEntry(c.value), c.entry) << c.value;
}

TEST(Calibration, MeasuresEverySampleCharacterInEachSizeAndStyle) {
  testing_support::FakeUi ui;
  FakePrinter printer;
  const auto widths = core::reports::prtcalib(printer, ui);
  ASSERT_TRUE(widths);
  EXPECT_TRUE(printer.ended);
  EXPECT_EQ(std::get<2>(printer.said.front()), core::reports::kCalibrationHeading);
  EXPECT_EQ(std::get<0>(printer.said.front()), 5);
  for (int size = 8; size <= 11; ++size) {
    for (bool italic : {false, true}) {
      const std::string &table = *widths->table("Arial", size, italic ? "I" : "R");
      // Entries stand side by side without separators, so the entry of character k starts at k * 5
      // and 94 characters fill 470.
      ASSERT_EQ(table.size(), 94u * 5);
      // Rounding to three decimals may move a width by half a thousandth; the extra 1e-9 absorbs
      // binary floating-point error.
      for (std::size_t k = 0; k < kSampleText.size(); ++k)
        EXPECT_NEAR(std::stod(table.substr(k * 5, 5)), FakePrinter::advance(kSampleText[k], size, italic), 0.0005 + 1e-9)
            << size << kSampleText[k];
    }
  }
  // Characters start at column 5 or later, never past 60, and the rows go down from 6.
  int row = 6;
  // Starts at 1 because the first text said is the heading on row 5.
  for (std::size_t i = 1; i < printer.said.size(); ++i) {
    const auto &[r, column, text, size, italic] = printer.said[i];
    EXPECT_GE(column, 5);
    EXPECT_LE(column, 60);
    EXPECT_TRUE(r == row || (r == row + 1 && column == 5)) << i;
    row = r;
  }
  EXPECT_GT(row, 6);
}

TEST(Calibration, AnOfflinePrinterIsAskedAboutUntilTheUserGivesUp) {
  testing_support::FakeUi ui;
  FakePrinter printer;
  printer.offlineFor = 2;
  // Two yes answers use up the two off-line replies; the third ask finds the printer ready.
  ui.answers = {true, true};
  EXPECT_TRUE(core::reports::prtcalib(printer, ui));
  EXPECT_EQ(ui.questions.size(), 2u);

  FakePrinter stuck;
  stuck.offlineFor = 100;
  testing_support::FakeUi giving;
  giving.answers = {true, false};
  EXPECT_FALSE(core::reports::prtcalib(stuck, giving));
  EXPECT_EQ(giving.questions, std::vector<std::string>(2, "Your printer is not ready! ; Would you like to try again?  "));
  EXPECT_EQ(giving.notices, std::vector<std::string>{"Operator abort:  No calibration performed"});
  EXPECT_EQ(giving.noticeSeconds, std::vector<int>{5});
  // Giving up leaves nothing printed, yet the printer job is still ended.
  EXPECT_TRUE(stuck.said.empty());
  EXPECT_TRUE(stuck.ended);
}

TEST(Padfact, MeasuredWidthsGoThroughTheTableToTheWidthFunctions) {
  testing_support::TempDir home;
  testing_support::FakeUi ui;
  FakePrinter printer;
  const PrinterWidths measured = *core::reports::prtcalib(printer, ui);
  core::reports::storePadfactor(home.folder(), "Office LaserJet", measured);

  const PrinterWidths read = core::reports::getpadfactor(home.folder(), "Office LaserJet", ui);
  EXPECT_TRUE(ui.alerts.empty());
  // The empty style takes the upright widths. Entries are decimals, so the sums can be compared
  // exactly.
  EXPECT_EQ(prtwidth(read, "Aim", "Arial", 10, ""), *tables::Decimal::parse("2.625"));   // 1.25 + 0.375 + 1
  EXPECT_EQ(prtwidth(read, "Aim", "Arial", 8, "I"), *tables::Decimal::parse("1.725"));  // 0.875 + 0.175 + 0.675
  EXPECT_EQ(prtwidth(read, " ", "Arial", 11, "R"), *tables::Decimal::parse("0.550"));
}

TEST(Padfact, TheCalibrationIsTheUsersAloneWhateverTheUmask) {
  testing_support::TempDir home;
  testing_support::FakeUi ui;
  // With a umask of 0 no permission bits are masked out, so the modes seen below are the ones the
  // code asked for. The umask belongs to the whole process and is put back at once.
  const mode_t old = ::umask(0);
  core::reports::getpadfactor(home.folder(), "Front Desk", ui);
  ::umask(old);
  for (const char *name : {"padfact.dbf", "padfact.fpt"}) {
    struct stat st {};
    ASSERT_EQ(::stat(home.file(name).c_str(), &st), 0) << name;
    // 0077 covers the group and other bits; each of them must be off.
    EXPECT_EQ(st.st_mode & 0077, 0u) << name;
  }
}

TEST(Padfact, ANewPrinterIsAddedOnceWithTheRecommendation) {
  testing_support::TempDir home;
  testing_support::FakeUi ui;
  const PrinterWidths first = core::reports::getpadfactor(home.folder(), "Front Desk", ui);
  EXPECT_EQ(first.arial9i, PrinterWidths::neutral().arial9i);
  // The first call has already added the record, so this one finds it and raises no second alert.
  core::reports::getpadfactor(home.folder(), "Front Desk", ui);
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"New Printer Driver Calibration Recommended"});

  // Calibrating it replaces its tables in its one record.
  FakePrinter printer;
  const PrinterWidths measured = *core::reports::prtcalib(printer, ui);
  core::reports::storePadfactor(home.folder(), "Front Desk", measured);
  core::reports::storePadfactor(home.folder(), "Front Desk", measured);
  auto table = tables::Table::open(home.file(core::reports::kPadfactFile));
  EXPECT_EQ(table->count(), 1u);
  EXPECT_EQ(core::reports::getpadfactor(home.folder(), "Front Desk", ui).arial11r, measured.arial11r);
}

TEST(Padfact, ALongNameIsMatchedOnWhatTheFieldHolds) {
  testing_support::TempDir home;
  testing_support::FakeUi ui;
  // The stem fills the name field exactly, so the two longer names differ only past its end and
  // share a record. Dropping one character changes what the field holds and makes a new printer.
  const std::string stem(core::reports::kPrinterFieldWidth, 'P');
  core::reports::getpadfactor(home.folder(), stem + " on the second floor", ui);
  core::reports::getpadfactor(home.folder(), stem + " in the basement", ui);
  EXPECT_EQ(ui.alerts.size(), 1u);
  core::reports::getpadfactor(home.folder(), stem.substr(1), ui);
  EXPECT_EQ(ui.alerts.size(), 2u);
}

} // namespace
