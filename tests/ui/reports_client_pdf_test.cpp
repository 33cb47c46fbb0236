/*
 * Prints the client report to a PDF and checks the text read back from it. The fixture holds the
 * client and claim tables; a test fills them first, then calls render(), which selects the rows,
 * lays out the document, writes the PDF and extracts its text. One test compares that text as a
 * whole with a checked-in file, and the others search it for causes, headings, remarks and totals.
 * Where pages matter, the count given by the output device is compared with the pages found in the
 * text.
 */
#include "support/clis_fixture.h"
#include "support/pdf_text.h"
#include "core/catalog/catalog.h"
#include "core/reports/client_report.h"
#include "tables/text.h"
#include "support/fake_ui.h"
#include "ui/reports/client_report_layout.h"
#include "ui/reports/page_frame.h"
#include "ui/reports/report_output.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using core::reports::RepcSelection;

// The PDF goes into the temporary folder of `f` and is still there after render() returns, which
// lets a failed comparison copy it out.
struct ReportFixture {
  clis_test::ClisFixture f;
  testing_support::FakeUi ui;

  // `pages`, when given, receives the device's own count, taken before the file is written.
  // `causes` replaces the fixture's list of causes for this run; without it the fixture's list is
  // used.
  std::string render(const RepcSelection &s, int *pages = nullptr, const tables::Table *causes = nullptr) {
    auto rows = core::reports::repc_select(*f.data->client, *f.data->ap_listc, s);
    // The run's date and time are fixed so that the text can be compared.
    const ui::reports::ReportDocument doc = ui::reports::ap_repc(*f.data->client, *f.data->ap_listc, std::move(rows),
                                                                 core::reports::criteria(s), causes ? *causes : *f.causes, "Printed 12/22/2026 08:00");
    ui::reports::QtReportDevice device(nullptr, ui, doc, {});
    if (pages) *pages = device.countPages();
    const QString path = QString::fromStdString(f.dir.file("report.pdf"));
    EXPECT_TRUE(device.writePdf(path));
    return testing_support::pdfText(path.toStdString());
  }
  // City, state and zip are not among the arguments of addClient, so the new record is read back,
  // completed and updated. Client 12 gets "120 Nursery Road" and zip 33032; taking only the last
  // digit of the id keeps the zip at five digits.
  void client(std::int64_t id, const std::string &name, const std::string &policy, const std::string &city) {
    const auto recno = f.addClient(id, name, policy, std::to_string(id * 10) + " Nursery Road");
    tables::Record r = f.data->client->read(recno);
    r.set("city", city), r.set("state", "FL"), r.set("zip", "3303" + std::to_string(id % 10));
    f.data->client->update(r);
  }
};

TEST(ClientReportPdf, TextAsPrintedMatchesTheCheckedInPage) {
  ReportFixture x;
  x.client(1, "Carter Nursery", "FL300", "Homestead");
  // The clients are entered out of name order, so a report in the order of entry would differ from
  // one in the order of names.
  x.client(2, "Adams Farms & Gardens", "FL100", "Apopka");
  x.client(3, "Baker Growers", "FL200", "Ocala");
  x.f.addClaim(1, 1, {.claim_no = 12, .loss = {2008, 4, 15}});
  // This claim carries a long remark and the next one an empty remark, so both cases are part of
  // the compared text.
  x.f.addClaim(1, 2, {.claim_no = 3, .county = "Alachua", .zone = "08B", .loss_code = "02", .loss = {2008, 6, 2},
                      .con = 2, .fg = 4, .descript = "Wind took the shade cloth off the north houses; about a third of the liners were lost."});
  x.f.addClaim(2, 1, {.claim_no = 1, .loss_code = "03", .loss = {2008, 9, 1}, .con = 1, .fg = 1, .descript = ""});
  const std::string text = x.render({});

  const std::string golden = std::string(APPRAISAL_SOURCE_DIR) + "/tests/data/reports/client_report.txt";
  std::ifstream in(golden);
  std::stringstream expected;
  expected << in.rdbuf();
  // The comparison is exact, spaces and line breaks included. On a difference the new text and PDF
  // are kept in the build folder, since the fixture's own folder is temporary.
  if (expected.str() != text) {
    std::ofstream(std::string(APPRAISAL_BINARY_DIR) + "/client_report.actual.txt") << text;
    // QFile::copy does not overwrite, so a copy left by an earlier failure has to be removed
    // first.
    QFile::remove(QStringLiteral(APPRAISAL_BINARY_DIR "/client_report.actual.pdf"));
    QFile::copy(QString::fromStdString(x.f.dir.file("report.pdf")), QStringLiteral(APPRAISAL_BINARY_DIR "/client_report.actual.pdf"));
    ADD_FAILURE() << "The report's text differs from " << golden << "; it was written to client_report.actual.txt (and .pdf) in the build folder:\n"
                  << text;
  }
}

// Every cause of the catalog's list is printed whole in its column, the longest with the widest
// insurance types beside it.
TEST(ClientReportPdf, EveryCauseOfTheCatalogPrintsWhole) {
  ReportFixture x;
  // The causes come from the built catalog and not from the fixture, so a cause added there is
  // tested without a change here.
  const core::catalog::Catalog catalog(APPRAISAL_BINARY_DIR "/catalog/");
  const auto causes = catalog.openReference("causes");
  x.client(1, "Carter Nursery", "FL300", "Homestead");
  std::vector<std::string> texts;
  int claim = 0;
  causes->scan([&](const tables::RecordView &r) {
    texts.emplace_back(tables::text::trimRight(r.raw(r.table().fieldIndex("loss_cause"))));
    // Each cause gets a claim of its own, numbered 1, 2, 3 and so on, all for the one client.
    x.f.addClaim(1, ++claim, {.claim_no = claim, .county = "Miami-Dade", .loss_code = std::string(tables::text::trim(r.raw(r.table().fieldIndex("loss_code")))),
                              .con = 4, .fg = 4, .descript = ""});
    return true;
  });
  // With an empty list the loop below would check nothing and still pass.
  ASSERT_GE(texts.size(), 10u);
  const std::string text = x.render({}, nullptr, causes.get());
  // The spaces on both sides matter: a cause that runs into the next column or loses its end is
  // not found.
  for (const std::string &cause : texts) EXPECT_NE(text.find(" " + cause + " "), std::string::npos) << cause << "\n" << text;
  // U+2026 is the single-character ellipsis that marks shortened text.
  EXPECT_EQ(text.find("\u2026"), std::string::npos) << "nothing is cut short:\n" << text;
}

TEST(ClientReportPdf, EveryPageCountedIsProducedAndHeaded) {
  ReportFixture x;
  // Starting at 101 keeps the numbers at three digits, so name order is also number order and no
  // name is the beginning of another, as "Grower 1" would be of "Grower 10".
  for (int c = 1; c <= 40; ++c) {
    x.client(c, "Grower " + std::to_string(100 + c), "FL" + std::to_string(500 + c), "Homestead");
    for (int k = 1; k <= 3; ++k) x.f.addClaim(c, k, {.claim_no = k, .descript = k == 2 ? "Freeze damage in the north block." : ""});
  }
  RepcSelection s;
  s.order = 2;
  int pages = 0;
  const std::string text = x.render(s, &pages);
  ASSERT_GT(pages, 3);

  const std::vector<std::string> printed = testing_support::printedPages(text);
  // The sizes must agree before the loop uses the page number as an index.
  ASSERT_EQ(int(printed.size()), pages);
  for (int p = 0; p < pages; ++p) {
    const std::string &page = printed[std::size_t(p)];
    EXPECT_NE(page.find("Page " + std::to_string(p + 1) + " of " + std::to_string(pages)), std::string::npos) << p;
    EXPECT_NE(page.find("Client Information Report"), std::string::npos) << p;
    EXPECT_NE(page.find("ORDER BY NAME, CLAIM NO."), std::string::npos) << p;
    EXPECT_NE(page.find("Inspection #"), std::string::npos) << p;
  }
  // Every client is headed, in name order, and the totals close the last page.
  std::size_t at = 0;
  // Each search starts where the last name was found, so a name that appears only earlier in the
  // text fails.
  for (int c = 1; c <= 40; ++c) {
    at = text.find("Grower " + std::to_string(100 + c), at);
    ASSERT_NE(at, std::string::npos) << c;
  }
  EXPECT_NE(printed.back().find("Clients listed: 40"), std::string::npos);
  // 40 clients with 3 claims each make 120.
  EXPECT_NE(printed.back().find("Claims listed: 120"), std::string::npos);
}

// The headings and remarks are read back from the tables as pages are drawn: a client cut by a page
// is headed again on the next one, and each claim keeps its own remarks.
TEST(ClientReportPdf, AClientCutByAPageIsHeadedAgainWithItsRemarksInPlace) {
  ReportFixture x;
  x.client(7, "Grower Long", "FL700", "Homestead");
  for (int k = 1; k <= 60; ++k) x.f.addClaim(7, k, {.claim_no = k, .descript = "Remark of claim " + std::to_string(k) + "."});
  int pages = 0;
  const std::vector<std::string> printed = testing_support::printedPages(x.render({}, &pages));
  ASSERT_GT(pages, 1);
  ASSERT_EQ(int(printed.size()), pages);
  // Starts at index 1, the second page, because the client's first heading is not a continuation.
  for (int p = 1; p < pages; ++p) EXPECT_NE(printed[std::size_t(p)].find("Grower Long (continued)"), std::string::npos) << p;
  std::string all;
  // Joined into one text, the remarks can be followed in order across the page breaks.
  for (const std::string &page : printed) all += page;
  std::size_t at = 0;
  for (int k = 1; k <= 60; ++k) {
    // The closing full stop keeps claim 1 from being found in "claim 10."
    at = all.find("Remarks: Remark of claim " + std::to_string(k) + ".", at);
    ASSERT_NE(at, std::string::npos) << k;
  }
  EXPECT_NE(printed.back().find("Claims listed: 60"), std::string::npos);
}

} // namespace
