/*
 * Shows the screen's open list in a read-only table and keeps the two on the same row. The cells
 * are filled once, in the constructor. After that, a cursor move in the table goes to the screen
 * through `listMove`, while a search moves the screen's list first and the table follows through
 * `showCurrent`. Either way `moved_` runs last, so its callback finds the screen already on the
 * new row.
 */
#include "ui/clients/browse_window.h"

#include "ui/shell/qt_text.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {

// The screen must already have a list open: the pointer is dereferenced here without a check.
BrowseWindow::BrowseWindow(core::clients::ClisScreen &screen, std::function<void()> moved, QWidget *parent)
    : QDialog(parent), screen_(screen), moved_(std::move(moved)) {
  const core::clients::BrowseList &list = *screen_.list();
  setWindowTitle(toQt(list.title()));
  setObjectName(list.title() == "CLAIM LIST" ? "brwClaimList" : "brwClientList");
  setModal(true);

  table_ = new QTableWidget(int(list.rows().size()), int(list.columns().size()), this);
  table_->setObjectName("grdList");
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setTabKeyNavigation(false);
  table_->verticalHeader()->hide();
  table_->setContextMenuPolicy(Qt::PreventContextMenu);
  // Column widths count characters as wide as "N": at 8 pixels each, a width of 10 gives 10 * 8 +
  // 12 = 92.
  const int column = table_->fontMetrics().horizontalAdvance(QLatin1Char('N'));
  int width = 0;
  for (std::size_t c = 0; c < list.columns().size(); ++c) {
    table_->setHorizontalHeaderItem(int(c), new QTableWidgetItem(toQt(list.columns()[c].heading)));
    const int w = int(list.columns()[c].width) * column + 12;
    table_->setColumnWidth(int(c), w);
    width += w;
  }
  table_->horizontalHeader()->setStretchLastSection(true);
  for (std::size_t r = 0; r < list.rows().size(); ++r)
    for (std::size_t c = 0; c < list.rows()[r].cells.size(); ++c)
      table_->setItem(int(r), int(c), new QTableWidgetItem(toQt(list.rows()[r].cells[c])));
  table_->installEventFilter(this);
  table_->viewport()->installEventFilter(this);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(table_);
  resize(std::min(width + 40, 900), 360);

  // Runs before the signal is connected, so opening the window reports no move.
  showCurrent();
  // The list starts at the current row, at the top of the window.
  if (!list.empty()) table_->scrollToItem(table_->item(int(list.current()), 0), QAbstractItemView::PositionAtTop);
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (settling_ || row < 0) return;
    screen_.listMove(std::size_t(row));
    if (moved_) moved_();
  });
}

// `settling_` mutes the `currentCellChanged` handler, so a row that came from the screen isn't
// sent back to it as a move.
void BrowseWindow::showCurrent() {
  const core::clients::BrowseList *list = screen_.list();
  if (!list || list->empty()) return;
  settling_ = true;
  table_->setCurrentCell(int(list->current()), 0);
  settling_ = false;
}

void BrowseWindow::typeAhead(const QString &characters) {
  const std::string text = typing_.add(characters);
  if (text.empty()) {
    QApplication::beep();
    return;
  }
  if (!screen_.listSearch(text)) {
    QApplication::beep();
    return;
  }
  showCurrent();
  // The handler was muted during `showCurrent`, so the callback has to be called here.
  if (moved_) moved_();
}

bool BrowseWindow::eventFilter(QObject *watched, QEvent *event) {
  // Mouse events reach the viewport and keys the table itself, hence the filter on both.
  if (watched == table_->viewport() && isRightClick(event)) {
    reject();
    return true;
  }
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (isEnter(key)) {
      accept();
      return true;
    }
    if (isTyping(key)) {
      typeAhead(key->text());
      return true;
    }
    // A list of whole rows: Home and End go to its first and last row, not to a row's first cell.
    if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && table_->rowCount() > 0 &&
        !(key->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier))) {
      // `settling_` is off here, so the jump reaches the screen like any cursor move. With Shift
      // or Alt held, the key goes on to the table.
      table_->setCurrentCell(key->key() == Qt::Key_Home ? 0 : table_->rowCount() - 1, 0);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

} // namespace ui
