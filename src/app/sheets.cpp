/*
 * Builds the two creation dialogs from shared helpers. openSheet makes the modal dialog, its
 * column layout and its heading; each constructor adds its fields; addButtons adds Cancel and the
 * default create button; frame fixes the column's size. applyLook runs once at construction and
 * again on every appearance change, resetting fonts, colours and the frame. The create action
 * stores through DB, points Nav at the result and accepts the dialog.
 */
#include "app/sheets.h"
#include "kit/tnaccess.h"
#include "kit/tnplain.h"
#include "kit/tnsystem.h"
#include "shell/nav.h"
#include "kit/tncontrols.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "store/db.h"
#include "store/modules.h"
#include "store/money.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

#include "records/inputs.h"

namespace {

// The themed single-line box of the record editors, bound to a text of the sheet.
QLineEdit* textBox(QString* text, const QString& placeholder, QWidget* parent)
{
    return new ThemedTextField(TextBinding::on(text), placeholder, false, parent);
}

QLabel* heading(const QString& text, QWidget* parent)
{
    // The object name "sheetHeading" is what frame() looks up to fix the column's width, so a
    // heading without it leaves the width free.
    auto* l = new QLabel(text, parent);
    l->setObjectName("sheetHeading");
    return l;
}

void colour(QLabel* l, const QColor& c)
{
    QPalette pal = l->palette();
    // QLabel draws its text in the WindowText role, so only that role is changed.
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

// Both sheets: a column 480 wide, 24 around, 12 between items, on the window gradient.
void frame(QDialog* d, QVBoxLayout* col)
{
    // applyLook calls this again on each appearance change, so the tnPx values are worked out
    // anew. With 24 on each side, the heading's fixed 480 − 48 = 432 makes the column 480 wide.
    col->setContentsMargins(tnPx(24), tnPx(24), tnPx(24), tnPx(24));
    col->setSpacing(tnPx(12));
    // SetFixedSize gives the dialog exactly the layout's size hint, so it follows the fixed-width
    // heading and cannot be resized.
    col->setSizeConstraint(QLayout::SetFixedSize);
    // The heading holds the column at its width; the dialog takes the column's size.
    if (auto* h = d->findChild<QLabel*>("sheetHeading"))
        h->setFixedWidth(tnPx(480 - 48));
}

// Both sheets open alike: a modal dialog on the window look, its column, the heading on top.
QVBoxLayout* openSheet(QDialog* d, const QString& objectName, const QString& title, QLabel** headingLabel)
{
    d->setObjectName(objectName);
    d->setWindowTitle(tnPlainTitle(title));
    d->setModal(true);
    kovaRoot(d);
    // Built on the dialog, this becomes its layout; applyLook gets it back through layout().
    auto* col = new QVBoxLayout(d);
    *headingLabel = heading(title, d);
    col->addWidget(*headingLabel);
    return col;
}

// Both sheets end alike: Cancel (rejects) and the create button, at the right. Create is the
// sheet's default: Return in a field presses it, whichever buttons the keyboard passed before.
void addButtons(TnDialog* d, QVBoxLayout* col, const QString& createText, TnChromeButton** cancel,
                TnChromeButton** create)
{
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    *cancel = new TnChromeButton("Cancel", false, false, d);
    *create = new TnChromeButton(createText, true, false, d);
    d->setDefaultButton(*create);
    row->addWidget(*cancel);
    row->addWidget(*create);
    col->addLayout(row);
    // Only Cancel is wired here; each constructor connects its own create button.
    QObject::connect(*cancel, &QAbstractButton::clicked, d, &QDialog::reject);
}
}  // namespace

// ---------------------------------------------------------------------------------------------

NewProjectSheet::NewProjectSheet(QWidget* parent) : TnDialog(parent)
{
    auto* col = openSheet(this, "newProjectSheet", "New Project", &heading_);
    col->addWidget(new TnCaption("Project name", this));
    nameField_ = textBox(&name_, "e.g. Monument Ridge Clubhouse", this);
    tnNameInput(nameField_, QStringLiteral("Project name"));
    col->addWidget(nameField_);
    col->addWidget(new TnCaption("Type", this));
    QList<TnSegment::Item> items;
    // Each item uses the type's text as both its label and its value. typeValue_ starts at its
    // default and is passed as the initial selection.
    for (const QString& t : Modules::projectTypes())
        items << TnSegment::Item{t, t};
    type_ = new TnSegment(items, typeValue_, this);
    type_->setAccessibleName(QStringLiteral("Type"));
    // The chosen value is kept in typeValue_, which createProject stores.
    connect(type_, &TnSegment::selected, this, [this](const QVariant& v) { typeValue_ = v.toString(); });
    col->addWidget(type_);
    col->addWidget(new TnCaption("Original contract", this));
    contractField_ = textBox(&contract_, "$0.00", this);
    tnNameInput(contractField_, QStringLiteral("Original contract"));
    contractField_->setObjectName("contractField");
    // The amount is checked on every change, so the message and the error frame follow the typing.
    connect(contractField_, &QLineEdit::textChanged, this, [this] { checkAmount(); });
    col->addWidget(contractField_);
    message_ = new QLabel(this);
    message_->setObjectName("contractMessage");
    message_->setWordWrap(true);
    // Hidden until the amount fails to read.
    message_->hide();
    col->addWidget(message_);
    addButtons(this, col, "Create Project", &cancel_, &create_);
    connect(create_, &QAbstractButton::clicked, this, &NewProjectSheet::createProject);
    frame(this, col);
    applyLook();
    connect(&TnUI::shared(), &TnUI::appearanceChanged, this, &NewProjectSheet::applyLook);
    nameField_->setFocus();
}

void NewProjectSheet::applyLook()
{
    const TnTheme& t = tnTheme();
    heading_->setFont(tnFont(20, TnWeight::heavy));
    colour(heading_, t.text);
    message_->setFont(tnFont(11, TnWeight::semibold));
    // A fixed red, the same under every theme.
    colour(message_, QColor(0xff, 0x6b, 0x6b));
    frame(this, static_cast<QVBoxLayout*>(layout()));
}

void NewProjectSheet::checkAmount()
{
    const QString text = contractField_->text();
    const Money::Parsed p = Money::parseChecked(text);
    // An empty amount is not an error; createProject stores it as 0.
    const bool bad = !text.isEmpty() && !p.ok;
    message_->setText(bad ? Money::message(p.error) : QString());
    TnAccess::readAsNotice(message_, message_->text());
    message_->setVisible(bad);
    // contractField_ is always made by textBox, which creates a ThemedTextField.
    static_cast<ThemedTextField*>(contractField_)->setErrorFrame(bad);
}

void NewProjectSheet::createProject()
{
    // An amount that does not read is not stored as 0: the sheet stays open and says why.
    const QString amount = contractField_->text();
    const Money::Parsed parsed = Money::parseChecked(amount);
    if (!amount.isEmpty() && !parsed.ok) {
        // Shows the same message and error frame as typing would, then returns focus so the user
        // can correct the amount.
        checkAmount();
        contractField_->setFocus();
        return;
    }
    DB& db = DB::shared();
    Rec r = Rec::make("project");
    r.company = db.companyID();
    const QString name = nameField_->text();
    // An empty name is stored as "New Project".
    r.f["name"] = name.isEmpty() ? QStringLiteral("New Project") : name;
    r.f["type"] = typeValue_;
    r.f["status"] = "Active";
    r.f["retainage"] = "10";
    // The number is the count of listed projects plus one, taken before this one is saved,
    // zero-padded to three digits. With 4 listed it is "005"; with 1000 listed it is "1001", since
    // the padding never cuts digits.
    r.f["number"] = QString::asprintf("%03lld", static_cast<long long>(db.list("project").size()) + 1);
    // The contract is stored as a whole number of cents, "0" when the field is empty.
    r.f["contract"] = QString::number(amount.isEmpty() ? 0 : parsed.cents);
    r.f["start"] = DateFmt::iso(TnSystem::today());
    // The id is read before the save and then used to open the project in Nav.
    const QString id = r.id;
    db.save(r);
    Nav& nav = Nav::shared();
    nav.setProjectID(id);
    nav.setSelected("projects", id);
    // The module is switched last, after the project and selection it shows are set.
    nav.setModule("projects");
    // Accepting closes the sheet only once the record is saved and opened.
    accept();
}

// ---------------------------------------------------------------------------------------------

NewCompanySheet::NewCompanySheet(QWidget* parent) : TnDialog(parent)
{
    auto* col = openSheet(this, "newCompanySheet", "New Company", &heading_);
    // line_ is styled in applyLook with the theme's dim colour.
    line_ = new QLabel("Each company keeps its own projects, contacts, team and cost codes.", this);
    line_->setWordWrap(true);
    col->addWidget(line_);
    col->addWidget(new TnCaption("Company name", this));
    nameField_ = textBox(&name_, "Your company", this);
    tnNameInput(nameField_, QStringLiteral("Company name"));
    col->addWidget(nameField_);
    col->addWidget(new TnCaption("Your name (owner)", this));
    ownerField_ = textBox(&owner_, "Your name", this);
    tnNameInput(ownerField_, QStringLiteral("Your name (owner)"));
    col->addWidget(ownerField_);
    addButtons(this, col, "Create Company", &cancel_, &create_);
    connect(create_, &QAbstractButton::clicked, this, &NewCompanySheet::createCompany);
    frame(this, col);
    applyLook();
    connect(&TnUI::shared(), &TnUI::appearanceChanged, this, &NewCompanySheet::applyLook);
    nameField_->setFocus();
}

void NewCompanySheet::applyLook()
{
    const TnTheme& t = tnTheme();
    heading_->setFont(tnFont(20, TnWeight::heavy));
    colour(heading_, t.text);
    line_->setFont(tnFont(12, TnWeight::regular));
    colour(line_, t.dim);
    frame(this, static_cast<QVBoxLayout*>(layout()));
}

void NewCompanySheet::createCompany()
{
    const QString name = nameField_->text();
    const QString owner = ownerField_->text();
    // Empty fields fall back to "My Company" and "Owner".
    DB::shared().createCompany(name.isEmpty() ? QStringLiteral("My Company") : name,
                               owner.isEmpty() ? QStringLiteral("Owner") : owner, "CO");
    Nav& nav = Nav::shared();
    // The project is cleared before switching to the hub, so no project of the previous company
    // stays selected.
    nav.setProjectID(QString());
    nav.setModule("hub");
    accept();
}
