/*
 * Lets an adjuster enter a plant by hand and adds it to the claim's working plants. ap_custi
 * builds the screen, hands it to showModal and afterwards reads closed() and serial() to learn
 * whether a plant was added. In between, setText stores what is typed and leave runs the rule of
 * one box. OK leaves the focused box, runs cust_valid over the whole entry and then lets
 * cust_update add the plant. serial_ stays 0 until cust_valid passes, so cust_update has to come
 * after it.
 */
#include "core/worksheet/cust_screen.h"

#include "core/catalog/zones.h"
#include "core/shell/lookups.h"
#include "core/worksheet/cust_zones.h"
#include "tables/text.h"

#include <algorithm>

namespace core::worksheet {
namespace text = tables::text;
using C = CustScreen::Control;

// The field positions are looked up once, before the scan; the callback returns true to go on to
// the next record.
std::vector<CodeRow> codeRows(const tables::Table &table, std::string_view codeField) {
  const int code = table.fieldIndex(codeField), descr = table.fieldIndex("descr");
  std::vector<CodeRow> rows;
  table.scan([&](const tables::RecordView &r) {
    rows.push_back({std::string(text::trim(r.raw(code))), std::string(text::trim(r.raw(descr)))});
    return true;
  });
  return rows;
}

// Gaps aren't filled: written agreement serials 1 and 3 give 4, even if a catalog plant carries
// serial 4.
std::int64_t next_serial(const WorkingTables &working) {
  std::int64_t highest = 0;
  for (PlantId id : working.byName())
    if (working.plant(id).writtenAgreement()) highest = std::max(highest, working.plant(id).serial);
  return highest + 1;
}

namespace {

// The pop-up list of a code table: code, two blanks, description.
std::vector<std::string> pickItems(const std::vector<CodeRow> &rows) {
  std::vector<std::string> items;
  items.reserve(rows.size());
  for (const CodeRow &r : rows) items.push_back(r.code + "  " + r.descr);
  return items;
}

} // namespace

// The serial is worked out from context_, not from the parameter, which has been moved from by
// then. This relies on context_ being declared before next_serial_ in the class.
CustScreen::CustScreen(CustContext context, Ui &ui)
    : context_(std::move(context)), ui_(ui), next_serial_(next_serial(context_.working)) {}

const char *CustScreen::controlName(Control c) {
  switch (c) {
  case C::txtName: return "txtName";
  case C::txtCommon: return "txtCommon";
  case C::txtCcode: return "txtCcode";
  case C::txtStore_code: return "txtStore_code";
  case C::txtCont_req: return "txtCont_req";
  case C::txtCont_nreq: return "txtCont_nreq";
  case C::txtGrnd_req: return "txtGrnd_req";
  case C::txtPlant_type: return "txtPlant_type";
  case C::txtCurzone: return "txtCurzone";
  case C::cmdHelp: return "cmdHelp";
  case C::cmdOK: return "cmdOK";
  }
  return "";
}

std::string CustScreen::caption(Control c) {
  switch (c) {
  case C::txtName: return "Plant Name";
  case C::txtCommon: return "Common Name";
  case C::txtCcode: return "Plant Type Code";
  case C::txtStore_code: return "Storage Key";
  case C::txtCont_req: return "Required";
  case C::txtCont_nreq: return "Not Required";
  case C::txtGrnd_req: return "Minimum";
  case C::txtPlant_type: return "Plant Type";
  case C::txtCurzone: return "County Hardiness Zone";
  case C::cmdHelp: return "Help";
  case C::cmdOK: return "OK";
  }
  return "";
}

std::string CustScreen::hint(Control c) const {
  switch (c) {
  case C::txtName: return "Enter the name of the written agreement plant.";
  case C::txtCommon: return "Enter the common name of the plant.";
  case C::txtCcode: return "Enter the plant type code; an unknown code offers the list of codes.";
  case C::txtStore_code: return "Enter the storage key; an unknown key offers the list of keys.";
  case C::txtCont_req: return "Container zones where winter protection is required: a zone (5A) or a range (5A-7B).";
  case C::txtCont_nreq: return "Container zones where no winter protection is required: a zone (8A) or a range (8A-9B).";
  case C::txtGrnd_req: return "The lowest hardiness zone in which the plant is insurable field grown.";
  case C::txtPlant_type: return "The description of the plant type code.";
  case C::txtCurzone: return "The hardiness zone of the claim's county.";
  case C::cmdHelp: return "Help on written agreement plant names.";
  case C::cmdOK: return "Add the plant name to the claim and return to the worksheet.";
  }
  return "";
}

// The const overload casts its way into this one, so nothing may be modified here.
std::string &CustScreen::value(Control c) {
  switch (c) {
  case C::txtName: return name_;
  case C::txtCommon: return common_;
  case C::txtCcode: return ccode_;
  case C::txtStore_code: return store_code_;
  case C::txtCont_req: return cont_req_;
  case C::txtCont_nreq: return cont_nreq_;
  case C::txtGrnd_req: return grnd_req_;
  case C::txtPlant_type: return plant_type_;
  // The buttons end up here too, so text answers for them before it asks for a value, and setText
  // turns away whatever isn't an entry box.
  default: return context_.curzone;
  }
}

std::string CustScreen::text(Control c) const {
  if (c == C::cmdHelp || c == C::cmdOK) return caption(c);
  return std::string(text::trimRight(value(c)));
}

std::size_t CustScreen::width(Control c) const {
  switch (c) {
  case C::txtName:
  case C::txtCommon: return width::name;
  case C::txtCcode: return width::ccode;
  case C::txtStore_code: return 2; // the key; the field's third character stays blank
  case C::txtCont_req:
  case C::txtCont_nreq:
  case C::txtGrnd_req: return width::zone;
  case C::txtCurzone: return 3;
  default: return 30;
  }
}

// Stores the text without checking it. The description of the plant type isn't refreshed here
// either; that waits for cust_gotcl when the code box is left.
void CustScreen::setText(Control c, std::string_view typed) {
  if (readOnly(c) || !field(c)) return;
  // Cut to the box first, so a storage key typed as "abc" is kept as "AB".
  std::string s(typed.substr(0, std::min(typed.size(), width(c))));
  if (c != C::txtName && c != C::txtCommon) s = text::upper(s);
  value(c) = std::move(s);
}

void CustScreen::enter(Control c) {
  focus_ = c;
  ui_.status(hint(c));
}

// Returns false in every case, so that a check can show its message, place the cursor and fail in
// one return statement.
bool CustScreen::refuse(Control c, const std::string &message) {
  ui_.alert(message);
  focus_ = c;
  return false;
}

bool CustScreen::leave(Control c) {
  // Without a name nothing will be added: a zone is tidied, but no box keeps the cursor, so that the
  // adjuster can always reach OK.
  const bool holds = !blankName();
  switch (c) {
  case C::txtName:
  // Only leading blanks go here; trailing ones are dropped when text hands the value to the view.
  case C::txtCommon: value(c) = std::string(text::trimLeft(value(c))); break;
  case C::txtCcode: cust_gotcl(); break;
  case C::txtStore_code: cust_gotsk(); break;
  case C::txtCont_req:
  case C::txtCont_nreq: {
    ZoneEntry z = CONTZONE(value(c));
    // The tidied entry is stored even when it is then refused, so the adjuster corrects the
    // normalised text.
    value(c) = z.entry;
    if (holds && !z.message.empty()) return refuse(c, z.message);
    break;
  }
  case C::txtGrnd_req:
    // The call stands in the initialiser so that it runs, and normalises grnd_req_, even without a
    // name; only the refusal depends on holds.
    if (std::string m = CHKINGR(grnd_req_, ccode_); holds && !m.empty()) return refuse(c, m);
    break;
  default: break;
  }
  return true;
}

bool CustScreen::blankName() const { return text::trim(name_).empty(); }

void CustScreen::cust_gotcl() {
  // Both sides are padded to the field width before comparing, because the table's codes were
  // trimmed on reading.
  const std::string entry = text::pad(ccode_, width::ccode);
  // With no name and no code there is nothing to look up. Once a name is typed, a blank code does
  // bring up the list.
  if (blankName() && text::trim(entry).empty()) return;
  const auto known = std::find_if(context_.usdaclass.begin(), context_.usdaclass.end(),
                                  [&](const CodeRow &r) { return text::pad(r.code, width::ccode) == entry; });
  if (known != context_.usdaclass.end()) {
    plant_type_ = shell::crop_class(known->code);
    return;
  }
  ui_.notice("Crop type code: " + entry.substr(0, 3) + " is invalid.  ", 5);
  // The items are in the order of usdaclass, so the chosen position is also the index of its row.
  // A position outside the table counts as no choice.
  const int chosen = ui_.pickList(caption(C::txtCcode), pickItems(context_.usdaclass));
  if (chosen >= 0 && std::size_t(chosen) < context_.usdaclass.size()) {
    ccode_ = context_.usdaclass[std::size_t(chosen)].code.substr(0, 2);
    plant_type_ = shell::crop_class(ccode_);
  } else {
    // The entry stays as typed; the description beside it must not name another type.
    plant_type_ = text::trim(entry).empty() ? std::string() : shell::crop_class(entry);
  }
}

void CustScreen::cust_gotsk() {
  const std::string key = text::pad(store_code_, 2).substr(0, 2);
  if (blankName() && text::trim(key).empty()) return;
  // A blank key is never known, even if the table holds a blank code; otherwise it would match
  // that row and skip the list.
  const bool known = !text::trim(key).empty() &&
                     std::any_of(context_.sk.begin(), context_.sk.end(),
                                 [&](const CodeRow &r) { return text::pad(r.code, 2) == key; });
  if (known) return;
  ui_.notice("SK: " + key + " is invalid", 5);
  const int chosen = ui_.pickList(caption(C::txtStore_code), pickItems(context_.sk));
  // Without a choice the key stays as typed.
  if (chosen >= 0 && std::size_t(chosen) < context_.sk.size()) store_code_ = context_.sk[std::size_t(chosen)].code.substr(0, 2);
}

// The final checks, from missing codes through zones to insurability. The first two both run
// before the method gives up: with both codes blank the adjuster sees two notices and the cursor
// ends in the storage key box.
bool CustScreen::cust_valid() {
  bool accepted = true;
  if (text::trim(ccode_).empty()) {
    ui_.notice(kNoCropType, 0);
    focus_ = C::txtCcode;
    accepted = false;
  }
  if (text::trim(store_code_).empty()) {
    ui_.notice(kNoStorageKey, 0);
    focus_ = C::txtStore_code;
    accepted = false;
  }
  if (!accepted) return false;
  // The two container ranges are compared only here, since leaving either box checks that box
  // alone.
  if (std::string m = CHKGAP(cont_req_, cont_nreq_); !m.empty()) return refuse(C::txtCont_req, m);
  // Repeated although leave runs it too: the box may never have been entered, or the crop type may
  // have changed after it was left.
  if (std::string m = CHKINGR(grnd_req_, ccode_); !m.empty()) return refuse(C::txtGrnd_req, m);
  const auto insurable = [&](std::string_view practice) {
    return catalog::insure(practice, context_.curzone, store_code_, cont_req_, cont_nreq_, grnd_req_);
  };
  // An uninsurable practice is a question, not a refusal. On "no" the comma expression places the
  // cursor and then returns false.
  if (!insurable("Container") && !ui_.yesno(kNotInsurableContainer)) return focus_ = C::txtCont_req, false;
  if (!insurable("Field") && !ui_.yesno(kNotInsurableField)) return focus_ = C::txtGrnd_req, false;
  // Set only after the last question is answered, because ap_custi takes a nonzero serial on a
  // closed screen to mean that a plant was added.
  serial_ = next_serial_;
  return true;
}

// Needs serial_ from cust_valid. The names are trimmed once more because setText may have filled a
// box that leave never saw.
void CustScreen::cust_update() {
  Plant p;
  p.serial = serial_;
  p.cust_name = "Y";
  p.name = std::string(text::trimLeft(name_));
  p.common = std::string(text::trimLeft(common_));
  p.ccode = ccode_;
  p.store_code = store_code_;
  p.cont_req = cont_req_;
  p.cont_nreq = cont_nreq_;
  p.grnd_req = grnd_req_;
  const PlantId id = context_.working.addPlant(std::move(p));
  context_.working.setCurrent(id);
}

void CustScreen::press(Control c) {
  if (closed_) return;
  if (c == C::cmdHelp) return ui_.showHelp(kHelpTopic);
  if (c != C::cmdOK) return;
  // Closed without a plant: ap_custi says so once the screen is gone.
  if (blankName()) return void(closed_ = true);
  // The focused box may still hold an entry its rule hasn't seen. Leaving it first lets that rule
  // normalise a zone or replace a code before cust_valid reads them.
  if (field(focus_) && !leave(focus_)) return;
  if (!cust_valid()) return;
  cust_update();
  closed_ = true;
}

void CustScreen::escape() {
  if (blankName()) closed_ = true;
}

// The help topic is set before the screen is built and, being destroyed last, outlives it.
std::int64_t ap_custi(CustContext context, Ui &ui, const std::function<void(CustScreen &)> &showModal) {
  HelpTopicScope topic(ui, CustScreen::kHelpTopic);
  CustScreen screen(std::move(context), ui);
  showModal(screen);
  // Both conditions count: a screen that showModal returns from without closing is reported as no
  // plant added.
  if (screen.closed() && screen.serial() != 0) return screen.serial();
  ui.notice(CustScreen::kNoPlantAdded, 2);
  return 0;
}

} // namespace core::worksheet
