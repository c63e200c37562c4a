#include "shell/emptystate.h"
#include "kit/tnplain.h"
#include "shell/look.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// The large symbol with its glow.
class GlowSymbol : public QWidget {
public:
    explicit GlowSymbol(QWidget* parent) : QWidget(parent) {}
    void setSymbol(const QString& s)
    {
        symbol_ = s;
        update();
    }
    void refit()
    {
        const int side = int(std::ceil(tnLen(46) + 2 * tnLen(14)));
        setFixedSize(side, side);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const qreal pad = tnLen(14);
        const QRectF r = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
        Look::paintGlowSymbol(p, r, symbol_, tnLen(46), tnTheme().accent2, tnTheme().accent, tnLen(10));
    }

private:
    QString symbol_;
};

EmptyState::EmptyState(const QString& symbol, const QString& title, const QString& text, QWidget* action,
                       QWidget* parent)
    : QWidget(parent), action_(action)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    icon_ = new GlowSymbol(this);
    outer->addWidget(icon_, 0, Qt::AlignHCenter);
    title_ = tnPlain(new QLabel(this));
    title_->setAlignment(Qt::AlignCenter);
    title_->setObjectName("emptyTitle");
    // As wide as the state, so that a title made from what the user typed (a search) is shortened
    // to the room there is rather than pushing the screen apart.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    outer->addWidget(title_, 0, Qt::AlignHCenter);
    text_ = tnPlain(new QLabel(this));
    text_->setObjectName("emptyText");
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    outer->addWidget(text_, 0, Qt::AlignHCenter);
    if (action_)
        outer->addWidget(action_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    setContent(symbol, title, text);
    applyLook();
    connect(&TnUI::shared(), &TnUI::appearanceChanged, this, [this] { applyLook(); });
    tnFollowShownPart(this, [this] { centreInView(); });
}

void EmptyState::centreInView()
{
    // Centred in the part of its space that the window shows as the screen opens: a space larger
    // than the window (a large zoom, a small window) would otherwise put the message, and the
    // action the keyboard starts on, out of sight. The margins only place the stack; they are no
    // part of the room it asks for.
    auto* box = layout();
    const QMargins was = box->contentsMargins();
    const QSize stack = box->sizeHint().shrunkBy(was);
    QRect shown = tnShownAtTopLeft(this);
    if (shown.isEmpty())
        shown = rect();
    // Where the stack is larger than the part shown, it starts there, as far as its room allows.
    const auto span = [](int from, int len, int need, int room) {
        if (need <= len)
            return std::pair{from, from + len};
        const int start = std::max(0, std::min(from, room - need));
        return std::pair{start, std::min(room, start + need)};
    };
    const auto [x0, x1] = span(shown.left(), shown.width(), stack.width(), width());
    const auto [y0, y1] = span(shown.top(), shown.height(), stack.height(), height());
    const QMargins m(x0, y0, std::max(0, width() - x1), std::max(0, height() - y1));
    if (m != was) {
        box->setContentsMargins(m);
        fitTitle();
    }
}

QSize EmptyState::sizeHint() const { return QWidget::sizeHint().shrunkBy(layout()->contentsMargins()); }
QSize EmptyState::minimumSizeHint() const
{
    return QWidget::minimumSizeHint().shrunkBy(layout()->contentsMargins());
}

void EmptyState::setContent(const QString& symbol, const QString& title, const QString& text)
{
    symbol_ = symbol;
    icon_->setSymbol(symbol);
    titleText_ = title;
    title_->setAccessibleName(title);
    fitTitle();
    text_->setText(text);
    fitText();
}

void EmptyState::fitTitle()
{
    // A little room is kept on both sides, as the text below keeps.
    const QMargins m = layout()->contentsMargins();
    const int room = std::max(0, width() - m.left() - m.right() - 2 * tnPx(12));
    title_->setText(QFontMetrics(title_->font()).elidedText(titleText_, Qt::ElideRight, room));
}

void EmptyState::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fitTitle();
}

void EmptyState::fitText()
{
    // At most 460 wide: a shorter text keeps its own width, a longer one wraps onto centred lines.
    const QFontMetrics fm(text_->font());
    const int natural = fm.horizontalAdvance(text_->text()) + 2;
    const int w = std::min(natural, tnPx(460));
    text_->setFixedWidth(w);
    text_->setFixedHeight(fm.boundingRect(QRect(0, 0, w, 100000), Qt::AlignHCenter | Qt::TextWordWrap, text_->text()).height());
}

QString EmptyState::title() const { return titleText_; }
QString EmptyState::text() const { return text_->text(); }

void EmptyState::applyLook()
{
    // The glow box around the symbol already gives part of the spacing above the title.
    const TnTheme& t = tnTheme();
    layout()->setSpacing(tnPx(12));
    icon_->refit();
    title_->setFont(tnFont(20, TnWeight::heavy));
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, t.text);
    title_->setPalette(pal);
    fitTitle();
    text_->setFont(tnFont(13, TnWeight::regular));
    pal.setColor(QPalette::WindowText, t.dim);
    text_->setPalette(pal);
    fitText();
}
