/*
 * Runs the two modal list windows of the lookup screen, one for browsing names and one for prices.
 * Names are read from the screen model on demand and each move of the highlight is reported back
 * to it; prices are copied into a table once, at construction. In both, an event filter collects
 * typed characters and asks the model for the matching row, takes Enter and Escape as closing, and
 * lets a right click close the window too.
 */
#include "ui/catalog/lookup_lists.h"

#include <algorithm>

#include "ui/shell/qt_text.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {

using core::catalog::LookupNameList;
using core::catalog::SearchKind;

namespace {

QFont listFont() { return QFont("Arial", 10); }

// A window of `columns` by `lines` of the list font around `view`.
QSize windowFor(const QAbstractScrollArea *view, double columns, double lines) {
  const QFontMetricsF fm(view->font());
  const int frame = 2 * view->frameWidth() + 8;
  const int bar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return {int(columns * fm.averageCharWidth()) + frame + bar, int(lines * fm.lineSpacing()) + frame};
}

} // namespace

LookupNamesModel::LookupNamesModel(const core::catalog::VxLook &screen, QObject *parent)
    : QAbstractListModel(parent), screen_(screen) {}

int LookupNamesModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(screen_.names().size());
}

QVariant LookupNamesModel::data(const QModelIndex &index, int role) const {
  // The row is checked against the names as they are now, since the list can shrink in the screen
  // model before reload() tells the view.
  if (role != Qt::DisplayRole || !index.isValid() || std::size_t(index.row()) >= screen_.names().size()) return {};
  return toQt(screen_.names().entry(std::size_t(index.row())).name);
}

// Nothing stands between the two calls because the names live in the screen model. The reset makes
// the view ask for them again and drops its current row, which LookupBrowse::reload() then
// restores.
void LookupNamesModel::reload() {
  beginResetModel();
  endResetModel();
}

LookupBrowse::LookupBrowse(core::catalog::VxLook &screen, std::function<void()> moved, QWidget *parent)
    : QDialog(parent), screen_(screen), moved_(std::move(moved)), model_(new LookupNamesModel(screen, this)),
      list_(new QListView(this)) {
  setObjectName("brwNames");
  setWindowTitle(screen.pcsearch() == SearchKind::botanical ? "Botanical" : "Common");
  setModal(true);
  setSizeGripEnabled(true);

  list_->setObjectName("lstNames");
  list_->setFont(listFont());
  list_->setModel(model_);
  // Lets the view measure one row for all, instead of asking for the text of every name to lay out
  // a long list.
  list_->setUniformItemSizes(true);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setContextMenuPolicy(Qt::PreventContextMenu);
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(list_);
  resize(windowFor(list_, 50, 9));

  // Placed before the connection, so the first highlight is not reported as a move. The connection
  // in turn must follow setModel(), which creates the selection model.
  showCurrent();
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &now) {
    if (settling_ || !now.isValid()) return;
    // The model moves first, because moved_ redraws the lookup screen from it.
    screen_.highlight(std::size_t(now.row()));
    if (moved_) moved_();
  });
}

void LookupBrowse::reload() {
  model_->reload();
  showCurrent();
}

// Brings the view to the model's current name. settling_ keeps that from being sent back as a move
// by the user, which would call highlight() and redraw the screen again.
void LookupBrowse::showCurrent() {
  if (!screen_.hasEntry()) return;
  settling_ = true;
  const QModelIndex at = model_->index(int(screen_.current()));
  list_->setCurrentIndex(at);
  list_->scrollTo(at, QAbstractItemView::PositionAtTop);
  settling_ = false;
}

// Mouse events arrive at the viewport but keys at the list itself, so both are watched. Enter and
// Escape can both accept, since the highlighted name is already in the model and runBrowse()
// ignores the result of exec().
bool LookupBrowse::eventFilter(QObject *watched, QEvent *event) {
  if (watched == list_->viewport() && isRightClick(event)) {
    reject();
    return true;
  }
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (isEnter(key) || key->key() == Qt::Key_Escape) {
      accept();
      return true;
    }
    if (isTyping(key)) {
      const std::string text = typing_.add(key->text());
      std::size_t at = text.empty() ? LookupNameList::npos : screen_.browseSearch(text);
      if (at == LookupNameList::npos || model_->rowCount() == 0) {
        QApplication::beep();
      } else {
        // Past the last name the highlight stays on the last one.
        at = std::min(at, std::size_t(model_->rowCount() - 1));
        list_->setCurrentIndex(model_->index(int(at)));
        list_->scrollTo(model_->index(int(at)));
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The rows are filled once in the order of the model's prices, and priceSearch() answers with a
// position in that order, so the table must not be sorted or filtered.
LookupPricing::LookupPricing(const core::catalog::VxLook &screen, QWidget *parent)
    : QDialog(parent), screen_(screen), table_(new QTableWidget(int(screen.prices().size()), 3, this)) {
  setObjectName("brwPricing");
  setWindowTitle(core::catalog::VxLook::kPricingTitle);
  setModal(true);
  setSizeGripEnabled(true);

  table_->setObjectName("grdPricing");
  table_->setFont(listFont());
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Leaves Tab to move the focus instead of stepping through the cells.
  table_->setTabKeyNavigation(false);
  table_->setContextMenuPolicy(Qt::PreventContextMenu);
  table_->verticalHeader()->hide();
  // Rows of one line of the list font, as the window's size in lines counts them.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(QFontMetrics(table_->font()).lineSpacing() + 2);
  table_->setShowGrid(false);
  const double column = QFontMetricsF(table_->font()).averageCharWidth();
  const int widths[] = {13, 16, 8}; // size after its blank, practice, price
  for (int c = 0; c < 3; ++c) {
    table_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(core::catalog::VxLook::kPriceHeadings[std::size_t(c)])));
    table_->setColumnWidth(c, int(widths[c] * column) + 14);
  }
  table_->horizontalHeaderItem(2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  table_->horizontalHeader()->setStretchLastSection(true);
  for (std::size_t r = 0; r < screen.prices().size(); ++r) {
    const core::catalog::PriceLine &line = screen.prices()[r];
    const std::string cells[] = {line.size, line.practice, line.price};
    for (int c = 0; c < 3; ++c) {
      auto *item = new QTableWidgetItem(toQt(cells[c]));
      if (c == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(int(r), c, item);
    }
  }
  if (table_->rowCount() > 0) table_->setCurrentCell(0, 0);
  table_->installEventFilter(this);
  table_->viewport()->installEventFilter(this);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(table_);
  resize(windowFor(table_, 54.8, 21.846));
}

// Handles keys as the name list does, but a move here changes only the table; the screen model is
// not told which price is current.
bool LookupPricing::eventFilter(QObject *watched, QEvent *event) {
  if (watched == table_->viewport() && isRightClick(event)) {
    reject();
    return true;
  }
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (isEnter(key) || key->key() == Qt::Key_Escape) {
      accept();
      return true;
    }
    if (isTyping(key)) {
      const std::string text = typing_.add(key->text());
      const std::size_t at = text.empty() ? LookupNameList::npos : screen_.priceSearch(text);
      if (at == LookupNameList::npos) QApplication::beep();
      else table_->setCurrentCell(int(at), 0);
      return true;
    }
    // Rows are chosen whole: Home and End go to the first and the last size.
    if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && table_->rowCount() > 0) {
      table_->setCurrentCell(key->key() == Qt::Key_Home ? 0 : table_->rowCount() - 1, 0);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

} // namespace ui
