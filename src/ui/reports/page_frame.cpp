#include "ui/reports/page_frame.h"

#include "tables/decimal.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QTextLayout>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <optional>

namespace ui::reports {

namespace {

// Band and header sizes, in points.
constexpr double kTitleLine = 20, kCriteriaLine = 10.5, kHeadingRow = 15, kHeadingLine = 9, kHeaderGap = 5;
// A group heading of three texts takes 8 + 12.5 + 2 * 10.5 + 3 = 44.5 points.
constexpr double kGroupGap = 8, kGroupFirstLine = 12.5, kGroupLine = 10.5, kGroupAfter = 3;
constexpr double kDetail = 11.5, kNoteLine = 10, kGroupTotal = 14, kGrandTotal = 22;
constexpr double kCellPad = 2.5;
// A longer note is cut to this many lines, so a note band is at most 12 * 10 = 120 points high.
constexpr int kMaxNoteLines = 12;

constexpr double kTitleSize = 14, kSmallSize = 7.5, kCriteriaSize = 8, kHeadingSize = 7.5, kBodySize = 8.5;
constexpr double kGroupSize = 9.5, kNoteSize = 7.5, kGrandSize = 9;
// Names are printed in a size the calibration measures, so that their two lines align.
constexpr double kNameSize = 9, kPageHeaderLine = 11, kLegendLine = 12, kPageTotalLine = 14;

// Text is measured for cutting into lines on one fixed fine device, so that every output cuts alike.
const QPaintDevice &measuringDevice() {
  // Built on the first call and kept. Only its resolution matters, so a few pixels are enough:
  // 47244 dots per metre * 0.0254 gives 1200 per inch.
  static const QImage device = [] {
    QImage image(8, 8, QImage::Format_Mono);
    image.setDotsPerMeterX(47244); // 1200 dots per inch
    image.setDotsPerMeterY(47244);
    return image;
  }();
  return device;
}

QFontMetricsF measuring(const QFont &font) { return QFontMetricsF(font, const_cast<QPaintDevice *>(&measuringDevice())); }

// The advance comes in dots of the measuring device, so 1200 here must stay equal to that device's
// resolution: 600 dots are 36 points.
double measuredWidth(const QString &text, const QFontMetricsF &fm) { return fm.horizontalAdvance(text) * 72.0 / 1200.0; }
double measuredWidth(const QString &text, const QFont &font) { return measuredWidth(text, measuring(font)); }

// Cuts a text into lines no wider than `width` points, at blanks where it can. Kerning is off, so a
// line's width is the sum of its words' and blanks'.
QStringList wrap(const QString &text, const QFont &font, double width, int maxLines) {
  QStringList lines;
  // Runs of blanks and line breaks count as one blank, so the text's own line breaks are not kept.
  const QStringList words = text.simplified().split(' ', Qt::SkipEmptyParts);
  const QFontMetricsF fm = measuring(font);
  const double blank = measuredWidth(QStringLiteral(" "), fm);
  QString line;
  double used = 0;
  for (const QString &word : words) {
    const double w = measuredWidth(word, fm);
    // With a width of 100, a blank of 2 and words of 40, 50 and 30, the first two share a line
    // (92) and the third starts the next (124 would be too wide). A word wider than the whole line
    // is not broken: it gets a line of its own and is shortened when drawn.
    if (line.isEmpty() || used + blank + w <= width) {
      used += line.isEmpty() ? w : blank + w;
      line += line.isEmpty() ? word : ' ' + word;
      continue;
    }
    lines << line;
    line = word;
    used = w;
  }
  // An empty text still gives one empty line, so the heights counted from the result never fall to
  // zero.
  if (!line.isEmpty() || lines.isEmpty()) lines << line;
  // The last line kept gets the ellipsis without being measured again; Pen::text shortens it if it
  // no longer fits.
  if (lines.size() > maxLines) {
    lines = lines.mid(0, maxLines);
    lines.back() += QStringLiteral(" …");
  }
  return lines;
}

// The order must match the font table in fontOf, and kFontKinds must stay last, since it sizes
// that table and the cache's arrays.
enum FontKind { fSmall, fTitle, fCriteriaLabel, fCriteria, fHeading, fBody, fGroup, fNote, fTotal, fGrand, fNameItalic, fNameUpright, kFontKinds };

const QFont &fontOf(FontKind kind) {
  static const QFont fonts[kFontKinds] = {
      reportFont(kSmallSize),          reportFont(kTitleSize, true), reportFont(kCriteriaSize, true),
      reportFont(kCriteriaSize),       reportFont(kHeadingSize, true), reportFont(kBodySize),
      reportFont(kGroupSize, true),    reportFont(kNoteSize, false, true), reportFont(kBodySize, true),
      reportFont(kGrandSize, true),    reportFont(kNameSize, false, true), reportFont(kNameSize)};
  return fonts[kind];
}

} // namespace

// Texts shaped once per print job and font: most cells repeat (dates, places, insurance types).
class PaintCache {
public:
  // Shapes depend only on the resolution; the device itself is given with each use.
  explicit PaintCache(const QPaintDevice *device) : dpiX_(device->logicalDpiX()), dpiY_(device->logicalDpiY()) {}
  // When this is false paint starts a new cache, because glyph positions and advances are in dots
  // of one resolution.
  bool fits(const QPaintDevice *d) const { return d->logicalDpiX() == dpiX_ && d->logicalDpiY() == dpiY_; }

  struct Shaped {
    QList<QGlyphRun> runs;
    double advance = 0;
  };
  const Shaped &shaped(FontKind f, const QString &s, QPaintDevice *device) {
    auto it = texts_[f].find(s);
    if (it != texts_[f].end()) return *it;
    // A long report's distinct texts (names, figures) would fill memory: shaped again after a while.
    if (texts_[f].size() >= kMaxShaped) texts_[f].clear();
    QTextLayout layout(s, fontOf(f), device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    Shaped shaped{layout.glyphRuns(), line.isValid() ? line.naturalTextWidth() : 0};
    // Glyphs come placed on the line's baseline at its ascent: keep them on a baseline at 0.
    const double ascent = line.isValid() ? line.ascent() : 0;
    for (QGlyphRun &run : shaped.runs) {
      QList<QPointF> positions = run.positions();
      for (QPointF &p : positions) p.ry() -= ascent;
      run.setPositions(positions);
    }
    return *texts_[f].insert(s, std::move(shaped));
  }
  const QFontMetricsF &metrics(FontKind f, QPaintDevice *device) {
    if (!metrics_[f]) metrics_[f].emplace(fontOf(f), device);
    return *metrics_[f];
  }

private:
  static constexpr qsizetype kMaxShaped = 2048;
  int dpiX_, dpiY_;
  QHash<QString, Shaped> texts_[kFontKinds];
  std::optional<QFontMetricsF> metrics_[kFontKinds];
};

namespace {

// Drawing in points on a device of any resolution.
class Pen {
public:
  Pen(QPainter &p, PaintCache &cache) : p_(p), cache_(cache) {
    const QPaintDevice *d = p.device();
    kx_ = d->logicalDpiX() / 72.0;
    ky_ = d->logicalDpiY() / 72.0;
  }
  void font(FontKind f) { font_ = f; }
  // Text in the box [x, x + w) on the line whose top is y and height h; cut to the box.
  void text(double x, double y, double w, double h, const QString &s, Qt::Alignment align = Qt::AlignLeft) {
    if (s.isEmpty()) return;
    const double boxW = w * kx_;
    QPaintDevice *d = p_.device();
    const PaintCache::Shaped *shaped = &cache_.shaped(font_, s, d);
    if (shaped->advance > boxW) shaped = &cache_.shaped(font_, cache_.metrics(font_, d).elidedText(s, Qt::ElideRight, boxW), d);
    double left = x * kx_;
    if (align & Qt::AlignRight) left += boxW - shaped->advance;
    else if (align & Qt::AlignHCenter) left += (boxW - shaped->advance) / 2;
    const QFontMetricsF &fm = cache_.metrics(font_, d);
    const QPointF baseline(left, y * ky_ + (h * ky_ + fm.ascent() - fm.descent()) / 2);
    for (const QGlyphRun &run : shaped->runs) p_.drawGlyphRun(baseline, run);
  }
  // A figure, which must never be cut: one too wide for its box is narrowed to fit it.
  void figure(double x, double y, double w, double h, const QString &s, Qt::Alignment align) {
    if (s.isEmpty()) return;
    QPaintDevice *d = p_.device();
    const double boxW = w * kx_;
    const PaintCache::Shaped &shaped = cache_.shaped(font_, s, d);
    if (shaped.advance <= boxW) return text(x, y, w, h, s, align);
    const QFontMetricsF &fm = cache_.metrics(font_, d);
    p_.save();
    p_.translate(x * kx_, 0);
    p_.scale(boxW / shaped.advance, 1);
    const QPointF baseline(0, y * ky_ + (h * ky_ + fm.ascent() - fm.descent()) / 2);
    for (const QGlyphRun &run : shaped.runs) p_.drawGlyphRun(baseline, run);
    p_.restore();
  }
  // Two lines drawn from the same point, the first in `first`, the second in `second`. Too wide for
  // the box, both are narrowed alike, so that what lines up in them still does.
  void overlaid(double x, double y, double w, double h, FontKind first, const QString &a, FontKind second, const QString &b) {
    QPaintDevice *d = p_.device();
    const double boxW = w * kx_;
    const PaintCache::Shaped &sa = cache_.shaped(first, a, d), &sb = cache_.shaped(second, b, d);
    const double widest = std::max(sa.advance, sb.advance);
    const double k = widest > boxW && widest > 0 ? boxW / widest : 1;
    p_.save();
    p_.translate(x * kx_, 0);
    p_.scale(k, 1);
    for (auto [f, shaped] : {std::pair{first, &sa}, std::pair{second, &sb}}) {
      const QFontMetricsF &fm = cache_.metrics(f, d);
      const QPointF baseline(0, y * ky_ + (h * ky_ + fm.ascent() - fm.descent()) / 2);
      for (const QGlyphRun &run : shaped->runs) p_.drawGlyphRun(baseline, run);
    }
    p_.restore();
  }
  void rule(double x1, double x2, double y, double width) {
    p_.setPen(QPen(Qt::black, width * ky_));
    p_.drawLine(QPointF(x1 * kx_, y * ky_), QPointF(x2 * kx_, y * ky_));
  }
  void shade(double x, double y, double w, double h, const QColor &c) {
    p_.fillRect(QRectF(x * kx_, y * ky_, w * kx_, h * ky_), c);
  }

private:
  QPainter &p_;
  PaintCache &cache_;
  FontKind font_ = fBody;
  double kx_, ky_;
};

} // namespace

// Puts commas between the thousands, working from the decimal point leftwards so that the
// positions still to come do not shift. "-1234567.89" gets one at 5, then one at 2, and becomes
// "-1,234,567.89"; a leading minus is skipped, so "-123.45" stays as it is.
QString groupedFigure(const QString &plain) {
  const qsizetype point = plain.indexOf('.');
  qsizetype end = point < 0 ? plain.size() : point;
  const qsizetype start = plain.startsWith('-') ? 1 : 0;
  QString out = plain;
  for (qsizetype at = end - 3; at > start; at -= 3) out.insert(at, ',');
  return out;
}

// The families are tried in this order, and the style hint asks for a sans serif face when none of
// them is installed.
QFont reportFont(double points, bool bold, bool italic) {
  QFont f;
  f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                 QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setBold(bold);
  f.setItalic(italic);
  f.setKerning(false); // so that a text's width is the sum of its characters', as calibrated
  return f;
}

// Defined here, where PaintCache is complete, because the unique_ptr to it must be able to delete
// it.
PageFrame::~PageFrame() = default;

QStringList PageFrame::noteLines(const Band &b, const QFont &font) const {
  return wrap(doc_.textsOf(b).join(' '), font, noteWidth_, kMaxNoteLines);
}

PageFrame::PageFrame(const ReportDocument &doc) : doc_(doc) {
  pageWidth_ = doc.landscape ? 792 : 612;
  pageHeight_ = doc.landscape ? 612 : 792;
  const double width = pageWidth_ - 2 * kMargin;
  const QFont criteria = reportFont(kCriteriaSize, false, false);
  criteriaLines_ = wrap(doc.criteria.trimmed(), criteria, width - measuredWidth(doc.criteriaLabel, reportFont(kCriteriaSize, true)) - 4, 4);

  // Column positions: the declared shares scaled to the line.
  double shares = 0;
  for (const Column &c : doc_.columns) shares += c.width;
  x_.push_back(kMargin);
  for (const Column &c : doc_.columns) x_.push_back(x_.back() + width * c.width / (shares > 0 ? shares : 1));

  lines_.resize(doc.bands.size());
  const QFont note = reportFont(kNoteSize, false, true);
  noteWidth_ = pageWidth_ - kMargin - (x_.size() > 2 ? x_[1] : kMargin) - 2 * kCellPad;
  for (std::size_t i = 0; i < doc.bands.size(); ++i) {
    const Band &b = doc.bands[i];
    if (b.kind == Band::Kind::note) lines_[i] = std::uint16_t(noteLines(b, note).size());
    else if (b.kind == Band::Kind::groupHeading) lines_[i] = std::uint16_t(std::min<qsizetype>(doc.textsOf(b).size(), 0xffff));
  }
  paginate();
}

QPageLayout PageFrame::pageLayout() const {
  // No margins here, because paint keeps kMargin free itself.
  return QPageLayout(QPageSize(QPageSize::Letter), doc_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

// Must equal the distance paint moves down before the first band. With one line of criteria, one
// heading line and no page header it is 20 + 10.5 + 5 + 15 + 2 = 52.5.
double PageFrame::headerHeight() const {
  return kTitleLine + kPageHeaderLine * doc_.pageHeader.size() + kCriteriaLine * criteriaLines_.size() + kHeaderGap +
         headingRow() + 2;
}

double PageFrame::headingRow() const {
  // The column with the most heading lines sets the height for the whole row: two lines make 15 +
  // 9 = 24.
  qsizetype lines = 1;
  for (const Column &c : doc_.columns) lines = std::max(lines, c.heading.count('\n') + 1);
  return kHeadingRow + kHeadingLine * double(lines - 1);
}

// The same on each page, since the legend and the page total take their room everywhere. In
// portrait, with the header of 52.5 and neither of them, 792 - 72 - 52.5 = 667.5 is left.
double PageFrame::bodyHeight() const {
  return pageHeight_ - 2 * kMargin - headerHeight() - (doc_.legend.isEmpty() ? 0 : kLegendLine) -
         (doc_.pageTotalLabel.isEmpty() ? 0 : kPageTotalLine);
}

// A repeated heading shows only its first line, so it needs 23.5 points however many lines the
// group has.
double PageFrame::continuedHeight() const { return kGroupGap + kGroupFirstLine + kGroupAfter; }

double PageFrame::bandHeight(std::size_t band) const {
  const Band &b = doc_.bands[band];
  switch (b.kind) {
  case Band::Kind::groupHeading: return kGroupGap + kGroupFirstLine + kGroupLine * std::max(0, int(lines_[band]) - 1) + kGroupAfter;
  case Band::Kind::detail: return kDetail;
  case Band::Kind::note: return kNoteLine * lines_[band];
  case Band::Kind::groupTotal: return kGroupTotal;
  case Band::Kind::grandTotal: return kGrandTotal;
  }
  return kDetail;
}

void PageFrame::paginate() {
  const auto &bands = doc_.bands;
  const std::size_t n = bands.size();
  const double room = bodyHeight();
  Page page;
  double used = 0;
  for (std::size_t i = 0; i < n;) {
    // What is kept together: a detail with its notes, a group heading with its first detail, and
    // the last detail with the totals under it, so that no total stands alone at a page's top.
    std::size_t j = i + 1;
    if (bands[i].kind == Band::Kind::groupHeading && j < n && bands[j].kind == Band::Kind::detail) ++j;
    if (bands[j - 1].kind == Band::Kind::detail) {
      while (j < n && bands[j].kind == Band::Kind::note) ++j;
      while (j < n && (bands[j].kind == Band::Kind::groupTotal || bands[j].kind == Band::Kind::grandTotal)) ++j;
    }
    double h = 0;
    for (std::size_t k = i; k < j; ++k) h += bandHeight(k);
    if (i > page.first && used + h > room) {
      page.end = i;
      pages_.push_back(page);
      const bool carried = bands[i].kind != Band::Kind::groupHeading && bands[i].group >= 0;
      page = {i, i, carried ? bands[i].group : -1};
      used = carried ? continuedHeight() : 0;
    }
    used += h;
    i = j;
  }
  page.end = n;
  pages_.push_back(page);
}

void PageFrame::paint(QPainter &painter, int pageIndex) const {
  const Page &page = pages_.at(std::size_t(pageIndex));
  if (!cache_ || !cache_->fits(painter.device())) cache_ = std::make_unique<PaintCache>(painter.device());
  Pen pen(painter, *cache_);
  const double left = kMargin, right = pageWidth_ - kMargin, width = right - left;

  const std::vector<double> &x = x_;
  auto cell = [&](std::size_t i, double y, double h, const QString &s) {
    if (!doc_.columns[i].overlaid) {
      pen.text(x[i] + kCellPad, y, x[i + 1] - x[i] - 2 * kCellPad, h, s, doc_.columns[i].align);
      return;
    }
    // Both lines start at the same point; each holds blanks where the other has text.
    const qsizetype tab = s.indexOf('\t');
    pen.overlaid(x[i] + kCellPad, y, x[i + 1] - x[i] - 2 * kCellPad, h, fNameItalic, tab < 0 ? QString() : s.left(tab),
                 fNameUpright, tab < 0 ? s : s.mid(tab + 1));
  };

  // --- the head of the page ----------------------------------------------------------------------
  double y = kMargin;
  pen.font(fSmall);
  pen.text(left, y, width / 3, kTitleLine, doc_.stamp);
  pen.text(right - width / 3, y, width / 3, kTitleLine,
           QStringLiteral("Page %1 of %2").arg(pageIndex + 1).arg(max_pageno()), Qt::AlignRight);
  pen.font(fTitle);
  pen.text(left + width / 6, y, width * 2 / 3, kTitleLine, doc_.title, Qt::AlignHCenter);
  y += kTitleLine;
  pen.font(fCriteria);
  for (const QString &line : doc_.pageHeader) {
    const QStringList parts = line.split('\t');
    pen.text(left, y, width * 0.6, kPageHeaderLine, parts.value(0));
    if (parts.size() > 1) pen.text(left + width * 0.4, y, width * 0.6, kPageHeaderLine, parts.value(1), Qt::AlignRight);
    y += kPageHeaderLine;
  }
  // A sum wider than its column reaches left over the empty cells before it, as far as the label
  // leaves room, and is narrowed where that is not enough, rather than being cut: a large claim's
  // totals have more digits than its lines.
  auto totals = [&](const QStringList &texts, std::size_t first, double labelEnd, double y, double h) {
    for (std::size_t c = first; c < doc_.columns.size() && c < std::size_t(texts.size()); ++c) {
      if (texts[qsizetype(c)].isEmpty()) continue;
      std::size_t from = c;
      if (doc_.columns[c].align & Qt::AlignRight)
        while (from > first && texts[qsizetype(from - 1)].isEmpty()) --from;
      const double boxLeft = from == first ? std::min(x[from], labelEnd) : x[from];
      pen.figure(boxLeft + kCellPad, y, x[c + 1] - boxLeft - 2 * kCellPad, h, texts[qsizetype(c)], doc_.columns[c].align);
    }
  };
  auto labelEnd = [&](const QString &label, FontKind font) { return left + kCellPad + measuredWidth(label, fontOf(font)) + 4; };

  auto pageTotal = [&](double y) {
    std::size_t first = doc_.columns.size();
    std::vector<tables::Decimal> sums(doc_.columns.size());
    for (std::size_t c = 0; c < doc_.columns.size(); ++c)
      if (doc_.columns[c].pageTotal) first = std::min(first, c);
    for (std::size_t i = page.first; i < page.end; ++i) {
      const Band &b = doc_.bands[i];
      if (b.kind != Band::Kind::detail) continue;
      const QStringList texts = doc_.textsOf(b);
      for (std::size_t c = first; c < doc_.columns.size() && c < std::size_t(texts.size()); ++c)
        if (doc_.columns[c].pageTotal) {
          QString figure = texts[qsizetype(c)];
          if (doc_.columns[c].grouped) figure.remove(',');
          sums[c] += tables::Decimal::parse(figure.toStdString()).value_or(0);
        }
    }
    pen.rule(left, right, y + 1, 0.3);
    pen.font(fTotal);
    pen.text(left + kCellPad, y + 1, (first < doc_.columns.size() ? x_[first] : right) - left - kCellPad, kPageTotalLine - 1, doc_.pageTotalLabel);
    QStringList texts;
    for (std::size_t c = 0; c < doc_.columns.size(); ++c) {
      const QString sum = QString::fromStdString(sums[c].toString());
      texts << (!doc_.columns[c].pageTotal ? QString() : doc_.columns[c].grouped ? groupedFigure(sum) : sum);
    }
    totals(texts, first, labelEnd(doc_.pageTotalLabel, fTotal), y + 1, kPageTotalLine - 1);
  };

  if (!doc_.pageTotalLabel.isEmpty()) pageTotal(pageHeight_ - kMargin - (doc_.legend.isEmpty() ? 0 : kLegendLine) - kPageTotalLine);
  if (!doc_.legend.isEmpty()) {
    pen.font(fSmall);
    pen.rule(left, right, pageHeight_ - kMargin - kLegendLine, 0.3);
    pen.text(left, pageHeight_ - kMargin - kLegendLine + 1, width, kLegendLine, doc_.legend);
  }
  // A little room over the label's measure: a screen's hinting draws it wider than the fine device.
  const double labelWidth = measuredWidth(doc_.criteriaLabel, reportFont(kCriteriaSize, true)) + 4;
  for (qsizetype i = 0; i < criteriaLines_.size(); ++i) {
    if (i == 0) {
      pen.font(fCriteriaLabel);
      // Screen faces run a little wider than the fine measure: the label may reach into the gap
      // after it rather than be cut.
      pen.text(left, y, labelWidth + kCellPad * 2, kCriteriaLine, doc_.criteriaLabel);
    }
    pen.font(fCriteria);
    pen.text(left + labelWidth, y, width - labelWidth, kCriteriaLine, criteriaLines_[i]);
    y += kCriteriaLine;
  }
  y += kHeaderGap;
  pen.rule(left, right, y, 1.2);
  const double headingHeight = headingRow();
  pen.shade(left, y + 0.6, width, headingHeight, QColor(232, 232, 232));
  pen.font(fHeading);
  for (std::size_t i = 0; i < doc_.columns.size(); ++i) {
    // A heading of two lines stands on the row's foot, over its column's figures.
    const QStringList lines = doc_.columns[i].heading.split('\n');
    const double top = y + headingHeight - kHeadingRow + (kHeadingRow - kHeadingLine) / 2 - kHeadingLine * (lines.size() - 1);
    for (qsizetype l = 0; l < lines.size(); ++l)
      pen.text(x[i] + kCellPad, top + l * kHeadingLine, x[i + 1] - x[i] - 2 * kCellPad, kHeadingLine, lines[l], doc_.columns[i].align);
  }
  y += headingHeight;
  pen.rule(left, right, y, 0.5);
  y += 2;

  // --- the bands ---------------------------------------------------------------------------------
  auto heading = [&](const QStringList &texts, double h, bool continued) {
    double top = y + kGroupGap;
    pen.font(fGroup);
    // Each line: a block on the left and, after a tab, one on the right.
    const QStringList first = texts.value(0).split('\t');
    pen.text(left, top, width * 0.6, kGroupFirstLine, continued ? first.value(0) + QStringLiteral("  (continued)") : first.value(0));
    if (first.size() > 1) pen.text(left + width * 0.6, top, width * 0.4, kGroupFirstLine, first.value(1), Qt::AlignRight);
    if (texts.size() > 1 && !continued) {
      pen.font(fBody);
      top += kGroupFirstLine;
      for (qsizetype i = 1; i < texts.size(); ++i, top += kGroupLine) {
        const QStringList parts = texts[i].split('\t');
        pen.text(left, top, width * 0.6, kGroupLine, parts.value(0));
        if (parts.size() > 1) pen.text(left + width * 0.6, top, width * 0.4, kGroupLine, parts.value(1), Qt::AlignRight);
      }
    }
    pen.rule(left, right, y + h - kGroupAfter + 1, 0.3);
  };
  if (page.continued >= 0) {
    heading(doc_.textsOf(doc_.bands[std::size_t(page.continued)]).mid(0, 1), continuedHeight(), true);
    y += continuedHeight();
  }
  for (std::size_t i = page.first; i < page.end; ++i) {
    const Band &b = doc_.bands[i];
    const double h = bandHeight(i);
    switch (b.kind) {
    case Band::Kind::groupHeading: heading(doc_.textsOf(b), h, false); break;
    case Band::Kind::detail: {
      pen.font(fBody);
      const QStringList texts = doc_.textsOf(b);
      for (std::size_t c = 0; c < doc_.columns.size() && c < std::size_t(texts.size()); ++c) cell(c, y, h, texts[qsizetype(c)]);
      break;
    }
    case Band::Kind::note: {
      pen.font(fNote);
      const double from = doc_.columns.size() > 1 ? x[1] : left;
      const QStringList lines = noteLines(b, fontOf(fNote));
      for (qsizetype l = 0; l < lines.size(); ++l) pen.text(from + kCellPad, y + l * kNoteLine, right - from - 2 * kCellPad, kNoteLine, lines[l]);
      break;
    }
    case Band::Kind::groupTotal:
    case Band::Kind::grandTotal: {
      const bool grand = b.kind == Band::Kind::grandTotal;
      const double top = y + (grand ? 6 : 2);
      const double line = h - (grand ? 6 : 2);
      pen.rule(left, right, top, grand ? 1.2 : 0.3);
      if (grand) pen.rule(left, right, top + 2, 0.5);
      std::size_t firstSum = 0;
      while (firstSum < std::size_t(b.texts.size()) && b.texts[qsizetype(firstSum)].isEmpty()) ++firstSum;
      pen.font(grand ? fGrand : fTotal);
      pen.text(left + kCellPad, top, (firstSum < doc_.columns.size() ? x[firstSum] : right) - left - kCellPad, line, b.label);
      totals(b.texts, firstSum, labelEnd(b.label, grand ? fGrand : fTotal), top, line);
      break;
    }
    }
    y += h;
  }
}

bool PageFrame::print(QPagedPaintDevice &device, int from, int to, const std::function<bool(int)> &next) const {
  device.setPageLayout(pageLayout());
  QPainter painter;
  if (!painter.begin(&device)) return false;
  for (int p = from; p <= to && p < max_pageno(); ++p) {
    if (next && !next(p)) return false;
    if (p > from && !device.newPage()) return false;
    paint(painter, p);
  }
  return painter.end();
}

} // namespace ui::reports
