/*
 * Runs the report screen against a scripted print device and checks its printer line, alerts,
 * output calls and character widths. Commands pressed on the screen reach the device, which logs
 * them in order, while the chosen printer and its widths live in the globals. Those globals and
 * the temporary folder outlast a single screen, so opening a second one shows what a session
 * remembers and what the calibration table keeps.
 */
#include "core/reports/padfact.h"
#include "core/app/globals.h"
#include "core/reports/report_screen.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

#include "tables/table.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using core::reports::ReportCommand;

class FakeCalibration : public core::reports::CalibrationPrinter {
public:
  bool offline() override { return false; }
  // Each character advances by size / 8 in either style, which gives 1.000 in size 8 and 1.250 in
  // size 10.
  double say(int, double column, std::string_view text, int size, bool) override { return column + text.size() * size / 8.0; }
  void end() override {}
};

// The platform's printing as a script: which printers there are, what Printer Setup picks.
class FakeDevice : public core::reports::ReportDevice {
public:
  std::vector<core::reports::PrinterDescription> printers;
  // An index into printers, which must stay within the list whenever the list is not empty; tests
  // move it to imitate a change of printer outside the screen.
  std::size_t current = 0;
  int pages = 3;
  std::vector<std::string> done;

  std::optional<core::reports::PrinterDescription> currentPrinter() override {
    if (printers.empty()) return std::nullopt;
    return printers[current];
  }
  // Selects by name and skips file entries. On failure the current printer is left as it was.
  bool usePrinter(const std::string &name) override {
    for (std::size_t i = 0; i < printers.size(); ++i)
      if (printers[i].name == name && !printers[i].file) return current = i, true;
    return false;
  }
  // Logged so that tests can see the pages being counted before each output; the count returned is
  // the number passed on to it.
  int countPages() override {
    done.push_back("count");
    return pages;
  }
  void preview(int n) override { done.push_back("preview " + std::to_string(n)); }
  void print(int n) override { done.push_back("print " + std::to_string(n)); }
  void savePdf(int n) override { done.push_back("pdf " + std::to_string(n)); }
  bool printerSetup() override {
    // Steps to the next printer and wraps around. The list must not be empty, or the remainder
    // would divide by zero.
    current = (current + 1) % printers.size();
    done.push_back("setup");
    return true;
  }
  std::unique_ptr<core::reports::CalibrationPrinter> calibrationPrinter() override { return std::make_unique<FakeCalibration>(); }
  void printCalibrationPage() override { done.push_back("calibration page"); }
};

struct RunnerFixture {
  testing_support::TempDir home;
  testing_support::FakeUi ui;
  core::shell::Globals g;
  FakeDevice device;
  RunnerFixture() { g.g_home = home.folder(); }
  // Each call makes a new screen on the same globals, interface and device, so a caller can close
  // one and open another within a session.
  std::unique_ptr<core::reports::ReportScreen> open() {
    return std::make_unique<core::reports::ReportScreen>(g, g.printerWidths, ui, device, "ap_repc", "Client Information Report");
  }
};

TEST(ReportScreen, WithoutAPrinterPreviewAndPdfStillWork) {
  RunnerFixture x;
  auto screen = x.open();
  EXPECT_EQ(screen->lcprintmsg(), "No printer installed");
  for (auto c : {ReportCommand::print, ReportCommand::calibrate, ReportCommand::printerSetup}) screen->press(c);
  // One alert for each of the three commands. The device log further down has no setup entry, so
  // the check comes before the device is asked.
  EXPECT_EQ(x.ui.alerts, std::vector<std::string>(3, core::reports::kNoPrinter));
  screen->press(ReportCommand::preview);
  screen->press(ReportCommand::pdf);
  EXPECT_EQ(x.device.done, (std::vector<std::string>{"count", "preview 3", "count", "pdf 3"}));
  EXPECT_EQ(screen->max_pageno(), 3);
  // With no printer to look up, the widths are the neutral ones.
  EXPECT_EQ(x.g.printerWidths.arial10r, core::catalog::PrinterWidths::neutral().arial10r);
}

TEST(ReportScreen, ShowsThePrinterAndLoadsItsWidths) {
  RunnerFixture x;
  // The second printer has no location, so its line is the bare name without "on".
  x.device.printers = {{"Front Desk", "Room 2"}, {"Back Office", ""}};
  {
    auto screen = x.open();
    EXPECT_EQ(x.ui.topic, "REPORTS");
    EXPECT_EQ(screen->title(), "Client Information Report");
    EXPECT_EQ(screen->lcprintmsg(), "Front Desk on Room 2");
    EXPECT_EQ(x.ui.alerts, std::vector<std::string>{"New Printer Driver Calibration Recommended"});
    screen->press(ReportCommand::print);
    EXPECT_EQ(x.device.done, (std::vector<std::string>{"count", "print 3"}));

    screen->press(ReportCommand::printerSetup);
    EXPECT_EQ(screen->lcprintmsg(), "Back Office");
    EXPECT_EQ(x.ui.alerts.size(), 2u); // the other printer is new too
    // The globals hold the key made from the name, not the name itself.
    EXPECT_EQ(x.g.printer, core::reports::printerKey("Back Office"));

    x.ui.answers = {true};
    screen->press(ReportCommand::calibrate);
    EXPECT_EQ(x.device.done.back(), "calibration page");
    EXPECT_EQ(x.g.printerWidths.arial8r.substr(0, 5), "1.000"); // "a" in 8: one character of 8/8
    // One character of 10/8.
    EXPECT_EQ(x.g.printerWidths.arial10r.substr(0, 5), "1.250");
    screen->press(ReportCommand::exit);
    EXPECT_TRUE(screen->closed());
  }
  // The screen has been exited and destroyed by now, and the help topic is no longer REPORTS.
  EXPECT_EQ(x.ui.topic, "OVERVIEW");
  // The next report on the same printers asks nothing and finds the calibrated widths.
  x.device.current = 1;
  auto again = x.open();
  // Still two alerts, because both printers already have a record in the table.
  EXPECT_EQ(x.ui.alerts.size(), 2u);
  EXPECT_EQ(x.g.printerWidths.arial10r.substr(0, 5), "1.250");
}

TEST(ReportScreen, FollowsAPrinterChangedElsewhereWhenActivated) {
  RunnerFixture x;
  x.device.printers = {{"Front Desk", "Room 2"}, {"Back Office", "Hall"}};
  auto screen = x.open();
  screen->activated();
  // Activating with the same printer adds no alert to the one raised on opening.
  EXPECT_EQ(x.ui.alerts.size(), 1u);
  x.device.current = 1;
  // Only the device has changed; activation is what makes the screen notice, show the new printer
  // and load its widths.
  screen->activated();
  EXPECT_EQ(screen->lcprintmsg(), "Back Office on Hall");
  EXPECT_EQ(x.ui.alerts.size(), 2u);
}

TEST(ReportScreen, PrinterSetupsChoiceLastsForTheSessionAndAFileIsNoPrinter) {
  RunnerFixture x;
  x.device.printers = {{"Front Desk", "Room 2"}, {"Back Office", "Hall"}, {"", "/tmp/out.pdf", true}};
  // The temporary screen is destroyed at the end of this statement, so the choice can only survive
  // in the globals.
  x.open()->press(ReportCommand::printerSetup);
  EXPECT_EQ(x.g.lcprinter, "Back Office");
  x.device.current = 0; // each report's device starts on the system's default
  {
    auto next = x.open();
    // The device stood on Front Desk, so opening the screen has selected the remembered printer by
    // name.
    EXPECT_EQ(next->lcprintmsg(), "Back Office on Hall");
    // Print to File: shown as such, nothing stored under a blank name, nothing to calibrate.
    next->press(ReportCommand::printerSetup);
    EXPECT_EQ(next->lcprintmsg(), "Print to File on /tmp/out.pdf");
    // Printing to a file does not replace the remembered printer.
    EXPECT_EQ(x.g.lcprinter, "Back Office");
    next->press(ReportCommand::calibrate);
    // Front Desk and Back Office were each new once, and reopening on Back Office added nothing.
    // The third alert is the refusal to calibrate a file.
    EXPECT_EQ(x.ui.alerts, (std::vector<std::string>{core::reports::kNewPrinterMessage, core::reports::kNewPrinterMessage,
                                                     core::reports::kFileNotCalibrated}));
    EXPECT_EQ(x.g.printerWidths.arial9i, core::catalog::PrinterWidths::neutral().arial9i);
  }
  auto padfact = tables::Table::open(x.home.file(core::reports::kPadfactFile));
  // Two records for the two real printers; the file entry added none.
  EXPECT_EQ(padfact->count(), 2u);
  // A chosen printer removed since: the report falls back to the default and forgets the choice.
  x.device.printers.erase(x.device.printers.begin() + 1);
  // The index still pointed at the third entry, which is past the end now that one is erased.
  x.device.current = 0;
  EXPECT_EQ(x.open()->lcprintmsg(), "Front Desk on Room 2");
  // The name could not be selected again, so it is cleared and later reports start from the
  // default.
  EXPECT_TRUE(x.g.lcprinter.empty());
}

TEST(Padfact, ABlankNameIsNeverStored) {
  testing_support::TempDir home;
  testing_support::FakeUi ui;
  EXPECT_EQ(core::reports::getpadfactor(home.folder(), "  ", ui).arial8r, core::catalog::PrinterWidths::neutral().arial8r);
  core::reports::storePadfactor(home.folder(), "", core::catalog::PrinterWidths::neutral());
  EXPECT_TRUE(ui.alerts.empty());
  // Neither reading nor storing under a blank name creates the table, so no file appears at all.
  EXPECT_FALSE(std::filesystem::exists(home.file(core::reports::kPadfactFile)));
}

} // namespace
