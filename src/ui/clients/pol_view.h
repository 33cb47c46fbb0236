#pragma once

#include "core/clients/pol_dialog.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ui {

// The view of `AP_POL`: it can only be left with a policy number.
class PolView : public QDialog {
public:
  PolView(core::clients::PolDialog &model, QWidget *parent = nullptr);
  void reject() override; // Escape presses the button

private:
  void press();
  core::clients::PolDialog &model_;
  QLineEdit *policy_;
  QPushButton *button_;
};

void showPolDialog(QWidget *parent, core::clients::PolDialog &model);

} // namespace ui
