#pragma once

#include "core/worksheet/plant_filter.h"

#include <QDialog>

class QComboBox;

namespace ui {

// The view of `AP_BUILF`: two groups of choices and the crop type list over the worksheet's filter
// settings. Only its OK button ends it.
class FilterDialog : public QDialog {
public:
  FilterDialog(core::worksheet::BuilfScreen &model, QWidget *parent = nullptr);
  void reject() override {} // no Escape, no close box: OK ends the dialog

private:
  void refresh();
  core::worksheet::BuilfScreen &model_;
  QComboBox *cropTypes_ = nullptr;
};

} // namespace ui
