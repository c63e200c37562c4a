// Document templates and body files: placeholder filling, the title rule, the body's round trip
// through its file, and what happens when the file cannot be read or written.
#include "output_fixture.h"
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "output/docbody.h"
#include "output/doctemplates.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <gtest/gtest.h>

namespace {

using OutFixture::alerts;

// Adds a "document" record whose only field is its title, under the given project (none by
// default).
Rec document(const QString& title, const QString& project = {}) {
    return DB::shared().add(QStringLiteral("document"), project, QString(), {{QStringLiteral("title"), title}});
}

// Reads the body file at the document's path and returns its plain text. In the writer test, this
// read makes a pending write land first.
QString bodyText(const Rec& doc) {
    DocStore::Body b = DocStore::read(DocStore::bodyURL(doc));
    return b.text->toPlainText();
}

}  // namespace

// Each case fills one template string. Values come out HTML-escaped; a missing project or owner
// shows the blank line, and a missing address shows nothing.
TEST(DocTemplates, FillTable) {
    OutFixture::freshCompany({{"name", "Smith & <b>Sons</b>"}});
    DB& db = DB::shared();
    const Rec client = db.add("contact", {}, {}, {{"name", "Ann & Co"}});
    const Rec p = OutFixture::project("Ridge <i>Hall</i>", {{"address", "1 Main St"}, {"client", client.id}});
    // A project with an empty name and no client: {{project}} fills empty, but {{owner}} still
    // gets the blank.
    const Rec bare = OutFixture::project(QString());
    struct Case {
        const char* what;
        QString html;
        std::optional<Rec> project;
        bool withUser;
        QString want;
    };
    const QString blank = "__________";
    // The last case expects its text back unchanged, so unknown tokens and an unclosed "{{" are
    // left as they are.
    const QList<Case> cases = {
        {"no project", "{{project}}|{{address}}|{{owner}}", std::nullopt, false, blank + "||" + blank},
        {"project", "{{project}}|{{address}}|{{owner}}", p, false, "Ridge &lt;i&gt;Hall&lt;/i&gt;|1 Main St|Ann &amp; Co"},
        {"project without name or client", "{{project}}|{{owner}}", bare, false, "|" + blank},
        {"no user", "{{user}}, {{company}}", std::nullopt, false, ", Smith &amp; &lt;b&gt;Sons&lt;/b&gt;"},
        {"user", "{{user}}", std::nullopt, true, "Pat {{company}}"},
        {"unknown token", "{{nope}} {{ {{date", std::nullopt, false, "{{nope}} {{ {{date"},
    };
    // The user is set or cleared on every pass, so one case's user cannot leak into the next.
    for (const Case& c : cases) {
        if (c.withUser) {
            // This name holds a token, and the expected "Pat {{company}}" shows that filled values
            // are not filled a second time.
            const Rec u = db.add("user", {}, {}, {{"name", "Pat {{company}}"}});
            db.setUserID(u.id);
        } else {
            db.setUserID(QString());
        }
        EXPECT_EQ(DocTemplates::fill(c.html, c.project), c.want) << c.what;
    }
    // The template list holds eight entries; adding or removing one changes this count.
    EXPECT_EQ(DocTemplates::all().size(), 8);
}

// "ntp" renames only a title that is "New document" or empty. "New", "new x" and other titles stay
// as typed, and the template key is stored either way.
TEST(DocStore, TitleRuleAndUnknownTemplate) {
    OutFixture::freshCompany();
    const QList<QPair<QString, QString>> titles = {
        {"New document", "Notice to proceed"}, {"", "Notice to proceed"},     {"Newsletter", "Newsletter"},
        {"New", "New"},                        {"new x", "new x"},            {"Site memo", "Site memo"},
    };
    for (const auto& [title, want] : titles) {
        const Rec doc = document(title);
        EXPECT_EQ(DocStore::applyTemplate(doc, "ntp"), DocStore::Applied::written);
        const Rec after = *DB::shared().get(doc.id);
        EXPECT_EQ(after.s("title"), want) << title.toStdString();
        EXPECT_EQ(after.s("template"), "ntp");
    }
    const Rec doc = document("New document");
    const double stamp = DB::shared().get(doc.id)->updated;
    // The capitalised "Letter" counts as unknown, while "letter" below is known. Nothing is
    // written, no body file appears, and the title and update stamp stay as they were.
    EXPECT_EQ(DocStore::applyTemplate(doc, "Letter"), DocStore::Applied::unknownTemplate);
    EXPECT_FALSE(QFileInfo::exists(DocStore::bodyURL(doc)));
    EXPECT_EQ(DB::shared().get(doc.id)->updated, stamp);
    EXPECT_EQ(DB::shared().get(doc.id)->s("title"), "New document");
}

// Everything the toolbar can set survives the trip through the body file.
TEST(DocStore, BodyRoundTripKeepsFormatsAndPictures) {
    OutFixture::freshCompany();
    const Rec doc = document("Formats");
    QTextDocument text;
    QTextCursor c(&text);
    // Each run inserts its text with a fresh character format that only the given setter changes,
    // so no format carries over from the run before.
    const auto run = [&](const QString& s, auto&& set) {
        QTextCharFormat f;
        set(f);
        c.insertText(s, f);
    };
    run("Bold", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
    run("Italic", [](QTextCharFormat& f) { f.setFontItalic(true); });
    run("Under", [](QTextCharFormat& f) { f.setFontUnderline(true); });
    run("Red", [](QTextCharFormat& f) { f.setForeground(QColor(0xE0, 0x20, 0x20)); });
    // The centred block holds "Heading"; the plain block inserted after it brings the alignment
    // back for the bullet line.
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    run("Heading", [](QTextCharFormat& f) { f.setFontPointSize(22); });
    c.insertBlock(QTextBlockFormat());
    run(QString::fromUtf8("\u2022\tItem"), [](QTextCharFormat& f) { f.setFontPointSize(16); });
    const QByteArray png = OutFixture::png(40, 20, Qt::blue);
    QTextImageFormat pic;
    // The picture is embedded as a base64 data URL, so the body file has to carry the image
    // itself.
    pic.setName("data:image/png;base64," + QString::fromLatin1(png.toBase64()));
    c.insertImage(pic);
    ASSERT_TRUE(DocStore::writeURL(DocStore::bodyURL(doc), text));

    DocStore::Body back = DocStore::read(DocStore::bodyURL(doc));
    ASSERT_EQ(back.state, DocStore::Body::Read);
    QTextDocument& t = *back.text;
    // find selects the word, and the selected text's char format is that of its last letter. A
    // word that is not found fails the check.
    const auto formatOf = [&](const QString& word) {
        QTextCursor at = t.find(word);
        EXPECT_FALSE(at.isNull()) << word.toStdString();
        return at.charFormat();
    };
    EXPECT_EQ(formatOf("Bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf("Italic").fontItalic());
    EXPECT_TRUE(formatOf("Under").fontUnderline());
    EXPECT_EQ(formatOf("Red").foreground().color(), QColor(0xE0, 0x20, 0x20));
    EXPECT_EQ(formatOf("Heading").fontPointSize(), 22);
    // Only the horizontal bits are compared, since the alignment read back may carry other flags.
    EXPECT_EQ(t.find("Heading").block().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(formatOf("Item").fontPointSize(), 16);
    EXPECT_TRUE(t.toPlainText().contains(QString::fromUtf8("\u2022\tItem")));
    // The picture comes back from the file itself.
    bool found = false;
    for (QTextBlock b = t.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                const QImage shown = t.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
                // 40 x 20 is the size of the PNG that was embedded.
                EXPECT_EQ(shown.size(), QSize(40, 20));
                found = true;
            }
    EXPECT_TRUE(found);
}

// A body that is there but cannot be read is reported as such, and a failed write keeps whatever
// was at the path (nothing is removed first).
TEST(DocStore, UnreadableBodyAndFailedWriteKeepWhatIsThere) {
    OutFixture::freshCompany();
    // Alerts are collected by title into the fixture's list, which is cleared so that only this
    // test's alerts count.
    TnAlert::setPresenter(OutFixture::keepAlertTitle);
    alerts.clear();
    const Rec doc = document("New document");
    const QString path = DocStore::bodyURL(doc);
    // A folder at the body's path, with a file inside it, is a body that is there but cannot be
    // read as a file.
    QDir().mkpath(path);
    QFile keep(path + "/keep");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    EXPECT_EQ(DocStore::read(path).state, DocStore::Body::Unreadable);
    QString why;
    // Writing the template over the folder fails and reports why through the pointer, without
    // removing the folder first.
    EXPECT_EQ(DocStore::applyTemplate(doc, "letter", &why), DocStore::Applied::notWritten);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path + "/keep"));
    // The record's changes are still saved.
    EXPECT_EQ(DB::shared().get(doc.id)->s("template"), "letter");
    EXPECT_EQ(DB::shared().get(doc.id)->s("title"), "Business letter");
    // A document whose body was never written reads as Missing, which is distinct from Unreadable.
    EXPECT_EQ(DocStore::read(DocStore::bodyURL(document("Other"))).state, DocStore::Body::Missing);
}

// Edits are gathered into one write, which always lands before the file is read; a failing file
// warns once for the streak and is written again at the next change.
TEST(DocBodyWriter, CoalescesFlushesBeforeReadsAndWarnsOncePerStreak) {
    OutFixture::freshCompany();
    TnAlert::setPresenter(OutFixture::keepAlertTitle);
    alerts.clear();
    const Rec doc = document("Typing");
    const QString path = DocStore::bodyURL(doc);
    QTextDocument text;
    // The writer has no parent; it is deleted by hand at the end, and that deletion writes its
    // last edit.
    auto* w = new DocBodyWriter(path, &text);
    QObject::connect(&text, &QTextDocument::contentsChanged, w, &DocBodyWriter::changed);
    QTextCursor c(&text);
    // Twenty edits, each raising contentsChanged, produce no write yet; the writer only marks
    // itself pending.
    for (int i = 0; i < 20; ++i) c.insertText("x");
    EXPECT_EQ(w->writes(), 0);
    EXPECT_TRUE(w->pending());
    EXPECT_EQ(bodyText(doc), QString(20, 'x'));  // the read wrote first
    EXPECT_EQ(w->writes(), 1);
    EXPECT_FALSE(w->pending());

    // A folder where the file goes: the write fails, the text stays pending, one warning.
    QFile::remove(path);
    // With the file removed and a folder made in its place, every later write fails.
    QDir().mkpath(path);
    c.insertText("y");
    EXPECT_FALSE(w->flush());
    c.insertText("z");
    EXPECT_FALSE(w->flush());
    // Two failed flushes give exactly one alert, so the warning is said once for a run of
    // failures.
    EXPECT_EQ(alerts, QStringList{"Couldn't save the document"});
    EXPECT_TRUE(w->failing());
    QDir(path).removeRecursively();
    c.insertText("!");
    // With the folder gone, the next change writes everything held since the failures, and the
    // failing state clears.
    EXPECT_TRUE(w->flush());
    EXPECT_FALSE(w->failing());
    EXPECT_EQ(bodyText(doc), QString(20, 'x') + "yz!");
    // The writer's last edit goes out when it goes.
    c.insertText("?");
    // Deleting the writer while "?" is still pending writes it out, as the read that follows
    // checks.
    delete w;
    EXPECT_TRUE(bodyText(doc).endsWith("!?"));
}
