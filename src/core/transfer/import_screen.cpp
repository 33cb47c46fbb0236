/*
 * Takes the user from choosing a transfer file to a stored client or claim. importi shows an
 * ImportScreen, which gathers the choices and closes; once Import has been accepted, import_start
 * hands those choices to an ImportRun. The run reads the file into staging, converts the staging
 * into rows, shows the exception text and then stores, each step giving up its data to the next.
 * Most of the bool results mean "canceled": import_menu tells the user so on true, while false
 * also covers failures that have already shown their own message.
 */
#include "core/transfer/import_screen.h"

#include "core/store/claim_store.h"
#include "core/reports/exception_report.h"
#include "core/transfer/transfer_file.h"
#include "tables/text.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace core::transfer {
namespace text = tables::text;

namespace {

// True for a regular file only: a directory, a pipe or a path that cannot be examined counts as
// not found. A symbolic link is followed to its target.
bool fileExists(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Both sides are trimmed first, so a blank-filled stored name equals the same name read from a
// file. Two blank names are equal as well.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return text::upper(text::trim(a)) == text::upper(text::trim(b));
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string trimmed(std::string_view s) { return std::string(text::trim(s)); }

} // namespace

const char *controlName(ImportControl c) {
  switch (c) {
  case ImportControl::opgLb_impsrc8: return "opgLb_impsrc8";
  case ImportControl::opgLb_imptype: return "opgLb_imptype";
  case ImportControl::opgLb_detail: return "opgLb_detail";
  case ImportControl::txtSourcfile: return "txtSourcfile";
  case ImportControl::cmgLb_source: return "cmgLb_source";
  case ImportControl::txtCurclient: return "txtCurclient";
  case ImportControl::txtImpclient: return "txtImpclient";
  case ImportControl::cmdImport: return "cmdImport";
  case ImportControl::cmdCancel: return "cmdCancel";
  }
  return "";
}

// The order is part of the contract: lb_impsrc is the position in this list plus one, and choose,
// locate and importi all index by it. Adding a source also means widening the index check in
// choose.
const std::vector<ImportSource> &importSources() {
  static const std::vector<ImportSource> sources{
      {Kind::xc4, "Claim file of this release, 2008 [XC4]", "Claim file of this release", "2008", "XC4"},
      {Kind::xp4, "Grower's plant list, 2008 [XP4]", "Grower's plant list program", "2008", "XP4"},
      {Kind::xc3, "Claim file of the previous release, 2007 [XC3]", "Claim file of the previous release", "2007", "XC3"},
      {Kind::xp3, "Grower's plant list, 2007 [XP3]", "Grower's plant list program", "2007", "XP3"},
  };
  return sources;
}

ImportScreen::ImportScreen(const ImportContext &context, Ui &ui) : ctx_(context), ui_(ui) {
  curclient = std::string(text::trimRight(ctx_.host.clientName));
}

// The two client names are for display only. Once the screen has closed, no control is enabled.
bool ImportScreen::enabled(ImportControl c) const {
  if (c == ImportControl::txtCurclient || c == ImportControl::txtImpclient) return false;
  return !closed_;
}

std::string ImportScreen::text(ImportControl c) const {
  switch (c) {
  case ImportControl::txtSourcfile: return sourcfile;
  case ImportControl::txtCurclient: return curclient;
  case ImportControl::txtImpclient: return impclient;
  case ImportControl::cmgLb_source: return "Locate File";
  case ImportControl::cmdImport: return "Import";
  case ImportControl::cmdCancel: return "Cancel";
  default: return {};
  }
}

std::string ImportScreen::hint(ImportControl c) const {
  return c == ImportControl::cmdImport || c == ImportControl::cmdCancel ? "Exit this screen." : std::string();
}

std::vector<std::string> ImportScreen::choices(ImportControl c) const {
  switch (c) {
  case ImportControl::opgLb_impsrc8: {
    std::vector<std::string> out;
    for (const ImportSource &s : importSources()) out.push_back(s.caption);
    return out;
  }
  case ImportControl::opgLb_imptype: return {"Create a new client and claim", "Create a new claim for current client"};
  case ImportControl::opgLb_detail: return {"Plant Names Only", "Plant Names and Detail"};
  default: return {};
  }
}

// The members count from 1 and the option lists from 0, hence the subtraction; -1 marks a control
// that has no options.
int ImportScreen::chosen(ImportControl c) const {
  switch (c) {
  case ImportControl::opgLb_impsrc8: return lb_impsrc - 1;
  case ImportControl::opgLb_imptype: return lb_imptype - 1;
  case ImportControl::opgLb_detail: return lb_detail - 1;
  default: return -1;
  }
}

// Whether the second import type may be chosen.
static bool currentClientOptionOpen(const ImportScreen &s) { return !text::trim(s.curclient).empty(); }

// An index outside a control's options changes nothing, so the members keep valid values.
void ImportScreen::choose(ImportControl c, int index) {
  switch (c) {
  case ImportControl::opgLb_impsrc8: {
    if (index < 0 || index > 3) return;
    lb_impsrc = index + 1;
    const std::string ext = "." + importSources()[std::size_t(index)].ext;
    // A located file survives a change of source only if its extension fits the new one. With
    // "a.xc4" located, index 1 gives ".XP4"; "A.XC4" does not end in that, so the file and the
    // client name read from it are both cleared.
    if (!endsWith(text::upper(sourcfile), ext)) sourcfile.clear(), impclient.clear();
    break;
  }
  case ImportControl::opgLb_imptype:
    // A claim for the current client needs a current client: with a blank name the choice is
    // ignored and the former import type stays.
    if (index == 1 && !currentClientOptionOpen(*this)) return;
    if (index == 0 || index == 1) lb_imptype = index + 1;
    break;
  case ImportControl::opgLb_detail:
    if (index == 0 || index == 1) lb_detail = index + 1;
    break;
  default: break;
  }
}

// The screen closes only on Cancel or on an accepted Import. With no file, or a "no" to the
// question, it stays open with its choices intact.
void ImportScreen::press(ImportControl c) {
  if (c == ImportControl::cmgLb_source) return locate();
  if (c == ImportControl::cmdCancel) {
    canceled = true;
    closed_ = true;
    return;
  }
  if (c != ImportControl::cmdImport) return;
  if (sourcfile.empty()) {
    ui_.notice("NO FILE HAS BEEN SELECTED", 0);
    return;
  }
  // The question is put only when the list goes to the current client and the file names another
  // one. A file whose client name could not be read leaves impclient blank, which differs from a
  // current client's name, so the user is asked then too.
  if (lb_imptype == 1 || sameIgnoringCase(curclient, impclient) ||
      ui_.yesno("Do you really want to create a list for;" + trimmed(curclient) + ";from;" + trimmed(impclient) + "?")) {
    lb_choice = 1;
    closed_ = true;
  }
}

// Backing out of the file dialog keeps the file located earlier; a file that fails a check clears
// it, so a rejected choice never leaves an older file ready to import.
void ImportScreen::locate() {
  const ImportSource &source = importSources()[std::size_t(lb_impsrc - 1)];
  const std::string chosen = ui_.locateFile("Locate file. ", {"*." + source.ext, "*." + tagOf(source.kind)});
  if (chosen.empty()) return;
  // The checks read the name in capitals; the file itself is opened by the name it has, since the
  // file system may tell capitals apart.
  const std::string upper = text::upper(chosen);
  std::string alert;
  // Looks for the extension of a source other than the chosen one, so that the message can name
  // the right choice. With source 1 chosen and "list.xp3" located, i = 3 matches and 4 differs
  // from 1, so the alert names the plant list program and 2007.
  for (std::size_t i = 0; i < importSources().size() && alert.empty(); ++i) {
    const ImportSource &s = importSources()[i];
    if (upper.find("." + s.ext) != std::string::npos && int(i) + 1 != lb_impsrc)
      alert = "Wrong source, choose ;" + s.program + ";" + s.year;
  }
  if (alert.empty() && upper.find("." + source.ext) == std::string::npos) alert = "Unrecognized file type.";
  if (!alert.empty()) {
    ui_.alert(alert);
    sourcfile.clear();
    impclient.clear();
    return;
  }
  if (!fileExists(chosen)) {
    ui_.alert("File " + upper + "not found!");
    sourcfile.clear();
    impclient.clear();
    return;
  }
  sourcfile = chosen;
  readClientName();
}

// Reads just enough of the file to show whose it is. Whatever goes wrong, impclient ends blank and
// the located file stays chosen.
void ImportScreen::readClientName() {
  impclient.clear();
  // No more than the longest line the file may hold: a file of one endless line, or one that never
  // ends, costs no more than a real one.
  std::string first(longestLegalLine(), '\0');
  std::size_t got = 0;
  // The file may have changed since locate looked at it, so its type is checked again on the open
  // descriptor. O_NONBLOCK keeps the open from waiting forever on a pipe that has no writer.
  const int fd = ::open(sourcfile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    for (ssize_t n; got < first.size() && (n = ::read(fd, first.data() + got, first.size() - got)) > 0;) {
      // The search starts at the bytes just read, since earlier ones held no line end. The rest of
      // the buffer is still zero bytes and cannot match.
      const std::size_t end = first.find('\n', got);
      got += std::size_t(n);
      if (end != std::string::npos && end < got) break;
    }
  if (fd >= 0) ::close(fd);
  first.resize(got);
  if (const std::size_t end = first.find('\n'); end != std::string::npos) first.resize(end);
  try {
    std::vector<Line> lines = splitLines(first);
    // The client name is the third field of the first line, cut to 55 characters; a line with
    // fewer fields leaves the name blank.
    if (!lines.empty() && lines.front().fields.size() > 2) {
      impclient = std::string(text::trimRight(lines.front().fields[2].substr(0, 55)));
      // The name travels with its double quotes as pound signs, in every kind of file.
      std::replace(impclient.begin(), impclient.end(), '\xA3', '"');
    }
  } catch (const FormatError &) {
    // The name stays blank; reading the whole file tells the user what is wrong with it.
  }
}

namespace {

// One import from file to store. The steps share the counts shown in the progress window and
// imppolicy_, which is filled from the host, the file or the user, depending on the import type
// and source.
class ImportRun {
public:
  ImportRun(ImportContext &ctx, Ui &ui, int style, const std::string &filename, Kind source, int detail)
      : ctx_(ctx), ui_(ui), style_(style), filename_(filename), source_(source), detail_(detail) {}

  // Returns true when the user stopped the work or declined a question, or when the file was not
  // read. An import that kept no rows returns false, because its alert has already told the user.
  bool run() {
    imppolicy_ = style_ == 1 ? std::string() : std::string(text::trimRight(ctx_.host.clientPolicy));
    Staging staging;
    const bool claim = isClaimFile(source_);
    bool read;
    {
      ProgressScope progress(ui_);
      // The count is set before the window is drawn, so the text shows the new number; the
      // window's answer is passed back to the reader.
      const LinesRead lines = [&](std::size_t n) { return counts_.read = n, showProgress(progress, true); };
      read = claim ? verify_claimstext(ui_, filename_, source_, staging, lines)
                   : verify_eplppstext(ui_, filename_, source_, staging, lines);
    }
    if (!read) return true;
    counts_.read = staging.size();
    // Must be read here: the staging is moved into the conversion below and its rows are gone
    // afterwards.
    if (style_ == 1 && claim) imppolicy_ = std::string(staging.row(0).text("policy"));
    Conversion conversion;
    {
      WorkNoticeScope notice(ui_);
      ProgressScope progress(ui_);
      notice.show("CONVERSION IN PROGRESS");
      // The notice and the progress step aside while the adjuster confirms the terms, and stay for
      // the work after.
      ConvertContext convert = ctx_.convert;
      // The hook is replaced on a copy of the context. It calls the original through ctx_, so
      // replacing it in ctx_ itself would make it call itself without end.
      convert.showChgs = [&](clients::ChgsScreen &dialog) {
        ui_.progressDone();
        ui_.workDone();
        ctx_.convert.showChgs(dialog);
        notice.show("CONVERSION IN PROGRESS");
      };
      convert.progress = [&](std::size_t n) { return counts_.converted = n, showProgress(progress, true); };
      // The file's records go as they are converted: the conversion holds what is stored.
      conversion = imp_convert(convert, ui_, source_, detail_, std::move(staging));
    }
    // Stopped before anything was stored: nothing is.
    if (conversion.canceled) return true;
    // Comes before the check for kept rows, so the adjuster can see why rows were dropped even
    // when none is left.
    if (ctx_.showReport) ctx_.showReport(reports::kExceptionTitle, filename_, conversion.errorrpt);
    // newClient and listOnly use first() without testing it; this return is what guarantees them a
    // kept row.
    if (conversion.kept() == 0) {
      ui_.alert("No plants qualified for import.");
      return false;
    }
    return style_ == 1 ? newClient(conversion) : listOnly(conversion);
  }

private:
  void askPolicy() {
    clients::ap_pol(imppolicy_, ui_, ctx_.showPol);
    imppolicy_ = std::string(text::trimRight(imppolicy_));
  }

  // The counts so far, read, converted and stored, in the progress window.
  bool showProgress(ProgressScope &progress, bool cancellable) {
    std::string text = "Importing " + filename_ + ";;Lines read: " + std::to_string(counts_.read) +
                       ";Lines converted: " + std::to_string(counts_.converted) +
                       ";Records stored: " + std::to_string(counts_.stored);
    // The total is zero until the store first reports, so until then the line reads "Records
    // stored: 0"; later it reads, say, "Records stored: 200 of 1000".
    if (counts_.toStore) text += " of " + std::to_string(counts_.toStore);
    return progress.show(text, cancellable);
  }

  // Spends the conversion: nothing reads its rows after the store.
  bool store(Conversion &k, bool newClient, Stored &stored) {
    // The client id is ignored for a new client, and the policy is written only into a new
    // client's record. That is why listOnly saves a missing policy separately.
    StoreRequest q{source_, detail_, newClient, ctx_.host.clientId, imppolicy_};
    {
      // One unit of work: once begun it is not offered to be canceled.
      ProgressScope progress(ui_);
      stored = storeImport(ctx_.tables, ctx_.g_data2, std::move(k), q, {}, [&](std::size_t done, std::size_t total) {
        counts_.stored = done, counts_.toStore = total;
        showProgress(progress, false);
      });
    }
    store::reportSettled(ui_); // what the store finished or undid of another desktop's, once the window is gone
    // A refusal is shown here, so the callers just return without a message of their own.
    if (!stored) ui_.alert(stored.refusal);
    return bool(stored);
  }

  void fillIn() {
    ui_.alert("You must fill in the Claim information!");
    if (ctx_.host.editClaim) ctx_.host.editClaim();
  }

  bool newClient(Conversion &k) {
    // The name is copied out before store spends the rows.
    const std::string name = trimmed(k.first()->r.text("c_name"));
    {
      tables::Cursor c(ctx_.tables.client, "name");
      const store::ClientCodec codec(ctx_.tables.client);
      // The key is the name in capitals, padded to the width of the stored name field. A match
      // only warns: two clients may share a name.
      if (!name.empty() && c.seek(text::upper(text::pad(name, codec.blank().name.size()))))
        ui_.alert("WARNING;;You already have another;" + std::string(text::trim(codec.decode(c.view()).name)) + ";in your database!");
    }
    if (!ui_.yesno("This option creates a new client and claim.;;Create a new client for " + name + "?")) return true;
    Stored stored;
    if (!store(k, true, stored)) return false;
    // The new client is on the screen before its policy is asked, so the adjuster sees whose it is.
    if (ctx_.host.showClaim) ctx_.host.showClaim(stored.clientId, stored.listNo);
    const bool claim = isClaimFile(source_);
    // A plant list never sets imppolicy_ in run, so its policy is always asked for. A claim file
    // brings its own, and the user is asked only if that is blank.
    if (!claim) {
      askPolicy();
      storeClientPolicy(stored.clientId, stored.listNo);
    } else if (text::trim(imppolicy_).empty()) {
      ui_.alert("Please supply missing information");
      askPolicy();
      storeClientPolicy(stored.clientId, stored.listNo);
    }
    if (!claim || source_ == Kind::xc3) fillIn();
    return false;
  }

  bool listOnly(Conversion &k) {
    if (text::trim(imppolicy_).empty()) {
      ui_.alert("Please supply missing information");
      askPolicy();
      // No claim has been stored at this point, so 0 goes in place of a list number.
      storeClientPolicy(ctx_.host.clientId, 0);
    }
    const std::string fileName = trimmed(k.first()->r.text("c_name"));
    const std::string current = trimmed(ctx_.host.clientName);
    // A differing name is only a warning; the question after it decides.
    if (!sameIgnoringCase(fileName, current))
      ui_.alert("WARNING;;You are going to add a list from client;;" + fileName + ";;to client;;" + current);
    if (!ui_.yesno("Create a new claim for;;" + current + "?")) return true;
    Stored stored;
    if (!store(k, false, stored)) return false;
    if (ctx_.host.showClaim) ctx_.host.showClaim(stored.clientId, stored.listNo);
    if (source_ != Kind::xc4) fillIn();
    return false;
  }

  // A client's missing policy, stored at once as the user gave it; the client is shown again with it.
  void storeClientPolicy(std::int64_t clientId, std::int64_t listNo) {
    try {
      switch (store::ClaimStore(ctx_.tables, ctx_.g_data2).savePolicy(clientId, imppolicy_)) {
      case store::Saved::inUse:
        ui_.alert("This client is being edited at another desktop;;the policy was not stored.");
        return;
      case store::Saved::saved:
        break;
      default:
        return;
      }
      // The host's copy must follow the stored policy, blank-filled like the other stored text, or
      // the next import for this client would find it missing again.
      if (clientId == ctx_.host.clientId) ctx_.host.clientPolicy = text::pad(imppolicy_, 14);
      if (ctx_.host.showClaim) ctx_.host.showClaim(clientId, listNo);
    } catch (const tables::TableError &e) {
      ui_.alert(std::string("The policy was not stored:;") + e.what());
    }
  }

  ImportContext &ctx_;
  Ui &ui_;
  int style_;
  std::string filename_;
  Kind source_;
  int detail_;
  std::string imppolicy_;
  // Starts at zero for each run, and is filled in turn by the reading, the converting and the
  // storing.
  struct {
    std::size_t read = 0, converted = 0, stored = 0, toStore = 0;
  } counts_;
};

} // namespace

bool import_start(ImportContext &context, Ui &ui, int style, const std::string &filename, Kind source, int lb_detail) {
  return ImportRun(context, ui, style, filename, source, lb_detail).run();
}

bool importi(ImportContext &context, Ui &ui, const std::function<void(ImportScreen &)> &show) {
  HelpTopicScope topic(ui, "IMPORT");
  ImportScreen screen(context, ui);
  show(screen);
  // Without an accepted Import nothing runs, and the result tells Cancel from any other way of
  // closing.
  if (screen.lb_choice != 1) return screen.canceled;
  return import_start(context, ui, screen.lb_imptype, screen.sourcfile, importSources()[std::size_t(screen.lb_impsrc - 1)].kind,
                      screen.lb_detail);
}

void import_menu(clients::ClisScreen &screen, Ui &ui, const std::function<bool()> &run) {
  screen.clis_c_get();
  if (screen.editing()) {
    ui.alert("You must finish editing;the current record before you can import!");
    return;
  }
  if (run()) ui.notice("Import canceled by user", 2);
}

// The empty third line separates the heading from the findings.
std::vector<std::string> exceptionReportLines(const std::string &file, const std::string &info) {
  std::vector<std::string> lines{reports::kExceptionTitle, "File: " + file, ""};
  for (std::string &line : reports::exceptionFindings(info)) lines.push_back(std::move(line));
  return lines;
}

} // namespace core::transfer
