#include "ganttchart.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "store/money.h"
#include <QImage>
#include <QLinearGradient>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

using namespace ScheduleMath;

namespace {
// A name is drawn from its bar's left end and may run on to the right; a few hundred characters
// already reach past any screen, so longer names are cut before they are laid out.
constexpr qsizetype nameLimit = 400;
// Drawing far outside the exposed rectangle is pointless and, for a plan of millions of days,
// beyond what the painter's coordinates hold: x positions are brought within this margin of it.
constexpr qreal reach = 64;
}  // namespace

GanttPlan GanttPlan::build(const QList<const Rec*>& tasks, const ScheduleInputs& in, const QList<Calc::DaySpan>& dates,
                           const Range& range)
{
    GanttPlan plan;
    plan.rows.resize(tasks.size());
    for (qsizetype k = 0; k < tasks.size(); ++k)
        plan.reread(k, *tasks[k]);
    plan.redate(in, dates, range);
    return plan;
}

void GanttPlan::reread(qsizetype k, const Rec& task)
{
    static const QString nameKey = QStringLiteral("name"), progressKey = QStringLiteral("progress");
    Row& row = rows[k];
    row.name = task.s(nameKey).left(nameLimit);
    row.pct = progress(task.s(progressKey));
}

void GanttPlan::redate(const ScheduleInputs& in, const QList<Calc::DaySpan>& dates, const Range& range)
{
    first = range.first;
    days = range.days;
    const qsizetype n = std::min(rows.size(), dates.size());
    auto dated = [](const Calc::DaySpan& d) { return d.start.isValid() && d.finish.isValid(); };
    for (qsizetype k = 0; k < rows.size(); ++k) {
        Row& row = rows[k];
        row.links.clear();  // keeps its room: a plan put on new dates allocates little
        row.dated = k < n && dated(dates[k]);
        if (!row.dated) {
            row.start = row.finish = 0;
            continue;
        }
        row.start = first.daysTo(dates[k].start);
        row.finish = first.daysTo(dates[k].finish);
        for (const qsizetype p : in.preds(k))
            if (p < n && dated(dates[p]))
                row.links.append({p, first.daysTo(dates[p].finish)});
    }

    // Each link runs up or down from its predecessor's row to its task's row.
    linkRows.resize((rows.size() + linkBlock - 1) / linkBlock);
    for (QList<qsizetype>& block : linkRows)
        block.clear();
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (rows[k].links.isEmpty())
            continue;
        qsizetype lo = k, hi = k;
        for (const Link& l : rows[k].links) {
            lo = std::min(lo, l.predRow);
            hi = std::max(hi, l.predRow);
        }
        for (qsizetype b = lo / linkBlock; b <= hi / linkBlock; ++b)
            linkRows[b].append(k);
    }
}

QList<qsizetype> GanttPlan::rowsToPaint(qsizetype from, qsizetype to) const
{
    QList<qsizetype> out;
    if (from > to)
        return out;
    for (qsizetype i = from; i <= to; ++i)
        out.append(i);
    for (qsizetype b = from / linkBlock; b <= to / linkBlock && b < linkRows.size(); ++b)
        out.append(linkRows[b]);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

GanttChart::GanttChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAccessibleName(QStringLiteral("Gantt chart"));
    tnOnAppearance(this, [this] { applyLook(); });
}

QString GanttChart::accessibleItemName(int i) const
{
    if (i < 0 || i >= plan_.rows.size())
        return {};
    const GanttPlan::Row& t = plan_.rows[i];
    QString s = tnOneLine(t.name);
    if (!t.dated)
        return s + QStringLiteral(": no dates");
    s += QStringLiteral(": ") + DateFmt::nice(plan_.first.addDays(t.start)) + QStringLiteral(" to ") +
         DateFmt::nice(plan_.first.addDays(t.finish));
    return s + QStringLiteral(", ") + QString::number(Cents::round(t.pct)) + QStringLiteral("% done");
}

QRect GanttChart::accessibleItemRect(int i) const
{
    return QRect(0, m_.headerH + i * m_.rowH, width(), m_.rowH);
}

void GanttChart::applyLook()
{
    m_ = Metrics::at(TnUI::shared().zoom());
    setFixedSize(m_.width(plan_.days), m_.height(plan_.rows.size()));
    update();
}

void GanttChart::setPlan(GanttPlan plan)
{
    plan_ = std::move(plan);
    applyLook();
}

void GanttChart::planChanged() { applyLook(); }

QSize GanttChart::sizeHint() const
{
    return {m_.width(plan_.days), m_.height(plan_.rows.size())};
}

void GanttChart::paintEvent(QPaintEvent* e)
{
    const QRect r = e->rect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintGrid(p, r);

    // Rows whose bars lie in the exposed band, and the rows whose links run through it, in list
    // order, so later tasks still cover earlier ones.
    const qsizetype n = plan_.rows.size();
    const qsizetype firstRow = std::max<qsizetype>(0, qsizetype((r.top() - m_.headerH) / m_.rowH) - 1);
    const qsizetype lastRow = std::min<qsizetype>(n - 1, qsizetype((r.bottom() - m_.headerH) / m_.rowH) + 1);
    for (qsizetype i : plan_.rowsToPaint(firstRow, lastRow))
        paintTask(p, r, i, i >= firstRow && i <= lastRow);
}

void GanttChart::paintGrid(QPainter& p, const QRect& r) const
{
    const TnTheme& th = tnTheme();
    const qreal h = height();
    // The chart lies in a well, so the well's own tone would not show: weekends take the panel's
    // tone instead, at the same strength.
    QColor weekend = th.panel;
    weekend.setAlphaF(0.6);
    QColor rule = th.metalMid;
    rule.setAlphaF(0.35);
    const QFont labelFont = tnFont(9, TnWeight::bold);
    p.setFont(labelFont);
    const QLocale locale;

    // Visible day columns only, starting a week early for the Monday labels that run into view.
    // Below the band, the weekend shading and the Monday rules are the same on every pixel row: one
    // row of them is drawn into a strip and the strip is stretched over the exposed body in one go.
    // A tall translucent fill per column is handed to the painter's worker threads each time, which
    // on a busy machine made one screen of the chart take tens of milliseconds.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage strip(std::max(1, int(std::ceil(r.width() * dpr))), 1, QImage::Format_ARGB32_Premultiplied);
    strip.setDevicePixelRatio(dpr);
    strip.fill(Qt::transparent);
    QPainter sp(&strip);
    sp.setRenderHint(QPainter::Antialiasing);
    sp.translate(-r.left(), 0);
    const qreal bandBottom = std::min<qreal>(m_.headerH, r.bottom() + 1);
    const qint64 from = std::max<qint64>(0, qint64(std::floor(r.left() / m_.dayW)) - 7);
    const qint64 to = std::min<qint64>(plan_.days - 1, qint64(std::floor((r.right() + 1) / m_.dayW)));
    QDate day = plan_.first.addDays(from);
    for (qint64 i = from; i <= to; ++i, day = day.addDays(1)) {
        const qreal left = m_.x(i);
        const int dow = day.dayOfWeek();
        if (dow >= 6) {
            sp.fillRect(QRectF(left, 0, m_.dayW, 1), weekend);
        } else if (dow == 1) {
            sp.fillRect(QRectF(left, 0, 0.6, 1), rule);
            if (r.top() < m_.headerH) {
                p.fillRect(QRectF(left, r.top(), 0.6, bandBottom - r.top()), rule);
                p.setPen(th.dim);
                p.drawText(QRectF(left + 3, 0, 8 * m_.dayW, m_.headerH), Qt::AlignLeft | Qt::AlignVCenter,
                           locale.toString(day, QStringLiteral("MMM d")));
            }
        }
    }
    sp.end();
    const QRect body = r.intersected(QRect(0, m_.headerH, width(), int(h) - m_.headerH));
    if (!body.isEmpty())
        p.drawImage(QRectF(r.left(), body.top(), r.width(), body.height()), strip,
                    QRectF(0, 0, strip.width(), 1));

    // The now line at the left edge of today's column, under the bars.
    const qint64 today = plan_.first.daysTo(TnSystem::today());
    if (today >= 0 && today < plan_.days) {
        const QRectF line(m_.x(today), 0, 2, h);
        if (line.intersects(r))
            p.fillRect(line.intersected(r), th.accent2);
    }
}

void GanttChart::paintTask(QPainter& p, const QRect& r, qsizetype row, bool bar) const
{
    const GanttPlan::Row& t = plan_.rows[row];
    if (!t.dated)
        return;
    const TnTheme& th = tnTheme();
    const QRectF b = barRect(m_, row, t.start, t.finish);
    const qreal lo = r.left() - reach, hi = r.right() + reach;
    auto within = [&](const QRectF& x) {
        const qreal l = std::clamp(x.left(), lo, hi), rt = std::clamp(x.right(), lo, hi);
        return QRectF(l, x.top(), rt - l, x.height());
    };

    if (bar && b.left() <= r.right()) {
        const QFont font = tnFont(9, TnWeight::heavy);
        bool show = b.right() >= r.left();
        if (!show && !t.name.isEmpty())
            show = b.left() + 6 + QFontMetricsF(font).horizontalAdvance(t.name) >= r.left();
        if (show) {
            const qreal radius = b.height() / 2;
            QLinearGradient metal(0, b.top(), 0, b.bottom());
            metal.setStops({{0.0, th.metalHi}, {0.5, th.metalMid}, {1.0, th.metalLo}});
            QPainterPath shape;
            shape.addRoundedRect(within(b), radius, radius);
            p.fillPath(shape, metal);
            const QRectF done = progressRect(b, t.pct);
            if (done.width() > 0) {
                QLinearGradient glow(0, b.top(), 0, b.bottom());
                glow.setColorAt(0, th.accent2);
                glow.setColorAt(1, th.accent);
                QPainterPath part;
                part.addRoundedRect(within(done), radius, radius);
                p.fillPath(part, glow);
            }
            QColor outline(Qt::black);
            outline.setAlphaF(0.5);
            p.strokePath(shape, QPen(outline, 1));
            if (!t.name.isEmpty()) {
                QColor ink(Qt::black);
                ink.setAlphaF(0.8);
                p.setPen(ink);
                p.setFont(font);
                // A cut name reaches a few thousand pixels at most: one that starts farther left
                // than that cannot show.
                const qreal x = b.left() + 6;
                if (x > r.left() - 100000) {
                    const QRectF box(x, b.center().y() - m_.rowH, std::max<qreal>(hi - x, 0), 2 * m_.rowH);
                    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, t.name);
                }
            }
        }
    }

    for (const GanttPlan::Link& l : t.links) {
        QPolygonF line = linkLine(m_, l.predRow, l.predFinish, b);
        QPolygonF head = arrowHead(b);
        if (!(line.boundingRect() | head.boundingRect()).adjusted(-2, -2, 2, 2).intersects(r))
            continue;
        // The link's legs are straight across or straight down: bringing x within reach keeps
        // every part that shows where it was.
        for (QPointF& pt : line)
            pt.setX(std::clamp(pt.x(), lo, hi));
        p.setPen(QPen(th.accent2, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(line);
        if (head.boundingRect().intersects(QRectF(lo, r.top() - reach, hi - lo, r.height() + 2 * reach))) {
            p.setPen(Qt::NoPen);
            p.setBrush(th.accent2);
            p.drawPolygon(head);
        }
    }
}
