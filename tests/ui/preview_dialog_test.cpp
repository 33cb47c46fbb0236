/*
 * Builds small report documents in memory, then checks how they are cut into pages and how the
 * preview window moves through them. The dialog tests share one set-up: a document of plain rows
 * is laid out in a frame, and a dialog is opened over that frame. They send keys to the widget
 * that has the focus and read the outcome from the dialog's page and zoom. The page-break test
 * opens no window and reads each page's band range straight from the frame. The last test needs no
 * report, only a plain dialog with a title.
 */
#include "ui/reports/page_frame.h"
#include "ui/reports/preview_dialog.h"
#include "ui/reports/report_document.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using ui::reports::Band;
using ui::reports::PreviewDialog;

// Row i reads "Plant i" and i, counted from 0. With 0 rows the document has its title and columns
// but no bands, which is how the page-break test gets a bare one to fill.
ui::reports::ReportDocument pages(int rows) {
  ui::reports::ReportDocument doc;
  doc.title = QStringLiteral("Appraisal Worksheet");
  doc.columns = {{QStringLiteral("Name"), 3}, {QStringLiteral("Qty"), 1, Qt::AlignRight}};
  for (int i = 0; i < rows; ++i) doc.bands.push_back({Band::Kind::detail, {QStringLiteral("Plant %1").arg(i), QString::number(i)}, {}});
  return doc;
}

// A preview of `rows` detail rows, shown.
struct ShownPreview {
  // The order of these three members matters: the frame is built from the document and the dialog
  // from the frame, and C++ builds members in the order they are declared. They are destroyed in
  // reverse, so the dialog goes first.
  ui::reports::ReportDocument doc;
  ui::reports::PageFrame frame;
  PreviewDialog dialog;
  explicit ShownPreview(int rows) : doc(pages(rows)), frame(doc), dialog(frame, doc.title) {
    dialog.show();
    // An ASSERT cannot be used in a constructor, as it returns a value-less result; a window that
    // never appears is recorded as a failure and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }
};

// The keys turn pages from whichever control has the focus, the page box and the zoom list included.
TEST(PreviewDialog, PageKeysTurnPagesWhereverTheFocusIs) {
  ShownPreview shown(300);
  PreviewDialog &dialog = shown.dialog;
  // Pages are numbered from 0 here, so four pages give a last index of 3, apart from pages 0, 1
  // and 2 used below.
  ASSERT_GE(shown.frame.max_pageno(), 4);
  const int last = shown.frame.max_pageno() - 1;
  auto *bar = dialog.findChild<QToolBar *>("tbPreview");
  QWidget *nextButton = bar->widgetForAction(dialog.findChild<QAction *>("actNext"));
  for (QWidget *focus : std::initializer_list<QWidget *>{dialog.findChild<QSpinBox *>("spnPage"), dialog.findChild<QComboBox *>("cboZoom"),
                                                         dialog.findChild<QScrollArea *>("scrPage"), nextButton}) {
    SCOPED_TRACE(focus->objectName().toStdString() + " " + focus->metaObject()->className());
    focus->setFocusPolicy(Qt::StrongFocus);
    focus->setFocus();
    // The focus may rest on a direct child of the control, so that is accepted too, and the keys
    // go to whichever widget really holds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == focus || QApplication::focusWidget()->parentWidget() == focus; }));
    QWidget *target = QApplication::focusWidget();
    const double zoom = dialog.zoom();
    // Each control starts again from the second page, which has a page on either side, so the
    // previous round's end position does not matter.
    dialog.showPage(1);
    QTest::keyClick(target, Qt::Key_PageDown);
    EXPECT_EQ(dialog.page(), 2);
    QTest::keyClick(target, Qt::Key_PageUp);
    EXPECT_EQ(dialog.page(), 1);
    QTest::keyClick(target, Qt::Key_End);
    EXPECT_EQ(dialog.page(), last);
    QTest::keyClick(target, Qt::Key_PageDown);
    EXPECT_EQ(dialog.page(), last) << "no page after the last";
    QTest::keyClick(target, Qt::Key_Home);
    EXPECT_EQ(dialog.page(), 0);
    QTest::keyClick(target, Qt::Key_PageUp);
    EXPECT_EQ(dialog.page(), 0);
    // The page box counts from 1 while page() counts from 0, so the first page shows as 1.
    EXPECT_EQ(dialog.findChild<QSpinBox *>("spnPage")->value(), 1);
    // A combo box normally takes Home, End and the page keys to change its own choice; an
    // unchanged zoom shows that it did not.
    EXPECT_DOUBLE_EQ(dialog.zoom(), zoom) << "the zoom list keeps its choice";
  }
}

// Whole Page and Fit Width have keys: Ctrl+0 and Ctrl+2.
TEST(PreviewDialog, TheFitsHaveKeys) {
  ShownPreview shown(10);
  PreviewDialog &dialog = shown.dialog;
  QApplication::setActiveWindow(&dialog);
  dialog.fitPage();
  const double page = dialog.zoom();
  dialog.fitWidth();
  const double width = dialog.zoom();
  // If both fits gave the same zoom, the checks below could not tell which key had worked. The
  // dialog is now at Fit Width, so Ctrl+0 has to change something.
  ASSERT_NE(page, width);
  QWidget *focus = dialog.findChild<QSpinBox *>("spnPage");
  focus->setFocus();
  QTest::keyClick(focus, Qt::Key_0, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(dialog.zoom(), page);
  QTest::keyClick(focus, Qt::Key_2, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(dialog.zoom(), width);
}

// The preview takes the screen's free area, whatever its size, so that a page's foot can be seen.
TEST(PreviewDialog, TakesTheScreensFreeArea) {
  ShownPreview shown(10);
  PreviewDialog &dialog = shown.dialog;
  const QRect avail = dialog.screen()->availableGeometry();
  EXPECT_TRUE(avail.contains(dialog.frameGeometry()));
  EXPECT_EQ(dialog.frameGeometry().size(), avail.size());
}

} // namespace

namespace {

// However many rows a group has, its total never opens a page: it goes over with the group's last
// row, and the report's total with it.
TEST(PageFrame, NoTotalStandsAloneAtTheTopOfAPage) {
  // Adding one row at a time moves the totals down the page, so that different counts put them at
  // different distances from its foot.
  for (int rows = 20; rows <= 60; ++rows) {
    ui::reports::ReportDocument doc = pages(0);
    doc.bands.push_back({Band::Kind::groupHeading, {QStringLiteral("Containers - Shrubs (SH)")}, {}});
    for (int i = 0; i < rows; ++i)
      doc.bands.push_back({Band::Kind::detail, {QStringLiteral("Plant %1").arg(i), QString::number(i)}, {}, 0});
    doc.bands.push_back({Band::Kind::groupTotal, {QString(), QString::number(rows)}, QStringLiteral("Total"), 0});
    doc.bands.push_back({Band::Kind::grandTotal, {QString(), QString::number(rows)}, QStringLiteral("Claim total")});
    const ui::reports::PageFrame frame(doc);
    for (const ui::reports::Page &page : frame.pages()) {
      // A page covers the bands from `first` up to but not including `end`. An empty page must
      // stop the test here, before its `first` is used as an index.
      ASSERT_LT(page.first, page.end) << rows << " rows";
      const Band::Kind first = doc.bands[page.first].kind;
      EXPECT_TRUE(first != Band::Kind::groupTotal && first != Band::Kind::grandTotal) << rows << " rows, page at band " << page.first;
    }
  }
}

} // namespace

namespace {

// A small dialog is shown wide enough for its whole title.
TEST(ScreenFit, ASmallDialogIsWideEnoughForItsTitle) {
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Verify Policy Information"));
  auto *layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // The title is measured in the dialog's own font, with 100 pixels added: a title 180 pixels long
  // asks for a width of at least 280.
  EXPECT_GE(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 100);
}

} // namespace
