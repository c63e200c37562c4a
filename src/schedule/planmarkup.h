#pragma once
// The markups of one plan sheet as they are written into its PDF: each one an annotation in its
// own page's list (a list several pages share is copied for the page first), carrying its own
// appearance drawn as the markup view draws it, so that readers which draw only appearances, and
// flattening, show it too. The file is read from the handle opened at construction (the original
// bytes stay readable while the file is replaced or removed) and written whole, beside the file
// and renamed over it. Used from one thread at a time.
#include "schedule/plandoc.h"
#include <cstdio>
#include <memory>
#include <set>
#include <vector>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

class PlanNoteFont;

class PlanMarkupFile {
public:
    explicit PlanMarkupFile(const QString& path);
    ~PlanMarkupFile();
    PlanMarkupFile(const PlanMarkupFile&) = delete;
    PlanMarkupFile& operator=(const PlanMarkupFile&) = delete;

    void add(int page, const PlanMark& mark);
    // Takes back the newest markup; false when there is none.
    bool undoLast();
    // Writes the file with every markup kept; "" when written, else why not (the markups stay
    // and the next save writes them again).
    QString save();

private:
    struct Entry {
        int page;
        PlanMark mark;
        QPDFObjectHandle annot;  // uninitialized until it is in the file's model
    };
    bool load(QString* error);
    void place(Entry& e);
    QPDFObjectHandle annotation(QPDFObjectHandle page, const PlanMark& m);

    QString path_;
    FILE* source_ = nullptr;
    std::unique_ptr<QPDF> pdf_;
    std::vector<Entry> entries_;
    std::set<int> ownLists_;  // pages whose annotation list is already their own
    std::unique_ptr<PlanNoteFont> font_;
};
