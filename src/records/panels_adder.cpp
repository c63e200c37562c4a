// The assembly adder of an estimate: choose an assembly, type a quantity, add its lines.
#include "kit/tncontrols.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "records/inputs.h"
#include "records/panels_widgets.h"
#include "store/db.h"
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Panels {

AssemblyAdder::AssemblyAdder(const QString& estId, QWidget* parent) : PanelWidget(estId, parent), row_(new QWidget(this))
{
    auto* h = new QHBoxLayout(row_);
    h->setContentsMargins(0, 0, 0, 0);
    auto* caption = new TnCaption(QStringLiteral("Add assembly"), row_);
    // The choice and the quantity edit texts of this widget, never the store.
    choice_ = new ThemedChoice(
        TextBinding::of([this] { return asm_; }, [this](const QString& v) { choose(v); }),
        ThemedChoice::Options([] {
            QList<ChoiceOption> options;
            for (const Rec& a : DB::shared().list(QStringLiteral("assembly")))
                options.append({a.id, adderLabel(a)});
            return options;
        }),
        row_);
    tnNameInput(choice_, caption->caption());
    qtyField_ = new ThemedTextField(TextBinding::on(&qty_), QStringLiteral("Qty"), false, row_);
    add_ = new TnChromeButton(QStringLiteral("Add"), false, true, row_);
    add_->setEnabled(false);
    h->addWidget(caption);
    h->addWidget(choice_);
    h->addWidget(qtyField_);
    h->addWidget(add_);
    h->addStretch(1);
    column()->addWidget(row_);
    connect(add_, &QPushButton::clicked, this, &AssemblyAdder::add);
    tnOnAppearance(this, [this, h] {
        h->setSpacing(int(tnLen(6)));
        qtyField_->setFixedWidth(int(tnLen(70)));
    });
    start();
}

void AssemblyAdder::choose(const QString& id)
{
    asm_ = id;
    add_->setEnabled(!asm_.isEmpty());
    choice_->refresh();
}

void AssemblyAdder::refresh()
{
    // Nothing is rebuilt here: the chosen assembly and the typed quantity stay as they are.
    const bool shown = DB::shared().find(recId()) && !DB::shared().list(QStringLiteral("assembly")).isEmpty();
    setVisible(shown);
    if (!shown)
        return;
    choice_->refresh();
    qtyField_->refresh();
    add_->setEnabled(!asm_.isEmpty());
}

void AssemblyAdder::add()
{
    if (asm_.isEmpty())
        return;
    addAssembly(DB::shared(), recId(), asm_, qty_);
}

}  // namespace Panels
