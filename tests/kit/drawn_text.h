#pragma once
// What a widget draws as text: each run of text with its font and where it starts, in the widget's
// coordinates. A figure drawn whole is one run holding all its characters; one shown cut is a run
// starting before its room (scrolled out of a box) or ending after it, or an elided run.
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>
#include <QTransform>
#include <QWidget>
#include <limits>
#include <optional>

// Amounts in cents from a cent to what the books can hold, negative ones, and the saturated ones
// shown as "Too large".
inline QList<qint64> figureAmounts()
{
    return {1,          99,           123456,           12345678,          123456789,
            1234567890, 99999999999,  -99999999999,     -1234567890,       999999999999999,
            -92233720368547758LL * 100, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
}

struct DrawnText {
    QString text;
    QFont font;
    qreal left = 0;   // where the run starts, in the widget's coordinates
    qreal right = 0;  // where it ends
};

class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QList<DrawnText>& drawn() const { return engine_.drawn; }

    // Renders `w` alone (its children too) and gives the runs it draws.
    static QList<DrawnText> of(QWidget* w)
    {
        TextRecorder r(w->size());
        w->render(&r, QPoint(), QRegion(), QWidget::DrawChildren);
        return r.drawn();
    }
    // The run showing exactly `text`, or none.
    static std::optional<DrawnText> find(const QList<DrawnText>& runs, const QString& text)
    {
        for (const DrawnText& d : runs)
            if (d.text == text)
                return d;
        return std::nullopt;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmNumColors: return 0;
        default: return 1;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& s) override
        {
            if (s.state() & QPaintEngine::DirtyTransform)
                transform_ = s.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& ti) override
        {
            const QPointF at = transform_.map(p);
            const qreal w = QFontMetricsF(ti.font()).horizontalAdvance(ti.text()) * transform_.m11();
            drawn.append({ti.text(), ti.font(), at.x(), at.x() + w});
        }
        Type type() const override { return QPaintEngine::User; }
        QList<DrawnText> drawn;

    private:
        QTransform transform_;
    };
    QSize size_;
    mutable Engine engine_;
};
