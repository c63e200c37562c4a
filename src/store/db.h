#pragma once
// The record store: every record of every company in memory, mirrored at once into SQLite.
#include "rec.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

struct sqlite3;

class DB : public QObject {
    Q_OBJECT
public:
    // The one store of the process, opened on first use on appFolder() + "quarrow.sqlite".
    static DB& shared();
    // The data folder (made with every missing folder above it each time it is asked for).
    static QString appFolder();

    explicit DB(const QString& path, QObject* parent = nullptr);
    ~DB() override;

    // Reading (from memory).
    const QHash<QString, Rec>& recs() const { return recs_; }
    std::optional<Rec> get(const QString& id) const;
    const Rec* find(const QString& id) const;  // no copy; valid until the next change
    QList<Rec> list(const QString& kind,
                    const std::optional<QString>& project = std::nullopt,
                    const std::optional<QString>& parent = std::nullopt,
                    const std::optional<QString>& company = std::nullopt) const;
    std::optional<Rec> company() const;
    std::optional<Rec> user() const;
    QString role() const;
    QString label(const QString& id) const;
    QList<Rec> costCodes() const;
    // filesRoot + company id + name; makes the company folder. "" when the name or company id is not
    // one plain path component.
    QString fileURL(const QString& name, const std::optional<QString>& company = std::nullopt) const;
    QString filesRoot() const { return filesRoot_; }
    QString path() const { return path_; }

    const QString& companyID() const { return companyID_; }
    const QString& userID() const { return userID_; }
    void setCompanyID(const QString& id);
    void setUserID(const QString& id);

    // Writing.
    void save(Rec r);
    void saveAll(QList<Rec> rs);
    Rec add(const QString& kind, const QString& project, const QString& parent,
            const QMap<QString, QString>& fields, const std::optional<QString>& company = std::nullopt);
    void remove(const QString& id);  // delete with cascade and stored files
    std::optional<QString> importFile(const QString& outsidePath);

    // True when a file name or id is one plain path component (no "/", "\\", ".", "..", empty).
    static bool plainComponent(const QString& name);

    // --- Business operations (kept in their own source files) ---

signals:
    void recsChanged();
    void companyIDChanged();
    void userIDChanged();
    // A database failure the user must hear of; the in-memory change stays for this run.
    void failed(const QString& message);

private:
    QString path_;
    QString filesRoot_;
    sqlite3* conn_ = nullptr;
    QHash<QString, Rec> recs_;
    QString companyID_;
    QString userID_;
};
