#include "tnconfirm.h"
#include "kit/tnplain.h"
#include "tncontrols.h"
#include "tnicon.h"
#include "tnui.h"
#include "tnwidgets.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The box's symbol: a warning triangle (in red for a destructive question, else in accent2)
// unless another is set (a notice's "i").
class Symbol : public QWidget {
public:
    Symbol(bool destructive, QWidget* parent) : QWidget(parent), destructive_(destructive) {}
    QString name = QStringLiteral("exclamationmark.triangle.fill");

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = destructive_ ? TnChromeButton::destructiveRed() : tnTheme().accent2;
        TnIcon::paint(&p, QRectF(rect()), name, tnLen(30), c);
    }

private:
    bool destructive_;
};

QLabel* label(QWidget* parent) {
    auto* l = tnPlain(new QLabel(parent));
    l->setWordWrap(true);
    return l;
}
}  // namespace

TnConfirmDialog::TnConfirmDialog(const QString& title, const QString& message, const QString& accept,
                                 const QString& cancel, bool destructive, bool acceptIsDefault, QWidget* parent)
    : TnDialog(parent), destructive_(destructive) {
    setWindowTitle(tnPlainTitle(title));
    setModal(true);
    kovaRoot(this);
    title_ = label(this);
    title_->setText(title);
    message_ = label(this);
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
    symbol_ = new Symbol(destructive, this);
    accept_ = new TnChromeButton(accept, !destructive, false, this);
    accept_->setDestructive(destructive);
    cancel_ = new TnChromeButton(cancel, false, false, this);
    connect(accept_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    cancel_->setVisible(!cancel.isEmpty());
    QWidget::setTabOrder(cancel_, accept_);  // Tab goes as the buttons stand: Cancel, then the action
    TnChromeButton* def = acceptIsDefault || cancel.isEmpty() ? accept_ : cancel_;
    setDefaultButton(def);
    def->setFocus();

    auto* col = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(symbol_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(title_);
    texts->addWidget(message_);
    top->addLayout(texts, 1);
    col->addLayout(top);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(accept_);
    col->addLayout(buttons);
    tnOnAppearance(this, [this] { applyLook(); });
}

int TnConfirmDialog::textWidth() { return tnPx(360); }

void TnConfirmDialog::setSymbol(const QString& name) {
    static_cast<Symbol*>(symbol_)->name = name;
    symbol_->update();
}

QString TnConfirmDialog::symbol() const { return static_cast<Symbol*>(symbol_)->name; }

int TnConfirmDialog::fieldWidth() { return tnPx(280); }

QLineEdit* TnConfirmDialog::addField(const QString& text, const QString& placeholder) {
    if (field_) return field_;
    field_ = new QLineEdit(this);
    field_->setText(text);
    field_->setPlaceholderText(placeholder);
    field_->selectAll();
    // A screen reader names the field by the question above it; the words under it describe it.
    field_->setAccessibleName(title_->text());
    if (!message_->isHidden()) field_->setAccessibleDescription(message_->text());
    auto* texts = static_cast<QBoxLayout*>(layout()->itemAt(0)->layout()->itemAt(1)->layout());
    texts->addWidget(field_, 0, Qt::AlignLeft);
    QWidget::setTabOrder(field_, cancel_);
    QWidget::setTabOrder(cancel_, accept_);
    symbol_->hide();  // a prompt asks for text; the warning sign belongs to warnings and questions
    // Return in the field presses the default button, which a prompt makes the accept one.
    setDefaultButton(accept_);
    field_->setFocus();
    applyLook();
    return field_;
}

void TnConfirmDialog::applyLook() {
    const TnTheme& t = tnTheme();
    auto* col = static_cast<QVBoxLayout*>(layout());
    const int m = tnPx(20);
    col->setContentsMargins(m, m, m, m);
    col->setSpacing(tnPx(18));
    col->itemAt(0)->layout()->setSpacing(tnPx(14));
    static_cast<QBoxLayout*>(col->itemAt(0)->layout()->itemAt(1)->layout())->setSpacing(tnPx(6));
    col->itemAt(1)->layout()->setSpacing(tnPx(10));
    symbol_->setFixedSize(tnPx(36), tnPx(36));
    title_->setFont(tnFont(15, TnWeight::bold));
    message_->setFont(tnFont(13, TnWeight::regular, TnDesign::Default));
    // A long message (a settled export naming its files in a deep folder, say) widens the column
    // rather than run the alert and its buttons off a small screen at a large zoom.
    int column = textWidth();
    if (const QScreen* s = screen(); s && !message_->isHidden()) {
        const QRect room = s->availableGeometry();
        const int widest = std::max(column, room.width() - tnPx(140));
        const int tallest = room.height() - tnPx(180);
        while (column < widest && message_->heightForWidth(column) > tallest)
            column = std::min(widest, column + tnPx(60));
    }
    for (QLabel* l : {title_, message_}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, l == title_ ? t.text : t.dim);
        l->setPalette(pal);
        l->setFixedWidth(column);
    }
    if (field_) {
        field_->setFont(tnFont(13, TnWeight::regular, TnDesign::Default));
        field_->setStyleSheet(tnFieldStyleSheet());
        field_->setFixedSize(fieldWidth(), tnPx(24));
    }
    adjustSize();
    setFixedSize(sizeHint());
    update();
}
