#pragma once

#include "core/store/client_data.h"
#include "core/clients/clis_screen.h"
#include "core/clients/pol_screen.h"
#include "core/shell/ui.h"
#include "core/transfer/import_convert.h"
#include "core/transfer/import_store.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// `IMPORT`: the adjuster picks the kind of file, the import type and the level of detail, locates
// the file and starts the import, which converts it, shows the exception report and stores the new
// client or claim.
namespace core::transfer {

enum class ImportControl {
  opgLb_impsrc8, opgLb_imptype, opgLb_detail, txtSourcfile, cmgLb_source, txtCurclient, txtImpclient,
  cmdImport, cmdCancel, // the two commands of `cmgLb_choice`
};
const char *controlName(ImportControl c);

// The client screen under the import: who is current, and how the import makes its result current.
struct ImportHost {
  std::int64_t clientId = 0;                 // 0: no client shown
  std::string clientName, clientPolicy;      // blank-filled as stored
  std::function<void(std::int64_t clientId, std::int64_t listNo)> showClaim; // `clis_c_get`, `clis_i_get`, `clis_disable`
  std::function<void()> editClaim;           // `clis_i_act(2)`
};

struct ImportContext {
  store::ClientTables tables;
  std::string g_data2;
  ConvertContext convert;
  std::function<void(clients::PolScreen &)> showPol;
  // The exception report, `IMP_XCPT`: its title, the file's name and the text `info`.
  std::function<void(const std::string &title, const std::string &file, const std::string &info)> showReport;
  ImportHost host;
};

// The source of each option, in order: its caption and the extension ("XC4" …).
struct ImportSource {
  Kind kind;
  std::string caption, program, year, ext;
};
const std::vector<ImportSource> &importSources();

class ImportScreen {
public:
  ImportScreen(const ImportContext &context, Ui &ui);

  std::string title() const { return "Import"; }
  bool enabled(ImportControl c) const;
  std::string text(ImportControl c) const;
  std::string hint(ImportControl c) const;
  std::vector<std::string> choices(ImportControl c) const;
  int chosen(ImportControl c) const;

  void choose(ImportControl c, int index);
  void press(ImportControl c);
  bool closed() const { return closed_; }

  int lb_imptype = 1, lb_impsrc = 1, lb_detail = 2, lb_choice = 0;
  std::string sourcfile; // as located; checks are made on its name in capitals
  std::string curclient, impclient;
  bool canceled = false;

private:
  void locate();
  void readClientName();

  const ImportContext &ctx_;
  Ui &ui_;
  bool closed_ = false;
};

// The import itself, with `style` the import type. Returns `canceled`.
bool import_start(ImportContext &context, Ui &ui, int style, const std::string &filename, Kind source, int lb_detail);

// `importi`: shows the screen through `show` (which returns when it closes) and runs the import the
// user chose. Returns true when the import was cancelled or refused.
bool importi(ImportContext &context, Ui &ui, const std::function<void(ImportScreen &)> &show);

// File, Import over the client screen: refused while a client or claim is being edited or added;
// otherwise the current client is loaded again and `run` (the import) runs. An import that reports
// it was cancelled is told for 2 seconds.
void import_menu(clients::ClisScreen &screen, Ui &ui, const std::function<bool()> &run);

// The exception report's layout: the title, the file, then the findings line by line.
std::vector<std::string> exceptionReportLines(const std::string &file, const std::string &info);

} // namespace core::transfer
