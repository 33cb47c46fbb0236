/*
 * Builds a printable document of claims grouped by client. Small helpers turn table values into
 * cell text, `clientBlock` composes a group's heading, and `ap_repc` describes columns, notes and
 * totals in a `ReportLayout` that `makeDocumentOf` turns into bands. One shared reader supplies
 * the rows both for that pass and for later drawing, so whatever drawing needs is held by shared
 * pointers that outlast the call.
 */
#include "ui/reports/client_report_layout.h"

#include "core/reports/repc_screen.h"
#include "core/shell/lookups.h"
#include "ui/reports/report_layout.h"
#include "ui/shell/qt_text.h"

#include <cstdint>
#include <map>
#include <memory>

namespace ui::reports {

using core::reports::RepcRow;
namespace text = tables::text;

namespace {

QString field(std::string_view s) { return toQt(text::trim(s)); }
QString date(const tables::Date &d) { return d.blank() ? QString() : QString::fromStdString(d.mdy()); }
// Zero gives an empty cell rather than a printed 0.
QString number(std::int64_t n) { return n ? QString::number(n) : QString(); }

// A line may hold one tab: `PageFrame` draws what precedes it on the left and what follows on the
// right. Only the first line is repeated when a group continues on the next page, so it carries
// the name, policy and client ID together.
QStringList clientBlock(const RepcRow &r) {
  QString id = QStringLiteral("Policy %1    Client ID %2").arg(field(r.policy)).arg(r.client_id);
  QStringList lines{field(r.name) + '\t' + id};
  QString flags;
  if (!text::trim(r.cat_policy).empty()) flags += QStringLiteral("CAT policy: %1").arg(field(r.cat_policy));
  if (!text::trim(r.opt_units).empty())
    flags += (flags.isEmpty() ? QString() : QStringLiteral("    ")) + QStringLiteral("Optional units: %1").arg(field(r.opt_units));
  QStringList address;
  for (const std::string *a : {&r.address1, &r.address2})
    if (!text::trim(*a).empty()) address << field(*a);
  // Separators are added only after something already present: Tampa, FL and 33601 give "Tampa, FL
  // 33601", while a blank city gives "FL  33601" with no leading comma.
  QString place = field(r.city);
  if (!text::trim(r.state).empty()) place += (place.isEmpty() ? QString() : QStringLiteral(", ")) + field(r.state);
  if (!text::trim(r.zip).empty()) place += (place.isEmpty() ? QString() : QStringLiteral("  ")) + field(r.zip);
  if (!place.isEmpty()) address << place;
  // The flags hang on the first address line. Without any address an empty line is added to carry
  // them, or the loop below would drop them.
  if (address.isEmpty() && !flags.isEmpty()) address << QString();
  for (qsizetype i = 0; i < address.size(); ++i) lines << (i == 0 && !flags.isEmpty() ? address[i] + '\t' + flags : address[i]);
  return lines;
}

} // namespace

ReportDocument ap_repc(const tables::Table &client, const tables::Table &ap_listc, std::vector<core::reports::RepcEntry> given,
                       const std::string &criteria, const tables::Table &causes, const QString &stamp,
                       const LayoutProgress &progress) {
  auto causeText = std::make_shared<std::map<std::string, QString>>();
  const int fCode = causes.fieldIndex("loss_code"), fCause = causes.fieldIndex("loss_cause");
  causes.scan([&](const tables::RecordView &r) {
    // Codes are trimmed and put in upper case here and in the lookup alike, so "ha " finds "HA".
    // `emplace` keeps the first text when a code occurs twice.
    causeText->emplace(text::upper(text::trim(r.raw(fCode))), toQt(text::trimRight(r.raw(fCause))));
    return true;
  });
  // The columns' values are made again as pages are drawn: they hold what they need.
  auto cause = [causeText = std::shared_ptr<const std::map<std::string, QString>>(causeText)](const RepcRow &r) {
    const auto it = causeText->find(text::upper(text::trim(r.loss_code)));
    // A code not in the list is printed as it stands, so the claim still shows what was entered.
    return it == causeText->end() ? field(r.loss_code) : it->second;
  };
  auto insType = [](int t) { return t ? QString::fromStdString(core::shell::DecodeInsType(t)) : QString(); };
  const Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight, M = Qt::AlignHCenter;

  ReportLayout<RepcRow> layout;
  layout.title = QString::fromLatin1(core::reports::kClientReportTitle);
  // Two-line headings leave the cause of loss room for the longest of the list,
  // "Hurricane/Tropical Depression".
  layout.columns = {
      {"Claim", 4, R, [](const RepcRow &r) { return number(r.list_no); }},
      {"Inspection #", 7, R, [](const RepcRow &r) { return number(r.claim_no); }},
      {"Crop\nYear", 4, M, [](const RepcRow &r) { return field(r.cropyear); }},
      {"State", 4, M, [](const RepcRow &r) { return field(r.loc_state); }},
      {"County", 8.5, L, [](const RepcRow &r) { return field(r.loc_county); }},
      {"Zone", 4, M, [](const RepcRow &r) { return field(r.zone); }},
      {"Container", 12, L, [insType](const RepcRow &r) { return insType(r.coninstype); }},
      {"Field Grown", 12, L, [insType](const RepcRow &r) { return insType(r.fginstype); }},
      {"Cause of Loss", 17, L, cause},
      {"Date of\nLoss", 7, M, [](const RepcRow &r) { return date(r.date_loss); }},
      {"Date\nWorked", 7, M, [](const RepcRow &r) { return date(r.date_work); }},
      {"Unit", 3.5, M, [](const RepcRow &r) { return field(r.unit_no); }},
      {"Adjuster", 7.5, L, [](const RepcRow &r) { return field(r.adjuster); }},
  };
  // Grouping goes by client ID, not by name, so two clients with the same name get separate
  // blocks.
  layout.groupKey = [](const RepcRow &r) { return QString::number(r.client_id); };
  layout.groupHeading = clientBlock;
  layout.hasDetail = [](const RepcRow &r) { return r.hasClaim(); };
  layout.notes = [](const RepcRow &r) {
    QStringList lines;
    // A row without a claim has only this marker as its note; its remarks and inspection flag are
    // not looked at.
    if (!r.hasClaim()) return QStringList{QString::fromLatin1(core::reports::kNoInventory)};
    QString remarks = toQt(text::trim(r.descript)).simplified();
    // An inspection with the remark "Hail on leaves" reads "Inspection only. Hail on leaves"; with
    // no remark the first sentence stands alone, and it still gets a note.
    if (r.inspection) remarks = QStringLiteral("Inspection only.") + (remarks.isEmpty() ? QString() : ' ' + remarks);
    if (!remarks.isEmpty()) lines << QStringLiteral("Remarks: ") + remarks;
    return lines;
  };
  layout.groupTotal = {QStringLiteral("Claims for this client: %1"), [](const RepcRow &r) { return r.hasClaim(); }};
  // The placeholders are numbered by meaning, not by position: %1 is the count of claims, as in
  // the group total, though the clients come first in the text.
  layout.grandTotal = {QStringLiteral("Clients listed: %2      Claims listed: %1"), [](const RepcRow &r) { return r.hasClaim(); }};
  layout.detailWhenDrawn = layout.headingsWhenDrawn = true;
  // Only where each row stands is kept; its texts are read back from the tables when laid out and
  // again when its page is counted and drawn.
  const auto entries = std::make_shared<const std::vector<core::reports::RepcEntry>>(std::move(given));
  const auto read = std::make_shared<const core::reports::RepcReader>(client, ap_listc);
  ReportDocument doc =
      makeDocumentOf(layout, entries->size(), [&](std::size_t i) { return (*read)((*entries)[i]); }, toQt(criteria), stamp, progress);
  // A row's heading, line and remarks are drawn one after the other: the last row read serves them all.
  struct Last {
    // No row has this index, so the first request always reads.
    std::size_t at = SIZE_MAX;
    RepcRow row;
  };
  setDetailWhenDrawn(doc, layout, [entries, read, last = std::make_shared<Last>()](std::size_t i) -> const RepcRow & {
    // The index is set only after the read has succeeded, so a read that throws does not mark the
    // old row as the new one. The returned reference holds until another index is asked for.
    if (last->at != i) last->row = (*read)((*entries)[i]), last->at = i;
    return last->row;
  });
  return doc;
}

} // namespace ui::reports
