/*
 * Shows a modal dialog of drop-down boxes and one read-only field, all drawn from a screen model
 * that holds the actual state. A choice, a focus move or a button press goes to the model first,
 * and refresh() then redraws every box, since one answer can change what another offers or whether
 * it is enabled. The refreshing_ flag keeps the redraw from being taken for user input. Callers
 * read the outcome from the model, not from the dialog.
 */
#include "ui/clients/chgs_view.h"

#include "ui/shell/qt_text.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

ChgsView::ChgsView(core::clients::ChgsScreen &model, QWidget *parent) : QDialog(parent), model_(model) {
  setObjectName("VX_CHGS");
  setWindowTitle(toQt(model.title()));
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
  setModal(true);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(toQt(model.instruction()), this));
  auto *where = new QFormLayout;
  where->addRow("S&tate", combo(C::cboInventory_statename)); // Alt+S is Save
  where->addRow("C&ounty", combo(C::cboLoc_county));
  zone_ = new QLineEdit(this);
  // Not entered in combos_, so the event filter does not handle it; refresh() fills it separately
  // from the model's text.
  zone_->setObjectName(core::clients::controlName(C::txtZone));
  zone_->setReadOnly(true);
  zone_->setFocusPolicy(Qt::NoFocus);
  zone_->setStatusTip(toQt(model.hint(C::txtZone)));
  where->addRow("County Hardiness Zone", zone_);
  layout->addLayout(where);

  auto *terms = new QGridLayout;
  terms->addWidget(new QLabel("Set Insurance Type", this), 0, 1);
  terms->addWidget(new QLabel("Nursery Grower's\nPrice Endorsement", this), 0, 2);
  // Each row's caption is the hot key of its insurance type box.
  auto row = [&](int at, const char *caption, C type, C endorsement) {
    auto *label = new QLabel(caption, this);
    QComboBox *box = combo(type);
    label->setBuddy(box);
    terms->addWidget(label, at, 0);
    terms->addWidget(box, at, 1);
    terms->addWidget(combo(endorsement), at, 2);
  };
  row(1, "&Container", C::cmbConINSType, C::txtContNDSMT);
  row(2, "&Field Grown", C::CmbFGInsType, C::txtFieldNDSMT);
  layout->addLayout(terms);

  auto *buttons = new QHBoxLayout;
  auto *save = new QPushButton("&Save", this);
  save->setObjectName(core::clients::controlName(C::CmdClose));
  save->setDefault(true);
  auto *reset = new QPushButton("&Reset", this);
  reset->setObjectName(core::clients::controlName(C::Command1));
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(reset);
  layout->addLayout(buttons);
  // The redraw comes before the test, so a Save that the model does not accept leaves the dialog
  // open with the model's current values showing.
  connect(save, &QPushButton::clicked, this, [this] {
    model_.press(C::CmdClose);
    refresh();
    if (model_.closed()) accept();
  });
  connect(reset, &QPushButton::clicked, this, [this] {
    model_.press(C::Command1);
    refresh();
  });
  refresh();
}

// Creates the box for one control and registers it in combos_, which is how refresh() and
// eventFilter() find it; the caller places it in a layout.
QComboBox *ChgsView::combo(C c) {
  auto *box = new QComboBox(this);
  box->setObjectName(core::clients::controlName(c));
  box->setStatusTip(toQt(model_.hint(c)));
  box->installEventFilter(this);
  connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, c](int index) {
    if (refreshing_) return;
    // With a kept value on top, box entry 3 is the model's choice 2; picking the kept entry itself
    // gives -1 and changes nothing.
    index -= kept_[c]; // the kept value above the choices is no choice of the model's
    if (index < 0) return;
    model_.choose(c, index);
    refresh();
  });
  combos_[c] = box;
  return box;
}

bool ChgsView::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    // Focus that comes and goes with a message box or the drop-down list is not the user moving.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return QDialog::eventFilter(watched, event);
    for (auto &[c, box] : combos_) {
      if (box != watched || refreshing_) continue;
      if (event->type() == QEvent::FocusIn && !model_.enter(c)) {
        // The model refused entry, so focus goes back to the state box. The zero timer lets the
        // focus change in progress finish before another one starts.
        QTimer::singleShot(0, combos_[C::cboInventory_statename], qOverload<>(&QWidget::setFocus));
      } else if (event->type() == QEvent::FocusOut) {
        model_.leave(c);
      }
      refresh();
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Clearing, refilling or disabling a box can raise signals and focus events of its own; they
// arrive while refreshing_ is set and are ignored.
void ChgsView::refresh() {
  refreshing_ = true;
  for (auto &[c, box] : combos_) {
    box->clear();
    for (const std::string &item : model_.choices(c)) box->addItem(toQt(item));
    // A value that is not among the choices (a county spelled as an older file has it) still shows,
    // as an entry of its own above them.
    const int chosen = model_.chosen(c);
    const QString value = toQt(model_.text(c));
    // A chosen index of -1 with a text gives 1, and the text becomes entry 0. With an empty text
    // it gives 0, and index -1 leaves the box blank.
    kept_[c] = chosen < 0 && !value.isEmpty() ? 1 : 0;
    if (kept_[c]) box->insertItem(0, value);
    box->setCurrentIndex(kept_[c] ? 0 : chosen);
    box->setEnabled(model_.enabled(c));
  }
  zone_->setText(toQt(model_.text(C::txtZone)));
  refreshing_ = false;
}

void showChgsDialog(QWidget *parent, core::clients::ChgsScreen &model) {
  ChgsView view(model, parent);
  view.exec();
}

} // namespace ui
