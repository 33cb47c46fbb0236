#pragma once

#include "tables/decimal.h"
#include "ui/reports/report_document.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A report's layout, declared as its columns, its groups and its totals over rows of its own type;
// makeDocument lays any list of such rows out into bands.
namespace ui::reports {

template <class Row>
struct ReportColumn {
  QString heading;
  double width;
  Qt::Alignment align;
  std::function<QString(const Row &)> value;
  // Summed into the totals when set; shown with `decimals` places.
  std::function<tables::Decimal(const Row &)> total = {};
  int decimals = 0;
  bool overlaid = false; // see Column
  bool pageTotal = false;
  bool grouped = false;
};

template <class Row>
struct ReportTotals {
  // "%1" becomes the number of rows counted, "%2" the number of groups. No label and no summed
  // column: no total band.
  QString label;
  std::function<bool(const Row &)> counts = [](const Row &) { return true; };
};

template <class Row>
struct ReportLayout {
  QString title;
  bool landscape = true;
  std::vector<ReportColumn<Row>> columns;
  // Rows with the same key one after the other form a group, headed by the lines of its first row.
  std::function<QString(const Row &)> groupKey = {};
  std::function<QStringList(const Row &)> groupHeading = {};
  // Lines printed under a row (remarks); a row without a detail line shows only these.
  std::function<QStringList(const Row &)> notes = {};
  std::function<bool(const Row &)> hasDetail = {};
  ReportTotals<Row> groupTotal, grandTotal;
  // The detail bands keep their row's index and leave their texts to ReportDocument::detail, which
  // the caller sets: a report of many rows then holds one copy of them.
  bool detailWhenDrawn = false;
  // With it, the group headings and the notes too (their functions then keep what they read alive).
  bool headingsWhenDrawn = false;
};

namespace detail {

struct Sums {
  std::vector<tables::Decimal> values;
  int counted = 0;
  int groups = 0;
};

template <class Row>
bool hasTotals(const ReportLayout<Row> &layout, const ReportTotals<Row> &t) {
  if (!t.label.isEmpty()) return true;
  for (const auto &c : layout.columns)
    if (c.total) return true;
  return false;
}

template <class Row>
Band totalBand(const ReportLayout<Row> &layout, const ReportTotals<Row> &t, const Sums &s, Band::Kind kind, int group) {
  Band b{kind, {}, t.label, group};
  b.label.replace("%1", QString::number(s.counted)).replace("%2", QString::number(s.groups));
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const auto &c = layout.columns[i];
    const QString text = c.total ? QString::fromStdString(s.values[i].toString(c.decimals)) : QString();
    b.texts << (c.grouped ? groupedFigure(text) : text);
  }
  return b;
}

template <class Row>
void add(const ReportLayout<Row> &layout, const ReportTotals<Row> &t, Sums &s, const Row &row) {
  if (t.counts(row)) ++s.counted;
  for (std::size_t i = 0; i < layout.columns.size(); ++i)
    if (layout.columns[i].total) s.values[i] += layout.columns[i].total(row);
}

} // namespace detail

// Over `count` rows, the i-th given by `rowAt(i)` (a reference or a row made then).
template <class Row, class RowAt>
ReportDocument makeDocumentOf(const ReportLayout<Row> &layout, std::size_t count, const RowAt &rowAt, QString criteria,
                              QString stamp, const LayoutProgress &progress = {}) {
  ReportDocument doc{layout.title, std::move(criteria), std::move(stamp), layout.landscape, {}, {}};
  for (const auto &c : layout.columns) doc.columns.push_back({c.heading, c.width, c.align, c.overlaid, c.pageTotal, c.grouped});
  doc.bands.reserve(count * 2);

  const bool groupTotals = layout.groupKey && detail::hasTotals(layout, layout.groupTotal);
  const bool grandTotals = detail::hasTotals(layout, layout.grandTotal);
  detail::Sums group{std::vector<tables::Decimal>(layout.columns.size()), 0, 0}, grand = group;
  QString key;
  int heading = -1;
  auto closeGroup = [&] {
    if (heading >= 0 && groupTotals) doc.bands.push_back(detail::totalBand(layout, layout.groupTotal, group, Band::Kind::groupTotal, heading));
    group = {std::vector<tables::Decimal>(layout.columns.size()), 0, 0};
  };
  for (std::size_t done = 0; done < count;) {
    if (progress && done % 1024 == 0) progress(done, count);
    const auto &row = rowAt(done++);
    if (layout.groupKey) {
      QString k = layout.groupKey(row);
      if (heading < 0 || k != key) {
        closeGroup();
        key = std::move(k);
        heading = int(doc.bands.size());
        ++grand.groups;
        if (layout.headingsWhenDrawn) doc.bands.push_back({Band::Kind::groupHeading, {}, {}, heading, qsizetype(done - 1)});
        else doc.bands.push_back({Band::Kind::groupHeading, layout.groupHeading ? layout.groupHeading(row) : QStringList{key}, {}, heading});
      }
    }
    if (!layout.hasDetail || layout.hasDetail(row)) {
      Band d{Band::Kind::detail, {}, {}, heading};
      if (layout.detailWhenDrawn) d.row = qsizetype(done - 1);
      else
        for (const auto &c : layout.columns) d.texts << c.value(row);
      doc.bands.push_back(std::move(d));
    }
    if (layout.notes && layout.headingsWhenDrawn) {
      const qsizetype lines = layout.notes(row).size();
      for (qsizetype k = 0; k < lines; ++k) doc.bands.push_back({Band::Kind::note, {}, {}, heading, qsizetype(done - 1), int(k)});
    } else if (layout.notes)
      for (const QString &line : layout.notes(row)) doc.bands.push_back({Band::Kind::note, {line}, {}, heading});
    detail::add(layout, layout.groupTotal, group, row);
    detail::add(layout, layout.grandTotal, grand, row);
  }
  if (progress) progress(count, count);
  closeGroup();
  if (grandTotals && count > 0) doc.bands.push_back(detail::totalBand(layout, layout.grandTotal, grand, Band::Kind::grandTotal, -1));
  return doc;
}

template <class Row>
ReportDocument makeDocument(const ReportLayout<Row> &layout, const std::vector<Row> &rows, QString criteria, QString stamp,
                            const LayoutProgress &progress = {}) {
  return makeDocumentOf(layout, rows.size(), [&rows](std::size_t i) -> const Row & { return rows[i]; }, std::move(criteria),
                        std::move(stamp), progress);
}

// With `detailWhenDrawn`: the document's detail texts (and with `headingsWhenDrawn` its headings'
// and notes), made from the layout over `rowAt(i)`, the i-th row; `rowAt` keeps what it reads alive
// (a shared pointer it holds).
template <class Row, class RowAt>
void setDetailWhenDrawn(ReportDocument &doc, const ReportLayout<Row> &layout, RowAt rowAt) {
  std::vector<std::function<QString(const Row &)>> values;
  for (const auto &c : layout.columns) values.push_back(c.value);
  std::function<QStringList(const Row &)> heading, notes;
  if (layout.headingsWhenDrawn) heading = layout.groupHeading, notes = layout.notes;
  doc.made = [rowAt = std::move(rowAt), values = std::move(values), heading = std::move(heading),
              notes = std::move(notes)](const Band &b) {
    const auto &row = rowAt(std::size_t(b.row));
    if (b.kind == Band::Kind::groupHeading) return heading ? heading(row) : QStringList{};
    if (b.kind == Band::Kind::note) return notes ? QStringList{notes(row).value(b.part)} : QStringList{};
    QStringList texts;
    texts.reserve(qsizetype(values.size()));
    for (const auto &value : values) texts << value(row);
    return texts;
  };
}

} // namespace ui::reports
