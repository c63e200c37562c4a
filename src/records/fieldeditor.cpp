#include "fieldeditor.h"
#include "costatus.h"
#include "kit/tnwidgets.h"
#include "store/fmt.h"
#include "kit/tncontrols.h"
#include "store/db.h"
#include <QHBoxLayout>
#include <QSignalBlocker>

namespace {

bool ofCurrentCompany(const Rec& r) {
    return r.kind == QLatin1String("company") || r.company == DB::shared().companyID();
}

QString refInLabel(const Rec& r) {
    const QString number = r.s(QStringLiteral("number"));
    if (!number.isEmpty()) {
        QString label = QLatin1Char('#') + number + QLatin1Char(' ');
        const QString item = r.s(QStringLiteral("item"));
        if (!item.isEmpty()) label += item + QLatin1Char(' ') + r.s(QStringLiteral("description"));
        else label += r.s(QStringLiteral("title"));
        return label;
    }
    const QString label = DB::shared().label(r.id);
    if (!label.isEmpty()) return label;
    // Unit-price items carry neither a name, a title nor a number: their item and description.
    return (r.s(QStringLiteral("item")) + QLatin1Char(' ') + r.s(QStringLiteral("description"))).trimmed();
}

}  // namespace

// The yes/no switch of a field: "Yes" / "No" beside it, "1" / "0" stored.
class BoolSwitch : public TnSwitch {
public:
    BoolSwitch(TextBinding b, QWidget* parent) : TnSwitch(QString(), false, parent), b_(std::move(b)) {
        connect(this, &QAbstractButton::clicked, this, [this](bool on) {
            b_.write(on ? QStringLiteral("1") : QStringLiteral("0"));
            refresh();
        });
        refresh();
    }
    void refresh() {
        const bool on = b_.read() == QLatin1String("1");
        setTitle(on ? QStringLiteral("Yes") : QStringLiteral("No"));
        if (isOn() != on) {
            QSignalBlocker block(this);
            setOn(on);
        }
    }

private:
    TextBinding b_;
};

QString FieldEditor::choiceLabel(const FD& fd, const QString& value) {
    if (fd.key == QLatin1String("kind")) {
        bool known = false;
        const QString l = Fmt::waiverKindLabel(value, &known);
        if (known) return l;
    }
    return capitalizedIfLower(value);
}

QList<ChoiceOption> FieldEditor::options(const FD& fd, const QString& project) {
    QList<ChoiceOption> out;
    DB& db = DB::shared();
    switch (fd.type.kind) {
    case FT::choice:
        for (const QString& v : fd.type.options) out.append({v, choiceLabel(fd, v)});
        break;
    case FT::ref:
        out.append({QString(), QStringLiteral("—")});
        for (const Rec& r : db.list(fd.type.refKind)) out.append({r.id, db.label(r.id)});
        break;
    case FT::refIn: {
        out.append({QString(), QStringLiteral("—")});
        const auto scope = project.isEmpty() ? std::optional<QString>() : std::optional<QString>(project);
        for (const Rec& r : db.list(fd.type.refKind, scope)) out.append({r.id, refInLabel(r)});
        break;
    }
    default:
        break;
    }
    return out;
}

FieldEditor::FieldEditor(const FD& fd, TextBinding value, const QString& project, bool compact, QWidget* parent)
    : QWidget(parent), fd_(fd), b_(std::move(value)), project_(project) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    switch (fd.type.kind) {
    case FT::choice: {
        TextBinding b = b_;
        // Taking a change order out of Approved, or making it a sub order, while applications bill
        // on its line asks first; a refusal writes nothing, and the choice shows the value the order
        // kept.
        const Rec* r = b.isRecordField() ? DB::shared().find(b.recId) : nullptr;
        if (r && r->kind == QLatin1String("co") && (fd.key == QLatin1String("status") || fd.key == QLatin1String("kind")))
            b.set = [this, id = b.recId, key = fd.key, set = b_.set](const QString& t) {
                // The question runs a loop of its own, in which this editor and its choice (which
                // holds this function) can go: nothing of them is used once it is answered.
                const auto write = set;
                if (COStatus::mayWrite(this, id, key, t)) write(t);
            };
        input_ = new ThemedChoice(b, options(fd, project), this);
        break;
    }
    case FT::ref:
    case FT::refIn: {
        const FD f = fd;
        const QString proj = project;
        auto* c = new ThemedChoice(b_, ThemedChoice::Options([f, proj] { return options(f, proj); }), this);
        // The closed label without listing every record: the matching record's label, or none.
        c->setLabeler([f, proj](const QString& v) -> std::optional<QString> {
            if (v.isEmpty()) return QStringLiteral("—");
            const Rec* r = DB::shared().find(v);
            if (!r || r->kind != f.type.refKind || !ofCurrentCompany(*r)) return std::nullopt;
            if (f.type.kind == FT::ref) return DB::shared().label(v);
            if (!proj.isEmpty() && r->project != proj) return std::nullopt;
            return refInLabel(*r);
        });
        // Labels follow renamed and deleted records.
        RecWatch::shared().watchKinds(c, {f.type.refKind}, [c] { c->refresh(); });
        input_ = c;
        break;
    }
    case FT::money:
    case FT::number:
    case FT::percent: {
        const bool money = fd.type.kind == FT::money;
        auto* nf = new NumberField(b_, money, money ? QStringLiteral("0.00") : QStringLiteral("0"), this);
        nf->setPercent(fd.type.kind == FT::percent);
        // A quantity or price whose record would then make an amount more than a line holds is
        // refused where it is typed, in a line's row and in a record's editor alike.
        if (b_.isRecordField())
            nf->setCheck([id = b_.recId, key = b_.key](const QString& value) -> std::optional<QString> {
                const Rec* r = DB::shared().find(id);
                if (!r) return std::nullopt;
                Rec changed = *r;
                changed.f.insert(key, value);
                return DB::shared().amountRefusal(changed);
            });
        input_ = nf;
        break;
    }
    case FT::date:
        input_ = new ThemedDate(b_, this);
        break;
    case FT::boolean: {
        switch_ = new BoolSwitch(b_, this);
        if (b_.isRecordField()) RecWatch::shared().watch(switch_, b_.recId, [s = switch_] { s->refresh(); });
        input_ = switch_;
        break;
    }
    case FT::longText:
        input_ = new ThemedLongText(b_, 70, this);
        break;
    case FT::text:
    case FT::time:
        input_ = new ThemedTextField(b_, compact ? fd.label : QString(), false, this);
        break;
    }
    lay->addWidget(input_);
    if (fd.type.kind == FT::boolean) lay->addStretch(1);
    setFocusProxy(input_);
    // Tab takes it as one control with its box (as it does a spin box with its text): the Tab order
    // can then be set for the two at once, and no part of it is left behind where it was made.
    setFocusPolicy(input_->focusPolicy());
    tnNameInput(input_, fd.label);
}

void FieldEditor::refresh() {
    if (auto* w = qobject_cast<ThemedTextField*>(input_)) w->refresh();
    else if (auto* w = qobject_cast<ThemedLongText*>(input_)) w->refresh();
    else if (auto* w = qobject_cast<NumberField*>(input_)) w->refresh();
    else if (auto* w = qobject_cast<ThemedChoice*>(input_)) w->refresh();
    else if (auto* w = qobject_cast<ThemedDate*>(input_)) w->refresh();
    else if (switch_) switch_->refresh();
}
