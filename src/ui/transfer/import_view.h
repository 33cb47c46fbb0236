#pragma once

#include "core/transfer/import_screen.h"

#include <QDialog>

#include <map>

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace ui {

struct AppContext;

// The view of `IMPORT`.
class ImportView : public QDialog {
public:
  ImportView(core::transfer::ImportScreen &model, QWidget *parent = nullptr);
  void reject() override; // Escape is Cancel
  void refresh();

private:
  using C = core::transfer::ImportControl;
  QButtonGroup *options(C c, QWidget *box);
  void press(C c);

  core::transfer::ImportScreen &model_;
  std::map<C, QButtonGroup *> groups_;
  QLineEdit *file_, *current_, *imported_;
};

// File, Import over the open client screen.
void runImport(AppContext &app);

} // namespace ui
