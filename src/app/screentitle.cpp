/*
 * Draws the header row of a module screen: a metal disc with the module's symbol, the module
 * title, a one-line subtitle, and optional trailing widgets at the right. The subtitle is the text
 * given, or the module's blurb when none is given, and is cut with an ellipsis instead of widening
 * the row. All sizes, fonts and colours come from Look and are set in applyLook(). That runs once
 * in the constructor and again on every Look change, and it also resizes the disc.
 */
#include "app/screentitle.h"
#include "app/look.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// The round metal disc with the module's symbol.
class TitleDisc : public QWidget {
public:
    explicit TitleDisc(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) {}
    void refit()
    {
        // The widget is the disc plus a glow margin on each side. If Look::len returned its
        // argument unchanged, this would give 40 + 2 × 8 = 56 pixels square.
        const int glow = Look::len(8);
        const int d = Look::len(40);
        setFixedSize(d + 2 * glow, d + 2 * glow);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const qreal glow = Look::len(8);
        // Painting insets by the same glow length, so the margin reserved in refit() stays around
        // the disc. refit() must run after a scale change, or the two would differ.
        const QRectF disc = QRectF(rect()).adjusted(glow, glow, -glow, -glow);
        Look::paintMetalDisc(p, disc, Look::lenF(3), Look::lenF(6), 0.6);
        Look::paintSymbol(p, disc, symbol_, Look::lenF(17), Qt::white, true);
    }

private:
    QString symbol_;
};

// A one-line label that cuts its text with an ellipsis instead of growing.
class ElidedLabel : public QWidget {
public:
    explicit ElidedLabel(QWidget* parent) : QWidget(parent)
    {
        // An Ignored horizontal policy lets the layout give the label less than its text width.
        // The ellipsis in paintEvent then takes over.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setText(const QString& t)
    {
        text_ = t;
        // The tooltip keeps the full text, which the painted text may have cut.
        setToolTip(t);
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    void setColor(const QColor& c)
    {
        color_ = c;
        update();
    }
    QSize sizeHint() const override
    {
        // The hint asks for the full text width. The zero minimum below lets it shrink to nothing.
        return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(color_);
        p.setFont(font());
        // The text is elided to the current width at every paint, so a resize recuts it without
        // setText being called again.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
    QColor color_;
};

ScreenTitle::ScreenTitle(const ModuleDef& m, std::optional<QString> subtitle, QWidget* trailing,
                         QWidget* parent)
    : QWidget(parent), m_(m), subtitle_(std::move(subtitle))
{
    // Item 0 is the disc, item 1 the title column and item 2 the trailing row. applyLook() reaches
    // the column as itemAt(1), so this order must be kept.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    disc_ = new TitleDisc(m_.symbol, this);
    row->addWidget(disc_, 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout();
    col->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(m_.title, this);
    title_->setObjectName("screenTitle");
    sub_ = new ElidedLabel(this);
    sub_->setObjectName("screenSubtitle");
    // The stretches above and below centre the title and subtitle vertically in the row.
    col->addStretch(1);
    col->addWidget(title_);
    col->addWidget(sub_);
    col->addStretch(1);
    row->addLayout(col, 1);
    trailingRow_ = new QHBoxLayout();
    trailingRow_->setContentsMargins(0, 0, 0, 0);
    row->addLayout(trailingRow_, 0);
    if (trailing)
        trailingRow_->addWidget(trailing);
    // The subtitle is set before applyLook(), which then fixes the label's height from its font.
    setSubtitle(subtitle_);
    applyLook();
    Look::onChange(this, [this] { applyLook(); });
}

// Passing nullopt shows the module's blurb. An empty string is still a value, so it shows an empty
// subtitle.
void ScreenTitle::setSubtitle(std::optional<QString> subtitle)
{
    subtitle_ = std::move(subtitle);
    sub_->setText(subtitle_ ? *subtitle_ : m_.blurb);
}

QString ScreenTitle::subtitleText() const { return sub_->text(); }
QString ScreenTitle::titleText() const { return title_->text(); }

void ScreenTitle::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
}

void ScreenTitle::applyLook()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    // The disc carries room for its glow; keep the visible gap at 12.
    row->setSpacing(Look::len(12) - Look::len(8));
    // The column is item 1 of the row, as added in the constructor.
    row->itemAt(1)->layout()->setSpacing(Look::len(1));
    trailingRow_->setSpacing(Look::len(8));
    disc_->refit();
    title_->setFont(Look::font(21, QFont::Black, true));
    // The title colour is set by style sheet. The subtitle paints itself, so it takes its colour
    // through setColor.
    title_->setStyleSheet(QString("color: %1; background: transparent;").arg(Look::color("text").name()));
    sub_->setFont(Look::font(11.5, QFont::Normal, true));
    sub_->setColor(Look::color("dim"));
    // A fixed height of one font line keeps the header height the same whatever subtitle text is
    // set.
    sub_->setFixedHeight(QFontMetrics(sub_->font()).height());
}
