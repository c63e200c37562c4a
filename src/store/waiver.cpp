/*
 * Assembles a lien waiver's release wording from a WaiverInput. The record overload reads kind,
 * amount, customer and through-date from a stored waiver and name and address from its project,
 * cuts them to a length when asked, and passes the filled input to the wording builder.
 */
#include "store/waiver.h"
#include "store/db.h"
#include "store/money.h"

QString waiverWording(const WaiverInput& w)
{
    // Only the prefix and suffix of the kind matter: a kind not starting with "conditional" is
    // worded as unconditional, and one not ending in "final" as a release through a date.
    const bool conditional = w.kind.startsWith(QLatin1String("conditional"));
    const bool final = w.kind.endsWith(QLatin1String("final"));
    QString s = QStringLiteral("Upon ");
    s += conditional ? QStringLiteral("receipt by the undersigned of a payment")
                     : QStringLiteral("the undersigned having received payment");
    s += QStringLiteral(" in the sum of ") + Money::fmt(w.amount, true) + QStringLiteral(" from ") + w.customer +
         QStringLiteral(", ");
    s += QStringLiteral("the undersigned waives and releases any mechanic's lien, stop payment notice, and payment "
                        "bond rights it has on the job of ") +
         w.projectName;
    if (!w.projectAddress.isEmpty())
        s += QStringLiteral(", located at ") + w.projectAddress;
    if (final)
        s += QStringLiteral(", for all labor, services, equipment and material furnished to the job.");
    else
        s += QStringLiteral(", to the extent of labor, services, equipment and material furnished through ") +
             DateFmt::show(w.through) + QStringLiteral(" only.");
    if (conditional) {
        s += QStringLiteral(" This document becomes effective only when the payment has been properly endorsed and "
                            "paid by the bank on which it is drawn.");
    } else {
        s += QStringLiteral(" The undersigned has been paid in full");
        s += final ? QStringLiteral(" for all work.") : QStringLiteral(" for the work covered through the date above.");
        s += QStringLiteral(" NOTICE: This document waives rights unconditionally and states that you have been "
                            "paid. It is enforceable against you if you sign it, even if you have not been paid.");
    }
    if (!final)
        s += QStringLiteral(" This release does not cover retainage, pending change orders, extras, or disputed "
                            "claims.");
    return s;
}

QString waiverWording(const DB& db, const Rec& waiver, qsizetype longest)
{
    auto cut = [longest](const QString& t) {
        if (longest <= 0 || t.size() <= longest)
            return t;
        // Keeps one more character when the cut would split a surrogate pair: with longest 10 and
        // a high surrogate at index 9, eleven characters are kept, then the ellipsis.
        return t.left(t[longest - 1].isHighSurrogate() ? longest + 1 : longest) + QChar(0x2026);
    };
    WaiverInput in;
    in.kind = waiver.s("kind");
    in.amount = waiver.i("amount");
    in.customer = cut(waiver.s("customer"));
    in.through = cut(waiver.s("through"));
    // An empty project reference skips the lookup; with no project found, name and address stay
    // empty, so the wording ends "on the job of" with nothing after it and no address clause.
    if (const Rec* p = waiver.project.isEmpty() ? nullptr : db.find(waiver.project)) {
        in.projectName = cut(p->s("name"));
        in.projectAddress = cut(p->s("address"));
    }
    return waiverWording(in);
}

