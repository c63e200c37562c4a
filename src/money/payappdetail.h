#pragma once
// Everything about one pay application, beside the list of the pay-application screen: the
// header (number, status, period, the two retainage percentages), the lock notice, the G703 grid,
// the G702 summary and the actions (PDF, print, fill to 100 %, lien waivers).
//
//   PayAppDetail(payAppId)  built once per selected application (its identity); update() shows
//                           the stored record and the figures of the current refresh.
// The owner computes the figures once per refresh (DB::payAppsData) and hands the same figures
// to the grid, the summary and the actions; nothing here computes them again. Header fields bind
// to the record (recBinding) and refresh themselves; the grid's amounts bind through
// lineBinding(). An application whose status is exactly "approved" or "paid" is locked: the
// percentages, every amount and the fill action are disabled; status and period stay enabled.
#include "kit/tnwidgets.h"
#include "records/binding.h"
#include "store/db.h"
#include <QHash>
#include <QPair>
#include <QString>

class G703Grid;
class G702Panel;
class Notice;
class QLabel;
class TnChromeButton;
class Printable;

class PayAppDetail : public TnPanel {
    Q_OBJECT
public:
    explicit PayAppDetail(const QString& payAppId, QWidget* parent = nullptr);

    const QString& id() const { return id_; }
    // Shows `pa` (the stored application) with its figures; called by the screen on every refresh.
    void update(const Rec& pa, const DB::PayAppData& data);
    const DB::PayAppData& data() const { return data_; }
    bool locked() const { return locked_; }

    // The binding of one amount ("thisPeriod" or "stored") of this application's pay line for a
    // schedule-of-values line. Reading gives the first pay line's field for that line ("" when
    // there is none); writing reads the text as whole cents (an optional sign and digits only;
    // anything else, "" included, is 0) and writes that one field through DB::setPayLine.
    TextBinding lineBinding(const QString& sovId, const QString& key);
    // "+12", "-5", "0012" read as whole numbers; anything else 0.
    static qint64 wholeCents(const QString& text);

    // The actions, on the figures they were given (those of the drawing the button was pressed in).
    void billBalanceOfThisPeriod(const DB::PayAppData& data);
    void waiver(qint64 amount, const QString& kind);

    // The printout of the application: the G702 summary and the G703 sheet (pay_html.cpp).
    static QString payHTML(const Rec& pa, const DB::PayAppData& data);
    // "Pay App " + number + " " + project label, and the print title with " — G702 / G703".
    static QString pdfName(const Rec& pa);
    static QString printTitle(const Rec& pa);
    // The print source of the application with this id, figures computed afresh; none when it is gone.
    static std::optional<QString> freshHTML(const QString& payAppId);

    // Parts, for the screen's tests.
    G703Grid* grid() const { return grid_; }
    G702Panel* summary() const { return g702_; }
    Notice* lockNotice() const { return notice_; }
    QWidget* retWorkField() const { return retWork_; }
    QWidget* retMatField() const { return retMat_; }
    QWidget* statusField() const { return status_; }
    QWidget* periodField() const { return period_; }
    TnChromeButton* fillButton() const { return fill_; }
    TnChromeButton* pdfButton() const { return pdf_; }
    TnChromeButton* conditionalButton() const { return conditional_; }
    TnChromeButton* unconditionalButton() const { return unconditional_; }
    QWidget* printButton() const { return print_; }

private:
    void applyLook();
    const QHash<QString, QPair<QString, QString>>& lines();  // sov id -> (thisPeriod, stored)

    QString id_;
    Rec pa_;
    DB::PayAppData data_;
    bool locked_ = false;
    QHash<QString, QPair<QString, QString>> lines_;
    bool linesStale_ = true;

    QLabel* heading_ = nullptr;
    QWidget* status_ = nullptr;
    QWidget* period_ = nullptr;
    QWidget* retWork_ = nullptr;
    QWidget* retMat_ = nullptr;
    Notice* notice_ = nullptr;
    G703Grid* grid_ = nullptr;
    G702Panel* g702_ = nullptr;
    TnChromeButton* pdf_ = nullptr;
    QWidget* print_ = nullptr;
    TnChromeButton* fill_ = nullptr;
    TnChromeButton* conditional_ = nullptr;
    TnChromeButton* unconditional_ = nullptr;
    QLabel* note_ = nullptr;
    Printable* printable_ = nullptr;
};
