#include "ui/shell/state_dialog.h"

#include "ui/shell/pictures.h"
#include "ui/shell/qt_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

StateDialog::StateDialog(core::shell::VxRso &screen, QWidget *parent)
    : QDialog(parent), screen_(screen), list_(new QListWidget(this)) {
  setObjectName("VX_RSO");
  setWindowTitle("Growing State");
  setWindowIcon(treeIcon());
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto *caption = new QLabel("&Select the state in which the nursery is located:", this);
  caption->setObjectName("lblState");
  caption->setBuddy(list_);
  list_->setObjectName("lstState");
  list_->setStatusTip(screen.stateHint);
  for (const auto &state : screen.la_state()) list_->addItem(toQt(state));
  // The state of the last session is offered again; on a first start none is, so that Enter picks
  // nothing the user did not choose.
  const auto current = screen.lc_state().empty() ? QList<QListWidgetItem *>{} : list_->findItems(toQt(screen.lc_state()), Qt::MatchExactly);
  if (!current.isEmpty()) list_->setCurrentItem(current.front());
  connect(list_, &QListWidget::itemActivated, this, &StateDialog::accept);

  auto *buttons = new QDialogButtonBox(this);
  QPushButton *ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("cmdOK");
  ok->setStatusTip(screen.okHint);
  ok->setDefault(true);
  QPushButton *cancel = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("cmdCancel");
  cancel->setStatusTip(screen.cancelHint);
  connect(buttons, &QDialogButtonBox::accepted, this, &StateDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &StateDialog::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(caption);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  resize(340, 420);
  list_->setFocus();
}

void StateDialog::accept() {
  // The list may hold a current row that nothing selected (the focus puts one there).
  if (!list_->currentItem() || !list_->currentItem()->isSelected()) return;
  screen_.choose(fromQt(list_->currentItem()->text()));
  if (screen_.closed()) QDialog::accept();
}

void StateDialog::reject() {
  screen_.cancel();
  QDialog::reject();
}

} // namespace ui
