#pragma once

#include "core/clients/clis_screen.h"
#include "core/clients/copy_screen.h"

#include <QDialog>

#include <cstdint>

class QButtonGroup;

namespace ui {

struct AppContext;

// The view of `AP_COPY`. Escape is Cancel; the window frame does not close it.
class CopyView : public QDialog {
public:
  CopyView(core::clients::CopyScreen &model, QWidget *parent = nullptr);
  void reject() override;

private:
  void press(core::clients::CopyControl c);

  core::clients::CopyScreen &model_;
  QButtonGroup *detail_;
};

// The claim button Copy over the client screen's tables: the new claim's number, 0 when none was made.
std::int64_t runCopyList(AppContext &app, core::store::ClientTables tables, const core::clients::ClientValues &client,
                         const core::clients::ClaimValues &claim);

} // namespace ui
