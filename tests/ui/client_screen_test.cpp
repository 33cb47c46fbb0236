#include "support/clis_fixture.h"
#include "ui/clients/browse_window.h"
#include "ui/clients/client_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using core::clients::Control;
using core::clients::controlName;

// Controls are looked up by the name controlName() gives them, so the widget's object name has to
// match. A missing one, or one of another type, is reported by that name.
template <class W>
W *find(QWidget *dialog, Control c) {
  auto *w = dialog->findChild<W *>(controlName(c));
  EXPECT_NE(w, nullptr) << controlName(c);
  return w;
}

// Runs the event loop for 20 ms, so work the screen has put off until after a key or a focus
// change gets done before the next check.
void settle() { QTest::qWait(20); }

// Runs `f` once a modal window of type W is on top (it may open a moment after the action).
template <class W, class F>
void whenModal(F f, int tries = 200) {
  // Looks again every 10 ms, by default up to 200 times or about two seconds, then gives up
  // silently. Call it before the action that opens the window, because a modal window holds up the
  // code after that action; the callback is copied, so it may outlive the caller's expression.
  QTimer::singleShot(10, [f, tries] {
    if (auto *w = dynamic_cast<W *>(QApplication::activeModalWidget())) f(w);
    else if (tries > 0) whenModal<W>(f, tries - 1);
  });
}

void typeInto(QWidget *dialog, Control c, const QString &text) {
  auto *box = find<QLineEdit>(dialog, c);
  box->setFocus(Qt::TabFocusReason);
  settle();
  // The old text is selected so that typing replaces it. The Tab at the end matters as much, since
  // the screen completes a value when the box is left, as with "fl" becoming "FL".
  box->selectAll();
  QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Tab);
  settle();
}

void chooseBy(QWidget *dialog, Control c, int downs) {
  auto *box = find<QComboBox>(dialog, c);
  box->setFocus(Qt::TabFocusReason);
  settle();
  // Steps from the item now selected, so the number of downs is relative and not an index into the
  // list.
  for (int i = 0; i < downs; ++i) QTest::keyClick(box, Qt::Key_Down);
  settle();
}

void click(QWidget *dialog, Control c) {
  auto *b = find<QPushButton>(dialog, c);
  // A disabled button would swallow the click without a sign, so it is reported by name here. The
  // ASSERT leaves just this helper.
  ASSERT_TRUE(b->isEnabled()) << controlName(c);
  QTest::mouseClick(b, Qt::LeftButton);
  settle();
}

TEST(ClientScreenView, AddsAClientAndItsFirstClaim) {
  clis_test::ClisFixture f;
  core::clients::ClisContext ctx{f.data->tables(), *f.nstat, *f.counties, *f.causes, f.dir.folder(),
                                 [] { return std::string("FL"); }, {}, {}, {}};
  bool visited = false, listVisited = false;

  QTimer watchdog; // a failed check must not leave a modal window waiting for ever
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    while (QWidget *w = QApplication::activeModalWidget()) w->close();
  });
  watchdog.start(30000);

  // Runs once showClientScreen() below has its event loop going. A failed ASSERT ends these steps
  // but not the screen, which then stays up until the watchdog closes it.
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    visited = true;
    EXPECT_EQ(dialog->windowTitle(), "Client Maintenance");
    for (int i = 0; i < core::clients::kControlCount; ++i)
      EXPECT_NE(dialog->findChild<QWidget *>(controlName(Control(i))), nullptr) << controlName(Control(i));
    EXPECT_FALSE(find<QPushButton>(dialog, Control::cmdSelect)->isVisible());
    EXPECT_EQ(find<QLineEdit>(dialog, Control::txtName)->statusTip(), "Enter the clients name.");

    click(dialog, Control::cmdC_add);
    EXPECT_TRUE(find<QLineEdit>(dialog, Control::txtName)->hasFocus());
    QTest::keyClicks(find<QLineEdit>(dialog, Control::txtName), "Green Acres Nursery");
    QTest::keyClick(find<QLineEdit>(dialog, Control::txtName), Qt::Key_Return); // Enter moves on
    settle();
    EXPECT_TRUE(find<QLineEdit>(dialog, Control::txtPolicy)->hasFocus());
    QTest::keyClicks(find<QLineEdit>(dialog, Control::txtPolicy), "FL-2008-17");
    typeInto(dialog, Control::txtState, "fl");
    EXPECT_EQ(find<QLineEdit>(dialog, Control::txtState)->text(), "FL");
    click(dialog, Control::cmdC_save); // "Create a claim now?" answered with its default, Yes
    EXPECT_EQ(f.ui.questions, std::vector<std::string>{"Create a claim now?"});
    // In empty tables the first client gets number 1, and so does the first claim under it.
    EXPECT_EQ(find<QLineEdit>(dialog, Control::txtClient_id)->text(), "1");
    EXPECT_EQ(find<QLineEdit>(dialog, Control::txtList_no)->text(), "1");
    EXPECT_TRUE(find<QComboBox>(dialog, Control::cboI_statename)->hasFocus());
    EXPECT_EQ(find<QComboBox>(dialog, Control::cboI_statename)->currentText(), "Florida");
    EXPECT_TRUE(find<QPushButton>(dialog, Control::cmdExit)->isEnabled()); // the screen can always be left

    chooseBy(dialog, Control::cboLoc_county, 2); // "", "Alachua", "Dade"
    EXPECT_EQ(find<QComboBox>(dialog, Control::cboLoc_county)->currentText(), "Dade");
    typeInto(dialog, Control::txtClaim_no, "17");
    // Nobody typed the zone or the office: both follow from the county chosen above.
    EXPECT_EQ(find<QLineEdit>(dialog, Control::txtZone)->text(), "10B");
    EXPECT_EQ(find<QLineEdit>(dialog, Control::txtLoc_rso)->text(), "VA");
    // Values are completed when the box is left: 08 becomes 2008, and 041508 further down becomes
    // 04/15/2008.
    typeInto(dialog, Control::txtCropyear, "08");
    EXPECT_EQ(find<QLineEdit>(dialog, Control::txtCropyear)->text(), "2008");
    chooseBy(dialog, Control::cboCause, 2); // Flood, Freeze, Hurricane
    typeInto(dialog, Control::txtCdate_loss, "041508");
    EXPECT_EQ(find<QLineEdit>(dialog, Control::txtCdate_loss)->text(), "04/15/2008");
    chooseBy(dialog, Control::cmbConINSType, 3);
    chooseBy(dialog, Control::cmbFGinsType, 1);
    EXPECT_TRUE(find<QLineEdit>(dialog, Control::txtContNDSMT)->isEnabled());
    EXPECT_FALSE(find<QLineEdit>(dialog, Control::txtFieldRehab)->isEnabled());
    typeInto(dialog, Control::txtContNDSMT, "y");
    click(dialog, Control::cmdI_save);
    EXPECT_TRUE(f.ui.alerts.empty()) << f.ui.alerts.front();
    EXPECT_TRUE(find<QPushButton>(dialog, Control::cmdExit)->isEnabled());

    // Editing again: a state chosen and cancelled, then the state box entered and left unchanged,
    // keeps the county.
    click(dialog, Control::cmdI_edit);
    // One letter picks the state in the list. The cancel must bring back Florida together with its
    // county, or the next edit would start from Georgia.
    QTest::keyClicks(find<QComboBox>(dialog, Control::cboI_statename), "G");
    EXPECT_EQ(find<QComboBox>(dialog, Control::cboI_statename)->currentText(), "Georgia");
    click(dialog, Control::cmdI_cancel);
    click(dialog, Control::cmdI_edit);
    EXPECT_TRUE(find<QComboBox>(dialog, Control::cboI_statename)->hasFocus());
    // Typing here takes the focus away from the state box, which held it without being changed;
    // leaving it must not clear the county and zone.
    typeInto(dialog, Control::txtCropyear, "2008");
    EXPECT_EQ(find<QComboBox>(dialog, Control::cboLoc_county)->currentText(), "Dade");
    EXPECT_EQ(find<QLineEdit>(dialog, Control::txtZone)->text(), "10B");
    click(dialog, Control::cmdI_cancel);

    // The client list opens over the screen; Enter closes it.
    whenModal<ui::BrowseWindow>([&](ui::BrowseWindow *list) {
      listVisited = true;
      EXPECT_EQ(list->windowTitle(), "CLIENT LIST");
      ASSERT_EQ(list->table()->rowCount(), 1);
      EXPECT_EQ(list->table()->item(0, 0)->text(), "Green Acres Nursery");
      EXPECT_EQ(list->table()->item(0, 1)->text(), "FL-2008-17");
      QTest::keyClick(list->table(), Qt::Key_Return);
    });
    click(dialog, Control::cmgClientlist);
    // The list opens a moment after the click, so this waits up to 100 rounds of 20 ms for it to
    // have been seen.
    for (int i = 0; i < 100 && !listVisited; ++i) settle();
    settle();
    EXPECT_TRUE(listVisited);
    click(dialog, Control::cmdExit);
  });

  core::clients::ClisResult result = ui::showClientScreen(nullptr, ctx, f.ui, false);
  EXPECT_TRUE(visited);
  // The screen hands back the claim it stood on when it was left: client 1, list 1.
  EXPECT_EQ(result.claim, (core::store::ClaimRef{1, 1}));

  // From here on the tables are read directly, so what counts is what was saved and not what the
  // boxes showed.
  tables::RecordView client = f.data->client->view(1);
  EXPECT_EQ(client.trimmed("name"), "Green Acres Nursery");
  EXPECT_EQ(client.trimmed("policy"), "FL-2008-17");
  EXPECT_EQ(client.trimmed("state"), "FL");
  ASSERT_EQ(f.data->ap_listc->count(), 1u);
  tables::RecordView claim = f.data->ap_listc->view(1);
  EXPECT_EQ(claim.integer("client_id"), 1);
  EXPECT_EQ(claim.integer("list_no"), 1);
  EXPECT_EQ(claim.integer("claim_no"), 17);
  EXPECT_EQ(claim.trimmed("loc_state"), "FL");
  EXPECT_EQ(claim.trimmed("loc_county"), "Dade");
  EXPECT_EQ(claim.trimmed("zone"), "10B");
  EXPECT_EQ(claim.trimmed("loss_code"), "01");
  EXPECT_EQ(claim.trimmed("cropyear"), "2008");
  EXPECT_EQ(claim.date("date_loss"), (tables::Date{2008, 4, 15}));
  // The insurance types are stored as numbers that match the steps taken down each list: three for
  // the first, one for the second.
  EXPECT_EQ(claim.integer("coninstype"), 3);
  EXPECT_EQ(claim.integer("fginstype"), 1);
  EXPECT_EQ(claim.trimmed("contndsmt"), "Y");
}

// Pastes `text` into the focused box as Ctrl+V does.
void paste(QWidget *box, const QString &text) {
  QApplication::clipboard()->setText(text);
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  settle();
}

TEST(ClientScreenView, RefusesWhatABoxCannotHoldAndKeepsTheRest) {
  clis_test::ClisFixture f;
  f.addClient(1, "Alpha", "P-1");
  f.addClaim(1, 1);
  core::clients::ClisContext ctx{f.data->tables(), *f.nstat, *f.counties, *f.causes, f.dir.folder(),
                                 [] { return std::string("FL"); }, {}, {}, {}};
  bool visited = false;
  QString refusal;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    while (QWidget *w = QApplication::activeModalWidget()) w->close();
  });
  watchdog.start(30000);

  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    visited = true;
    typeInto(dialog, Control::txtClient_search, "Alpha");

    // Enter on a focused button presses it.
    auto *edit = find<QPushButton>(dialog, Control::cmdI_edit);
    edit->setFocus(Qt::TabFocusReason);
    settle();
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    ASSERT_TRUE(find<QPushButton>(dialog, Control::cmdI_save)->isEnabled());

    // A character outside the code page: refused at once, named as it looks, the rest and the
    // cursor kept, and what is stored is what the box shows.
    auto *remarks = find<QPlainTextEdit>(dialog, Control::edtDescript);
    remarks->setFocus(Qt::TabFocusReason);
    settle();
    remarks->selectAll();
    QTest::keyClicks(remarks, "Hail ");
    // Set up before the paste, because the message box opens while the key press is still being
    // handled and would block it.
    whenModal<QMessageBox>([&](QMessageBox *box) {
      refusal = box->text();
      box->accept();
    });
    paste(remarks, QStringLiteral("in \u0141\u00f3d\u017a"));
    for (int i = 0; i < 100 && refusal.isEmpty(); ++i) settle();
    EXPECT_EQ(refusal, QStringLiteral("The characters \"\u0141\" (U+0141), \"\u017a\" (U+017A) cannot be stored in the client tables."));
    // Of the six characters and the blank pasted, two are left out: the letters between them and
    // the text typed before stay.
    EXPECT_EQ(remarks->toPlainText(), QStringLiteral("Hail in \u00f3d"));
    // The cursor has to be behind the pasted text, as the " ok" typed next shows: it would land
    // elsewhere if the box had been filled anew.
    EXPECT_EQ(remarks->textCursor().position(), int(remarks->toPlainText().size()));
    QTest::keyClicks(remarks, " ok");
    settle();
    EXPECT_EQ(remarks->toPlainText(), QStringLiteral("Hail in \u00f3d ok"));

    // Text that does not fit is refused whole with a word, never cut.
    auto *claimNo = find<QLineEdit>(dialog, Control::txtClaim_no);
    claimNo->setFocus(Qt::TabFocusReason);
    settle();
    claimNo->selectAll();
    // Four characters for a box of three. Cutting would leave 100, a different and believable
    // claim number, so the old 1 has to stay.
    paste(claimNo, "1000");
    EXPECT_EQ(claimNo->text(), "1");
    EXPECT_EQ(f.ui.alerts, std::vector<std::string>{"This box holds at most 3 characters;;the text was not put in."});
    QTest::keyClick(claimNo, Qt::Key_End);
    // With the cursor behind the 1, the 2 and 3 fit and the 4 is dropped, which gives 123. Unlike
    // the paste, this raises no second alert.
    QTest::keyClicks(claimNo, "234"); // typed past the limit: it only stops there
    EXPECT_EQ(claimNo->text(), "123");
    EXPECT_EQ(f.ui.alerts.size(), 1u);
    refusal.clear();
    whenModal<QMessageBox>([&](QMessageBox *box) {
      refusal = box->text();
      box->accept();
    });
    // Puts the cursor at the start, so the check below can tell that a refused paste moved neither
    // text nor cursor.
    QTest::keyClick(claimNo, Qt::Key_Home);
    paste(claimNo, QStringLiteral("\u20ac\u0141")); // the euro sign is in the code page, the other is not
    for (int i = 0; i < 100 && refusal.isEmpty(); ++i) settle();
    EXPECT_EQ(refusal, QStringLiteral("The character \"\u0141\" (U+0141) cannot be stored in the client tables."));
    EXPECT_EQ(claimNo->text(), "123");
    EXPECT_EQ(claimNo->cursorPosition(), 0);
    click(dialog, Control::cmdI_save);
    click(dialog, Control::cmdExit);
  });

  ui::showClientScreen(nullptr, ctx, f.ui, false);
  EXPECT_TRUE(visited);
  // Brings the fixture's own table handle up to date before it is read.
  f.data->ap_listc->refresh();
  // The letter is stored as the single byte F3 of the code page. The literal is split because a
  // hex escape takes in every hex digit that follows, so the d would become part of it.
  EXPECT_EQ(f.data->ap_listc->view(1).memo("descript"), "Hail in \xf3" "d ok");
  EXPECT_EQ(f.data->ap_listc->view(1).integer("claim_no"), 123);
}

TEST(ClientScreenView, EscapeLeavesEvenAClaimThatCannotBeCancelled) {
  // The first claim of a client, cancelled: nothing to go back to, so the adding goes on; Escape
  // and the close box still leave the screen.
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Escape");
    clis_test::ClisFixture f;
    f.addClient(1, "Alpha", "P-1");
    core::clients::ClisContext ctx{f.data->tables(), *f.nstat, *f.counties, *f.causes, f.dir.folder(),
                                   [] { return std::string(); }, {}, {}, {}};
    bool trapped = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&trapped] {
      trapped = true;
      while (QWidget *w = QApplication::activeModalWidget()) w->hide();
    });
    watchdog.start(30000);
    QTimer::singleShot(0, [&] {
      auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
      typeInto(dialog, Control::txtClient_search, "Alpha");
      click(dialog, Control::cmdI_add);
      click(dialog, Control::cmdI_cancel);
      EXPECT_EQ(f.ui.alerts, std::vector<std::string>{"You must specify a state and county!"});
      EXPECT_TRUE(find<QPushButton>(dialog, Control::cmdI_save)->isEnabled()); // still adding
      // By now the cancel has been turned down and the claim is still being added, the state in
      // which leaving the screen could be blocked.
      if (closeBox) dialog->close();
      else QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ui::showClientScreen(nullptr, ctx, f.ui, false);
    watchdog.stop();
    // Leaving this way drops the unfinished claim; nothing of it may reach the table.
    EXPECT_EQ(f.data->ap_listc->count(), 0u);
    EXPECT_FALSE(trapped); // the screen ended by itself
  }
}

} // namespace
