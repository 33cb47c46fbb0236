/*
 * Asks for a policy number in a dialog with one field and one button. Typed text goes to the model
 * as it changes, and the field and the button caption are set again from the model when editing
 * ends or the button is pressed. Escape takes the same path as the button, so the dialog closes
 * only once the model reports itself closed.
 */
#include "ui/clients/pol_view.h"

#include "ui/shell/qt_text.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

using C = core::clients::PolControl;

PolView::PolView(core::clients::PolScreen &model, QWidget *parent)
    : QDialog(parent), model_(model), policy_(new QLineEdit(this)), button_(new QPushButton(this)) {
  setObjectName("AP_POL");
  setWindowTitle(toQt(model.title()));
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
  policy_->setObjectName(core::clients::controlName(C::txtPolicy));
  policy_->setMaxLength(int(core::clients::PolScreen::kPolicyWidth));
  policy_->setText(toQt(model.text()));
  button_->setObjectName(core::clients::controlName(C::cmgChoice9));
  button_->setStatusTip(toQt(model.hint(C::cmgChoice9)));
  button_->setText("&" + toQt(model.caption()));
  button_->setDefault(true);
  auto *layout = new QFormLayout(this);
  layout->addRow("&Policy", policy_);
  layout->addRow(button_);
  // textEdited reports typing but not setText(), so putting text back here does not call this
  // handler again. When the model throws on a text, the field returns to what the model holds.
  connect(policy_, &QLineEdit::textEdited, this, [this](const QString &text) {
    try {
      model_.setText(fromQt(text));
    } catch (const std::exception &) {
      policy_->setText(toQt(model_.text()));
    }
  });
  connect(policy_, &QLineEdit::editingFinished, this, [this] {
    model_.leave();
    policy_->setText(toQt(model_.text()));
    button_->setText("&" + toQt(model_.caption()));
  });
  connect(button_, &QPushButton::clicked, this, &PolView::press);
}

void PolView::reject() { press(); }

void PolView::press() {
  model_.press();
  policy_->setText(toQt(model_.text()));
  button_->setText("&" + toQt(model_.caption()));
  // While the model stays open, it also says whether the focus should return to the field.
  if (model_.closed()) QDialog::accept();
  else if (model_.takeFocusToPolicy()) policy_->setFocus();
}

void showPolDialog(QWidget *parent, core::clients::PolScreen &model) {
  PolView view(model, parent);
  view.exec();
}

} // namespace ui
