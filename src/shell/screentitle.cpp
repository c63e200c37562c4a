#include "kit/tnwidgets.h"
#include "shell/screentitle.h"
#include "kit/tnplain.h"
#include "shell/look.h"
#include "kit/tnicon.h"
#include "kit/tnpaint.h"
#include <QPainterPath>
#include "kit/tnui.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// The round metal disc with the module's symbol; its glow is painted under it by the title row.
class TitleDisc : public QWidget, public TnHalo {
public:
    explicit TitleDisc(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol)
    {
        TnHalo::attach(this);
    }
    void refit()
    {
        const int d = tnPx(40);
        setFixedSize(d, d);
        update();
    }
    qreal haloReach() const override { return tnLen(6) * 2; }
    void paintHalo(QPainter* p) const override
    {
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        p->setRenderHint(QPainter::Antialiasing);
        TnPaint::shadow(p, circle, Look::alpha(tnTheme().accent, 0.6), tnLen(6));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF disc = QRectF(rect());
        Look::paintMetalDisc(p, disc, tnLen(3), tnLen(40), 0, 0);
        TnIcon::paint(&p, disc, symbol_, tnLen(17), Qt::white);
    }

private:
    QString symbol_;
};

// A one-line label that cuts its text with an ellipsis instead of growing.
class ElidedLabel : public QWidget {
public:
    explicit ElidedLabel(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setText(const QString& t)
    {
        text_ = t;
        setToolTip(tnPlainTip(tnShortened(t)));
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
        return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(color_);
        p.setFont(font());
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
    setSubtitle(subtitle_);
    applyLook();
    connect(&TnUI::shared(), &TnUI::appearanceChanged, this, [this] { applyLook(); });
}

void ScreenTitle::setSubtitle(std::optional<QString> subtitle)
{
    subtitle_ = std::move(subtitle);
    sub_->setText(subtitle_ ? *subtitle_ : m_.blurb);
}

QString ScreenTitle::subtitleText() const { return sub_->text(); }
QString ScreenTitle::titleText() const { return title_->text(); }

void ScreenTitle::applyLook()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    // The disc carries room for its glow; keep the visible gap at 12.
    const TnTheme& t = tnTheme();
    row->setSpacing(tnPx(12));
    row->itemAt(1)->layout()->setSpacing(tnPx(1));
    trailingRow_->setSpacing(tnPx(8));
    disc_->refit();
    title_->setFont(tnFont(21, TnWeight::heavy));
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, t.text);
    title_->setPalette(pal);
    sub_->setFont(tnFont(11.5, TnWeight::regular));
    sub_->setColor(t.dim);
    sub_->setFixedHeight(QFontMetrics(sub_->font()).height());
}
