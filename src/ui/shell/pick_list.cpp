/*
 * Lets the user choose one row of a list in a modal dialog and returns its index, counted from 0.
 * Cancelling gives -1, and so does OK on an empty list, where no row is current.
 */
#include "ui/shell/pick_list.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

int showPickList(QWidget *parent, const QString &title, const QStringList &items) {
  QDialog dialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dialog.setObjectName(QStringLiteral("PICKLIST"));
  dialog.setWindowTitle(title);
  dialog.setModal(true);

  auto *list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("lstPick"));
  list->setAccessibleName(title);
  // The items are columns of fixed-width codes followed by their descriptions.
  list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  list->addItems(items);
  // With a row already current, OK can be pressed at once and still returns a valid index.
  if (!items.isEmpty()) list->setCurrentRow(0);
  const int chars = list->fontMetrics().horizontalAdvance(QLatin1Char('N'));
  int widest = 20;
  for (const QString &item : items) widest = std::max(widest, int(item.size()));
  // A longest item of 30 characters gives 34 columns; one of 80 stops at 70, and short items still
  // get 24. The height likewise shows one row more than there are items, up to 16.
  list->setMinimumWidth(chars * std::min(widest + 4, 70));
  list->setMinimumHeight(list->fontMetrics().height() * std::min(int(items.size()) + 1, 16));

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdPickOK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdPickCancel"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Activating a row, as by a double click, accepts it like OK.
  QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);

  auto *layout = new QVBoxLayout(&dialog);
  layout->addWidget(list);
  layout->addWidget(buttons);
  list->setFocus(Qt::OtherFocusReason);
  if (dialog.exec() != QDialog::Accepted) return -1;
  return list->currentRow();
}

} // namespace ui
