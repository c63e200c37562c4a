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
        // A '>' inside a quoted value would end the tag early.
        if (tag.count(u'\'') % 2 || tag.count(u'"') % 2 || tag.mid(1).contains(u'<')) return false;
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

// How the reader made one cell: its paragraph, the paragraph's own character format, the runs of
// its text and the cell's format.
struct Look {
    QTextBlockFormat block;
    QTextCharFormat blockChar;
    QTextCharFormat cell;
    QList<QPair<QString, QTextCharFormat>> runs;
};

// The look of a cell made by the reader; none when it holds more than one paragraph or a frame.
std::optional<Look> lookOf(const QTextDocument& doc, const QTextTableCell& cell) {
    const QTextBlock block = doc.findBlock(cell.firstPosition());
    if (!block.isValid() || block != doc.findBlock(cell.lastPosition()) || block.position() != cell.firstPosition())
        return std::nullopt;
    Look look{block.blockFormat(), block.charFormat(), cell.format(), {}};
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
        if (!asIs) readRows.append(i);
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

    // Which look each cell takes.
    QList<int> readIndex(n, -1);
    for (qsizetype j = 0; j < readRows.size(); ++j) readIndex[readRows[j]] = int(j);
    const auto lookAt = [&](qsizetype i, int c) -> const Look& {
        return readIndex[i] >= 0 ? read[readIndex[i]][c] : looks[c][cells[i][c].look];
    };

    // The new rows go in before the sample rows, whose first cell's format they take (the format
    // every cell of these rows has, as a rule); their paragraphs start plain.
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc.get());
    cursor.beginEditBlock();
    table->insertRows(firstSampled, int(n));
    const QTextTableCell fresh = table->cellAt(firstSampled, 0);
    const QTextBlock freshBlock = doc->findBlock(fresh.firstPosition());
    const QTextBlockFormat blankBlock = freshBlock.blockFormat();
    const QTextCharFormat blankBlockChar = freshBlock.charFormat();
    const QTextCharFormat blankCell = fresh.format();

    // Paragraph formats down each column, one selection of cells per run of rows of one look.
    for (int c = 0; c < columns; ++c) {
        for (qsizetype i = 0, j; i < n; i = j) {
            const Look& look = lookAt(i, c);
            for (j = i + 1; j < n && (&lookAt(j, c) == &look || lookAt(j, c).block == look.block);) ++j;
            if (look.block == blankBlock) continue;
            cursor.setPosition(table->cellAt(firstSampled + int(i), c).firstPosition());
            cursor.setPosition(table->cellAt(firstSampled + int(j - 1), c).firstPosition(), QTextCursor::KeepAnchor);
            cursor.setBlockFormat(look.block);
        }
    }

    // The texts in order: an empty cell is one character (its mark), so each cell begins right
    // after the text put into the one before.
    int pos = fresh.firstPosition();
    for (qsizetype i = 0; i < n; ++i) {
        for (int c = 0; c < columns; ++c) {
            const Look& look = lookAt(i, c);
            cursor.setPosition(pos);
            if (look.blockChar != blankBlockChar) cursor.setBlockCharFormat(look.blockChar);
            if (look.cell != blankCell) table->cellAt(firstSampled + int(i), c).setFormat(look.cell);
            if (readIndex[i] >= 0) {
                for (const auto& [text, format] : look.runs) {
                    cursor.insertText(text, format);
                    pos += int(text.size());
                }
            } else if (const QString& text = cells[i][c].text; !text.isEmpty()) {
                cursor.insertText(text, look.runs.first().second);
                pos += int(text.size());
            }
            ++pos;
        }
    }
    cursor.endEditBlock();
    if (table->cellAt(firstSampled + int(n) - 1, columns - 1).lastPosition() != pos - 1) return whole();
    table->removeRows(firstSampled + int(n), sampled + int(readRows.size()));
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    return doc;
}

}  // namespace PrintRows
