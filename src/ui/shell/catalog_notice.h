#pragma once

#include "core/shell/vx_cat.h"

#include <QDialog>

namespace ui {

// `VX_CAT`: the notice about the catalog's prices, shown once at start-up with its one OK button.
class CatalogNotice : public QDialog {
public:
  CatalogNotice(core::shell::VxCat &screen, QWidget *parent = nullptr);
  void done(int result) override;

private:
  core::shell::VxCat &screen_;
};

} // namespace ui
