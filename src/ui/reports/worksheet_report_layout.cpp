/*
 * Turns a finished worksheet report, its claim header and the printed plant names into a banded
 * document. The column set depends on the report's layout and on whether it has written
 * agreements, while groups and totals follow one scheme throughout. Headings and totals are worked
 * out as the bands are made, but the detail texts are made only when a band is drawn. For that,
 * the document shares ownership of the rows and names, so it can outlive the call that built it.
 */
#include "ui/reports/worksheet_report_layout.h"

#include "core/shell/lookups.h"
#include "ui/reports/report_layout.h"
#include "ui/shell/qt_text.h"

#include <memory>

namespace ui::reports {

using core::reports::PrintedName;
using core::reports::R1Row;
using core::reports::WorksheetReport;
namespace text = tables::text;

namespace {

// A row paired with its printed name, by pointers that own nothing: it is valid only while the
// Held it came from lives.
struct PrintRow {
  const R1Row *r;
  const PrintedName *name;
};

QString field(std::string_view s) { return toQt(text::trim(s)); }
// Two decimals and no thousands separators, unlike whole(), which writes 1234 as "1,234".
QString money(const tables::Decimal &d) { return QString::fromStdString(d.toString(2)); }
QString whole(std::int64_t n) { return groupedFigure(QString::number(n)); }

// Only a package code that begins with "C" counts as containers; any other, an empty one included,
// reads as field grown.
QString practiceName(const R1Row &r) { return r.pkg.rfind("C", 0) == 0 ? QStringLiteral("Containers") : QStringLiteral("Field Grown"); }

// The tab in the first two lines parts the left block from the right one; the third has only a
// left block. The place joins county and state with a comma only when both are filled, so a blank
// county with state "FL" gives "FL", not ", FL". An insurance type of 0 prints as "-".
QStringList claimLines(const core::worksheet::ClaimHeader &h) {
  auto insType = [](int t) { return t ? QString::fromStdString(core::shell::DecodeInsType(t)) : QStringLiteral("-"); };
  QString place = field(h.loc_county);
  if (!text::trim(h.loc_state).empty()) place += (place.isEmpty() ? QString() : QStringLiteral(", ")) + field(h.loc_state);
  return {
      QStringLiteral("Insured: %1    Policy: %2").arg(field(h.clientname), field(h.policy)) +
          QStringLiteral("\tInspection #: %1    Claim %2    Crop year: %3").arg(h.claim_no).arg(h.list_no).arg(field(h.cropyear)),
      QStringLiteral("Date of loss: %1    Cause of loss: %2").arg(h.date_loss.blank() ? QString() : QString::fromStdString(h.date_loss.mdy()),
                                                                  field(h.cause)) +
          QStringLiteral("\tCounty: %1    Zone: %2").arg(place, field(h.zone)),
      QStringLiteral("Container insurance: %1    Field grown insurance: %2").arg(insType(h.coninstype), insType(h.fginstype)),
  };
}

QString legend(bool writtenAgreements) {
  QString s = QStringLiteral("Flags:  *  price below the maximum price     *e  price endorsed     "
                             "*E  price endorsed 50% or more above the maximum");
  if (writtenAgreements) s += QStringLiteral("     W/A  line insured by written agreement");
  return s;
}

} // namespace

ReportDocument worksheetDocument(WorksheetReport given, const core::worksheet::ClaimHeader &header,
                                 std::vector<PrintedName> givenNames, const std::map<std::string, std::string> &cropTypes,
                                 const QString &stamp, const LayoutProgress &progress) {
  // Held by the document for its lines' texts, made as each page is drawn.
  struct Held {
    WorksheetReport report;
    std::vector<PrintedName> names;
    PrintRow row(std::size_t i) const {
      // Rows beyond the end of the names share this empty name, so the columns can read the name
      // without a null check.
      static const PrintedName none;
      return {&report.rows[i], i < names.size() ? &names[i] : &none};
    }
  };
  // The report is moved in before any pointer to its rows is taken, and is const from then on, so
  // those pointers stay valid.
  const auto held = std::make_shared<const Held>(Held{std::move(given), std::move(givenNames)});
  const WorksheetReport &report = held->report;
  std::vector<PrintRow> rows;
  rows.reserve(report.rows.size());
  // Same order as the held rows: a detail band keeps only its index in this list, and that index
  // is later looked up in Held.
  for (std::size_t i = 0; i < report.rows.size(); ++i) rows.push_back(held->row(i));
  const bool rehab = report.layout == "ap_reprehab";
  // Decides both the W/A column and its entry in the legend, so neither is printed without the
  // other.
  const bool wa = report.any_w_a == "Y";
  const Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight, M = Qt::AlignHCenter;
  auto sum = [](std::int64_t R1Row::*member) {
    return [member](const PrintRow &p) { return tables::Decimal(p.r->*member); };
  };

  ReportLayout<PrintRow> layout;
  layout.title = toQt(report.title);
  using Col = ReportColumn<PrintRow>;
  // A column summed into the group, the claim and the page totals.
  auto summed = [](Col c) {
    // The cells of these columns already come grouped from whole(); this flag gives their totals
    // the same separators.
    c.pageTotal = true;
    c.grouped = true;
    return c;
  };
  // Widths are shares of the line, so an optional column narrows the others instead of
  // overflowing. Plant takes 22 of 95.8, about 23%, and 22 of 103.9, about 21%, once Rehab and W/A
  // are both there. The value functions are copied into the document and run after this function
  // has returned, so they must not capture its locals by reference.
  layout.columns.push_back({"Field\nID", 3.8, M, [](const PrintRow &p) { return field(p.r->field_id); }});
  Col plant{"Plant", 22, L, [](const PrintRow &p) {
              // An empty italic line still needs its tab, so that the upright line is not taken for it.
              return toQt(p.name->italic) + '\t' + toQt(p.name->upright);
            }};
  plant.overlaid = true;
  layout.columns.push_back(plant);
  layout.columns.push_back({"Size", 7.5, L, [](const PrintRow &p) { return field(p.r->size); }});
  layout.columns.push_back(summed({"Qty", 5, R, [](const PrintRow &p) { return whole(p.r->qty); }, sum(&R1Row::qty)}));
  if (rehab) layout.columns.push_back(summed({"Rehab\nQty", 4.5, R, [](const PrintRow &p) { return whole(p.r->rehab); }, sum(&R1Row::rehab)}));
  layout.columns.push_back({"Price", 5.5, R, [](const PrintRow &p) { return money(p.r->price); }});
  layout.columns.push_back({"Flag", 3, L, [](const PrintRow &p) { return field(p.r->flag); }});
  if (wa) layout.columns.push_back({"W/A", 3.6, M, [](const PrintRow &p) { return p.r->writtenAgreement() ? QStringLiteral("W/A") : QString(); }});
  layout.columns.push_back({"Mos to\nRecover", 5.5, R, [](const PrintRow &p) { return field(p.r->mos_recovr); }});
  layout.columns.push_back({"Mos to\nMarket", 5, R, [](const PrintRow &p) { return money(p.r->mos_market); }});
  layout.columns.push_back({"Value\n%", 4, R, [](const PrintRow &p) { return whole(p.r->pct_value); }});
  layout.columns.push_back({"Damage\n%", 5, R, [](const PrintRow &p) { return whole(p.r->pct_damage); }});
  layout.columns.push_back({"Price\nAfter", 5.5, R, [](const PrintRow &p) { return money(p.r->price_a); }});
  // Blank rather than "0.00" for a line that is not uninsured.
  layout.columns.push_back({"Unins.\nper Plant", 5.5, R, [](const PrintRow &p) { return p.r->uninsured ? money(p.r->amt_unins) : QString(); }});
  layout.columns.push_back(summed({"Value\nBefore", 6, R, [](const PrintRow &p) { return whole(p.r->subtotal); }, sum(&R1Row::subtotal)}));
  layout.columns.push_back(summed({"Value\nAfter", 6, R, [](const PrintRow &p) { return whole(p.r->subtotal_a); }, sum(&R1Row::subtotal_a)}));
  layout.columns.push_back(summed({"Uninsured\nLoss", 6.5, R, [](const PrintRow &p) { return whole(p.r->subtotal_ui); }, sum(&R1Row::subtotal_ui)}));

  // Only neighbouring rows are compared: a key that comes back after another one opens a second
  // group with its own heading and total, so the rows must arrive sorted by it.
  layout.groupKey = [](const PrintRow &p) { return toQt(p.r->pkg.substr(0, 5) + p.r->sccode); };
  // Capturing the crop types by reference works because headings are made inside makeDocument,
  // from each group's first row. With headingsWhenDrawn set, this function would run after the
  // call and would need its own copy of the map.
  layout.groupHeading = [&cropTypes](const PrintRow &p) {
    if (p.r->liner()) return QStringList{practiceName(*p.r) + QStringLiteral(" - Liners")};
    const std::string code(text::trim(p.r->ccode));
    const auto it = cropTypes.find(code);
    const QString name = it == cropTypes.end() ? QStringLiteral("Crop type") : toQt(it->second);
    return QStringList{practiceName(*p.r) + QStringLiteral(" - ") + name + QStringLiteral(" (") + toQt(code) + ')'};
  };
  layout.groupTotal = {QStringLiteral("Total, lines: %1")};
  // Only the appraisal worksheet adds up all the claim's lines of its practice; the others a part.
  layout.grandTotal = {report.layout == "ap_repPartial" ? QStringLiteral("Selection total, lines: %1")
                       : rehab                          ? QStringLiteral("Rehab lines total, lines: %1")
                                                        : QStringLiteral("Claim total, lines: %1")};

  // The whole-practice reports state what they hold where the partial worksheet states its selection.
  QString criteria = toQt(report.criteria);
  if (criteria.trimmed().isEmpty())
    criteria = (report.practice == "C" ? QStringLiteral("All container lines") : QStringLiteral("All field grown lines")) +
               (rehab ? QStringLiteral(" with plants to rehabilitate") : QString());
  // Must be set before makeDocument, which then stores row indexes instead of texts.
  layout.detailWhenDrawn = true;
  ReportDocument doc = makeDocument(layout, rows, criteria, stamp, progress);
  // The lambda's copy of the shared pointer keeps rows and names alive for as long as the document
  // or a copy of it exists; the local list of rows is no longer needed.
  setDetailWhenDrawn(doc, layout, [held](std::size_t i) { return held->row(i); });
  doc.pageHeader = claimLines(header);
  doc.legend = legend(wa);
  doc.pageTotalLabel = QStringLiteral("Page total");
  return doc;
}

} // namespace ui::reports
