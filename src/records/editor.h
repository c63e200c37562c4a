#pragma once
// The editor panel of one record: header (title, PDF, print, delete), then in a scrolling column
// the project picker, one caption and field editor per field, the module panel above the lines,
// the line items and the module panel below them. Every change is stored at once by the bindings.
#include "store/modules.h"
#include "store/rec.h"
#include "kit/tnwidgets.h"
#include <QHash>
#include <QString>
#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class TnChromeButton;
class ThemedChoice;
class FieldEditor;
class LinesEditor;
class Printable;
class PrintButton;
struct PrintSource;

class RecordEditor : public TnPanel {
    Q_OBJECT
public:
    RecordEditor(const ModuleDef& m, const QString& id, QWidget* parent = nullptr);

    const QString& id() const { return id_; }
    // "#12 Roof": "#" + number + " " when there is one, then the display value of the first field.
    static QString titleFor(const ModuleDef& m, const Rec* r);
    QString title() const;
    // The record printout's title: a document's title, else the module title and the number, the
    // date or the title.
    static QString recordTitle(const ModuleDef& m, const Rec& r);
    static QString recordHTML(const ModuleDef& m, const Rec& r);
    // recordTitle() of the record with each value cut to a line's worth (the print button's and
    // the print job's title).
    QString jobTitle(const Rec& r) const;
    // The panel width at 100 %: 780 with line items, 720 for documents, else 440.
    static qreal widthFor(const ModuleDef& m);
    // "Delete this change order?" and its message.
    static QString deleteTitle(const ModuleDef& m);
    static QString deleteMessage(const ModuleDef& m);

    FieldEditor* editor(const QString& key) const { return editors_.value(key); }
    LinesEditor* lines() const { return lines_; }
    ThemedChoice* projectPicker() const { return picker_; }
    TnElidedLabel* titleLabel() const { return title_; }
    // What the print button and File > Print print (none when the record is gone).
    std::optional<PrintSource> printSource() const;

    // The delete button: asks, then deletes. removeRecord() deletes without asking.
    void askDelete();
    void removeRecord();

private:
    void refresh();
    void buildFields();
    void applyLook();
    void savePDF();
    ModuleDef m_;
    QString id_;
    QString project_;
    TnElidedLabel* title_ = nullptr;
    TnChromeButton* pdf_ = nullptr;
    PrintButton* print_ = nullptr;
    TnChromeButton* delete_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    ThemedChoice* picker_ = nullptr;
    QHash<QString, FieldEditor*> editors_;
    QHash<QString, QWidget*> groups_;
    LinesEditor* lines_ = nullptr;
    Printable* printable_ = nullptr;
};


