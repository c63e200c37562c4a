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
    // The quantity is read as every number box reads one; a quantity that would make a line more
    // than a line holds is refused here, as the lines' own boxes refuse it.
    qtyField_ = new NumberField(TextBinding::on(&qty_), false, QStringLiteral("Qty"), row_);
    qtyField_->setCheck([this](const QString& qty) { return adderRefusal(DB::shared(), asm_, qty); });
    qtyField_->setMessageFloating(true, true);
    connect(qtyField_, &NumberField::messageRoomChanged, this,
            [h](int room) { h->setContentsMargins(0, 0, 0, room); });
    connect(qtyField_, &NumberField::errorChanged, this, &AssemblyAdder::enableAdd);
    qtyField_->box()->setMono(false);  // a count of the assembly's unit, not an amount
    add_ = new TnChromeButton(QStringLiteral("Add"), false, true, row_);
    add_->setEnabled(false);
    h->addWidget(caption);
    h->addWidget(choice_);
    h->addWidget(qtyField_);
    h->addWidget(add_);
    h->addStretch(1);
    column()->addWidget(row_);
    connect(add_, &QPushButton::clicked, this, &AssemblyAdder::add);
    // 70 wide, wider only for a quantity that would not show whole.
    qtyField_->setLeastWidth(70);
    tnOnAppearance(this, [h] { h->setSpacing(int(tnLen(6))); });
    start();
}

void AssemblyAdder::choose(const QString& id)
{
    asm_ = id;
    // The quantity typed is weighed again against the assembly now chosen.
    qtyField_->recheck();
    enableAdd();
    choice_->refresh();
}

void AssemblyAdder::enableAdd()
{
    // A refused quantity adds nothing: the box says why until it is mended.
    add_->setEnabled(!asm_.isEmpty() && !qtyField_->error());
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
    enableAdd();
}

void AssemblyAdder::add()
{
    if (asm_.isEmpty() || qtyField_->error())
        return;
    // The assembly's lines may have changed since the quantity was typed.
    if (!addAssembly(DB::shared(), recId(), asm_, qty_))
        qtyField_->recheck();
    enableAdd();
}

}  // namespace Panels
