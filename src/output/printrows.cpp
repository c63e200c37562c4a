#include "output/printrows.h"
#include "output/doctemplates.h"
#include <QList>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <functional>
#include <optional>

namespace PrintRows {

namespace {

// Below this many rows the reader's own pass costs next to nothing.
constexpr qsizetype fewRows = 16;
// The text of the cells the reader reads for their look; it needs no folding of its own.
const QString sampleText = QStringLiteral("qr-sample-cell");

struct Cell {
    QStringView tag;  // "<td" ... ">" as written
    QString text;     // unescaped
    int look = 0;     // which of its column's tags
};

// The text of an escaped run (PDFOut::esc undone); false when it holds mark-up or any other entity.
bool unescape(QStringView raw, QString& out) {
    qsizetype i = 0;
    const qsizetype n = raw.size();
    while (i < n && raw[i] != u'&' && raw[i] != u'<' && raw[i] != u'>') ++i;
    out = raw.left(i).toString();
    if (i == n) return true;
    for (; i < n; ++i) {
        const QChar c = raw[i];
        if (c == u'<' || c == u'>') return false;
        if (c != u'&') {
            out += c;
            continue;
        }
        const QStringView rest = raw.mid(i);
        if (rest.startsWith(u"&amp;")) {
            out += u'&';
            i += 4;
        } else if (rest.startsWith(u"&lt;")) {
            out += u'<';
            i += 3;
        } else if (rest.startsWith(u"&gt;")) {
            out += u'>';
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// True when the reader takes the text over as it is, in one paragraph of the cell's own look: not
// empty, no blank it would fold (a space at either end or after another, any other blank or line
// break), no control character, and none of the characters the text keeps for its own marks
// (frames, objects, non-characters).
bool keptAsIs(const QString& text) {
    const qsizetype n = text.size();
    // An empty cell's paragraph takes the look of what the reader reads next.
    if (n == 0) return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ') {
            if (i == 0 || i == n - 1 || text[i - 1] == u' ') return false;
            continue;
        }
        if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return false;
        if (c < 0x7f) continue;
        if (QChar(c).isSpace() || (c >= 0xfdd0 && c <= 0xfdef) || c == 0xfffc || c >= 0xfffe) return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == n || !QChar::isLowSurrogate(text[i + 1].unicode())) return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// "<td", then " align=" left, right or center, then " style='...'", each at most once and in
// that order, then ">": the cell tags PDFOut::table writes. Anything else (a span, a width, a
// quoted '>') may change the table as a whole, which only the reader knows how.
bool cellTag(QStringView tag) {
    QStringView rest = tag.mid(3);
    if (rest.startsWith(u" align=")) {
        rest = rest.mid(7);
        bool known = false;
        for (const char16_t* a : {u"left", u"right", u"center"})
            if (rest.startsWith(QStringView(a))) {
                rest = rest.mid(QStringView(a).size());
                known = true;
                break;
            }
        if (!known) return false;
    }
    if (rest.startsWith(u" style='")) {
        const qsizetype close = rest.indexOf(u'\'', 8);
        if (close < 0 || rest.mid(8, close - 8).contains(u'<') || rest.mid(8, close - 8).contains(u'>')) return false;
        rest = rest.mid(close + 1);
    }
    return rest == u">";
}

// The cells of a row as PDFOut::table writes it; false for a row written any other way.
bool parseRow(QStringView row, QList<Cell>& cells) {
    cells.clear();
    if (!row.startsWith(u"<tr>") || !row.endsWith(u"</tr>")) return false;
    const qsizetype end = row.size() - 5;
    qsizetype at = 4;
    while (at < end) {
        if (!row.mid(at).startsWith(u"<td") || (row[at + 3] != u' ' && row[at + 3] != u'>')) return false;
        const qsizetype close = row.indexOf(u'>', at);
        if (close < 0 || close >= end) return false;
        const QStringView tag = row.mid(at, close + 1 - at);
        if (!cellTag(tag)) return false;
        const qsizetype textEnd = row.indexOf(u"</td>", close + 1);
        if (textEnd < 0 || textEnd > end) return false;
        Cell cell;
        cell.tag = tag;
        if (!unescape(row.mid(close + 1, textEnd - close - 1), cell.text)) return false;
        cells.append(std::move(cell));
        at = textEnd + 5;
    }
    return at == end && !cells.isEmpty();
}

// How the reader made one cell: its paragraph, the paragraph's own character format (the cell's
// format: the cell's mark begins the paragraph) and the runs of its text.
struct Look {
    QTextBlockFormat block;
    QTextCharFormat blockChar;
    QList<QPair<QString, QTextCharFormat>> runs;
    // The paragraph's own format needs setting in a new cell (see onlyHowTextLooks).
    bool ownFormat = true;
};

// True when the formats differ only in how text would look (its face, size and colour), apart from
// the objects they belong to. A paragraph's own character format shows only while it is empty: a
// cell holding text draws and lays out the same with either.
bool onlyHowTextLooks(const QTextFormat& a, const QTextFormat& b) {
    const QMap<int, QVariant> pa = a.properties(), pb = b.properties();
    const auto looks = [](int key) {
        return key == QTextFormat::ObjectIndex || key == QTextFormat::ForegroundBrush ||
               (key >= QTextFormat::FirstFontProperty && key <= QTextFormat::LastFontProperty);
    };
    for (auto it = pa.cbegin(); it != pa.cend(); ++it)
        if (!looks(it.key()) && pb.value(it.key()) != it.value()) return false;
    for (auto it = pb.cbegin(); it != pb.cend(); ++it)
        if (!looks(it.key()) && !pa.contains(it.key())) return false;
    return true;
}

// The look of a cell made by the reader; none when it holds more than one paragraph or a frame.
std::optional<Look> lookOf(const QTextDocument& doc, const QTextTableCell& cell) {
    const QTextBlock block = doc.findBlock(cell.firstPosition());
    if (!block.isValid() || block != doc.findBlock(cell.lastPosition()) || block.position() != cell.firstPosition())
        return std::nullopt;
    Look look{block.blockFormat(), block.charFormat(), {}};
    if (look.blockChar != cell.format()) return std::nullopt;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const QString text = f.text();
        for (QChar c : text)
            if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c.unicode() == 0xfdd0 || c.unicode() == 0xfdd1)
                return std::nullopt;
        look.runs.append({text, f.charFormat()});
    }
    return look;
}

// The table whose last rows are `sampled` rows of sample cells and then `read` rows, all with
// `columns` cells; the index of its first sampled row in `firstSampled`.
QTextTable* rowsTable(const QTextDocument& doc, QTextFrame* frame, int columns, int sampled, int read, int& firstSampled) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child); table && table->columns() == columns &&
                                                              table->rows() >= sampled + read) {
            const int first = table->rows() - sampled - read;
            bool all = true;
            for (int r = first; all && r < first + sampled; ++r)
                for (int c = 0; all && c < columns; ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    all = cell.row() == r && cell.column() == c && cell.rowSpan() == 1 && cell.columnSpan() == 1 &&
                          doc.findBlock(cell.firstPosition()).text() == sampleText;
                }
            if (all) {
                firstSampled = first;
                return table;
            }
        }
        if (QTextTable* inner = rowsTable(doc, child, columns, sampled, read, firstSampled)) return inner;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<QTextDocument> richText(const QString& before, const QStringList& rows, const QString& after) {
    const auto whole = [&] { return DocTemplates::richText(before + rows.join(QString()) + after); };
    const qsizetype n = rows.size();
    if (n < fewRows) return whole();

    // Every row's cells; each column's distinct tags (a figure cell is written apart from a word).
    QList<QList<Cell>> cells(n);
    QList<QList<QStringView>> tags;
    QList<qsizetype> readRows;  // rows holding a text the reader would change: it reads them itself
    for (qsizetype i = 0; i < n; ++i) {
        QList<Cell>& row = cells[i];
        if (!parseRow(rows[i], row)) return whole();
        if (tags.isEmpty()) tags.resize(row.size());
        if (row.size() != tags.size()) return whole();
        bool asIs = true;
        for (qsizetype c = 0; c < row.size(); ++c) {
            QList<QStringView>& mine = tags[c];
            const auto it = std::find(mine.cbegin(), mine.cend(), row[c].tag);
            row[c].look = int(it - mine.cbegin());
            if (it == mine.cend()) mine.append(row[c].tag);
            asIs = asIs && keptAsIs(row[c].text);
        }
        // The last row is read too: what the reader makes of the end of the table depends on it.
        if (!asIs || i == n - 1) readRows.append(i);
    }
    if (readRows.size() > n / 4) return whole();

    // The reader reads one sample row per tag of a column, then the rows it must read itself.
    const int columns = int(tags.size());
    int sampled = 0;
    for (const auto& mine : tags) sampled = std::max(sampled, int(mine.size()));
    QString page = before;
    for (int s = 0; s < sampled; ++s) {
        page += QStringLiteral("<tr>");
        for (const auto& mine : tags) {
            page += mine[std::min<qsizetype>(s, mine.size() - 1)];
            page += sampleText;
            page += QStringLiteral("</td>");
        }
        page += QStringLiteral("</tr>");
    }
    for (qsizetype i : readRows) page += rows[i];
    page += after;
    std::unique_ptr<QTextDocument> doc = DocTemplates::richText(page);

    int firstSampled = 0;
    QTextTable* table = rowsTable(*doc, doc->rootFrame(), columns, sampled, int(readRows.size()), firstSampled);
    if (!table) return whole();
    QList<QList<Look>> looks(columns);  // per column, per tag
    for (int c = 0; c < columns; ++c)
        for (qsizetype t = 0; t < tags[c].size(); ++t) {
            const auto look = lookOf(*doc, table->cellAt(firstSampled + int(t), c));
            if (!look || look->runs.size() != 1) return whole();
            looks[c].append(*look);
        }
    QList<QList<Look>> read;  // the cells of the rows the reader read
    for (qsizetype j = 0; j < readRows.size(); ++j) {
        read.append(QList<Look>());
        for (int c = 0; c < columns; ++c) {
            const auto look = lookOf(*doc, table->cellAt(firstSampled + sampled + int(j), c));
            if (!look) return whole();
            read.last().append(*look);
        }
    }

    // The header rows above the sample rows, cell by cell.
    QList<QList<Look>> head(firstSampled);
    for (int r = 0; r < firstSampled; ++r)
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            const auto look = cell.row() == r && cell.column() == c && cell.rowSpan() == 1 && cell.columnSpan() == 1
                                  ? lookOf(*doc, cell)
                                  : std::nullopt;
            if (!look) return whole();
            head[r].append(*look);
        }

    // Which look each cell of the new table takes: the header rows', then the list's.
    const int rowCount = firstSampled + int(n);
    QList<int> readIndex(n, -1);
    for (qsizetype j = 0; j < readRows.size(); ++j) readIndex[readRows[j]] = int(j);
    const auto lookAt = [&](int r, int c) -> const Look& {
        if (r < firstSampled) return head[r][c];
        const qsizetype i = r - firstSampled;
        return readIndex[i] >= 0 ? read[readIndex[i]][c] : looks[c][cells[i][c].look];
    };

    // A new table of every row takes the place of the reader's: made in one step, it costs a
    // fraction of rows added one by one to a table.
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc.get());
    cursor.setPosition(table->firstPosition() - 1);
    QTextTable* made = cursor.insertTable(rowCount, columns, table->format());
    // The changes below are one edit: the document reports them once.
    cursor.beginEditBlock();

    // The sampled cells always hold text: their paragraphs keep the new cells' own format unless it
    // differs in more than how text looks.
    const QTextCharFormat fresh = made->cellAt(0, 0).format();
    for (auto& column : looks)
        for (Look& look : column) look.ownFormat = !onlyHowTextLooks(look.blockChar, fresh);

    // Cell by cell in the order of the text, its paragraph's formats and its text: an empty cell is
    // one character (its mark), so each cell begins right after the text put into the one before.
    int pos = made->cellAt(0, 0).firstPosition();
    for (int r = 0; r < rowCount; ++r) {
        const bool asRead = r < firstSampled || readIndex[r - firstSampled] >= 0;
        for (int c = 0; c < columns; ++c) {
            const Look& look = lookAt(r, c);
            cursor.setPosition(pos);
            cursor.setBlockFormat(look.block);
            if (look.ownFormat) cursor.setBlockCharFormat(look.blockChar);
            if (asRead) {
                for (const auto& [text, format] : look.runs) {
                    cursor.insertText(text, format);
                    pos += int(text.size());
                }
            } else if (const QString& text = cells[r - firstSampled][c].text; !text.isEmpty()) {
                cursor.insertText(text, look.runs.first().second);
                pos += int(text.size());
            }
            ++pos;
        }
    }
    const bool filled = made->cellAt(rowCount - 1, columns - 1).lastPosition() == pos - 1;
    // The mark that ends the reader's table (its format is the next paragraph's own) ends the new one.
    const QTextCharFormat end = doc->findBlock(table->lastPosition() + 1).charFormat();
    table->removeRows(0, table->rows());
    cursor.setPosition(made->lastPosition() + 1);
    cursor.setBlockCharFormat(end);
    cursor.endEditBlock();
    if (!filled) return whole();
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    return doc;
}

}  // namespace PrintRows
