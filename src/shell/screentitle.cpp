#include "kit/tnwidgets.h"
#include "shell/screentitle.h"
#include "kit/tnplain.h"
#include "shell/look.h"
#include "kit/tnicon.h"
#include "kit/tnpaint.h"
#include <QPainterPath>
#include "kit/tnui.h"
#include <QEvent>
#include <QGridLayout>
#include <QBoxLayout>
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

// The title row's controls, in one line where they have the room, else in as many lines as they
// need, each from the left; each line's controls centred on its middle.
class TrailFlow : public QLayout {
public:
    explicit TrailFlow(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~TrailFlow() override
    {
        while (QLayoutItem* it = takeAt(0))
            delete it;
    }
    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Within the width its holder may take, whatever wider cell the holder stands in.
    int heightForWidth(int w) const override
    {
        return arrange(QRect(0, 0, std::min(w, parentWidget() ? parentWidget()->maximumWidth() : w), 0), false);
    }
    void setGeometry(const QRect& r) override
    {
        QLayout::setGeometry(r);
        arrange(r, true);
    }
    QSize sizeHint() const override
    {
        int w = 0, h = 0;
        for (const QLayoutItem* it : items_)
            if (!it->isEmpty()) {
                w += (w ? spacing() : 0) + it->sizeHint().width();
                h = std::max(h, it->sizeHint().height());
            }
        return {w, h};
    }
    QSize minimumSize() const override
    {
        QSize m;
        for (const QLayoutItem* it : items_)
            if (!it->isEmpty())
                m = m.expandedTo(it->sizeHint());
        return m;
    }

private:
    // The height the lines take in `r`'s width; the items placed there when `place`.
    int arrange(const QRect& r, bool place) const
    {
        int y = r.y(), total = 0;
        for (qsizetype k = 0; k < items_.size();) {
            // One line: the items that fit beside each other (at least one).
            qsizetype end = k;
            int w = 0, h = 0;
            for (; end < items_.size(); ++end) {
                if (items_[end]->isEmpty())
                    continue;
                const QSize s = items_[end]->sizeHint();
                const int next = w + (w ? spacing() : 0) + s.width();
                if (w && next > r.width())
                    break;
                w = next;
                h = std::max(h, s.height());
            }
            if (place) {
                int x = r.x();
                for (qsizetype i = k; i < end; ++i) {
                    if (items_[i]->isEmpty())
                        continue;
                    const QSize s = items_[i]->sizeHint();
                    items_[i]->setGeometry(QRect(QPoint(x, y + (h - s.height()) / 2), s));
                    x += s.width() + spacing();
                }
            }
            if (h) {
                total += (total ? spacing() : 0) + h;
                y = r.y() + total + spacing();
            }
            k = end;
        }
        return total;
    }
    QList<QLayoutItem*> items_;
};

ScreenTitle::ScreenTitle(const ModuleDef& m, std::optional<QString> subtitle, QWidget* trailing,
                         QWidget* parent)
    : QWidget(parent), m_(m), subtitle_(std::move(subtitle))
{
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    disc_ = new TitleDisc(m_.symbol, this);
    grid_->addWidget(disc_, 0, 0, Qt::AlignVCenter);
    col_ = new QVBoxLayout();
    col_->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(m_.title, this);
    title_->setObjectName("screenTitle");
    sub_ = new ElidedLabel(this);
    sub_->setObjectName("screenSubtitle");
    col_->addStretch(1);
    col_->addWidget(title_);
    col_->addWidget(sub_);
    col_->addStretch(1);
    grid_->addLayout(col_, 0, 1);
    grid_->setColumnStretch(1, 1);
    trail_ = new QWidget(this);
    trailingRow_ = new TrailFlow(trail_);
    if (auto* row = trailing ? qobject_cast<QBoxLayout*>(trailing->layout()) : nullptr) {
        // A row of controls comes in control by control, so that it can break into lines; the
        // emptied row stays (its screen may still set its spacing) but is not shown.
        trailing->setParent(this);
        trailing->hide();
        while (QLayoutItem* it = row->takeAt(0)) {
            if (QWidget* c = it->widget())
                trailingRow_->addWidget(c);
            delete it;
        }
    } else if (trailing) {
        trailingRow_->addWidget(trailing);
    }
    if (trailingRow_->count() == 0)
        trail_->hide();
    place(false);
    setSubtitle(subtitle_);
    applyLook();
    connect(&TnUI::shared(), &TnUI::appearanceChanged, this, [this] { applyLook(); });
    tnFollowShownPart(this, [this] { fitRow(); });
}

void ScreenTitle::place(bool under)
{
    wrapped_ = under;
    grid_->removeWidget(trail_);
    if (under)
        grid_->addWidget(trail_, 1, 1, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    else
        grid_->addWidget(trail_, 0, 2, Qt::AlignVCenter);
}

void ScreenTitle::fitRow()
{
    // The controls at the end of the row stand beside the title where the window shows the whole
    // row; where it shows only its start (a narrow window, a large zoom), they go under the title,
    // in sight with it, rather than far to the right where neither the eye nor the keyboard that
    // starts on them finds them.
    const bool any = trailingRow_->count() > 0;
    if (trail_->isHidden() == any)
        trail_->setVisible(any);
    const QRect shown = tnShownAtTopLeft(this);
    const bool under = any && !shown.isEmpty() && shown.right() < width() - 1;
    if (under != wrapped_)
        place(under);
    // Under the title they take as many lines as the part shown needs.
    const int room = under ? shown.right() + 1 - disc_->width() - grid_->horizontalSpacing() : QWIDGETSIZE_MAX;
    const int most = std::max(room, trailingRow_->minimumSize().width());
    if (trail_->maximumWidth() != most)
        trail_->setMaximumWidth(most);
    // The subtitle is shortened where the window stops showing it, not cut by the window's edge.
    if (sub_->maximumWidth() != room)
        sub_->setMaximumWidth(room);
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
    // The disc carries room for its glow; keep the visible gap at 12.
    const TnTheme& t = tnTheme();
    grid_->setHorizontalSpacing(tnPx(12));
    grid_->setVerticalSpacing(tnPx(8));
    col_->setSpacing(tnPx(1));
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
