/*
 * Writes a list of file paths to the clipboard in several forms at once and reads a list back from
 * whichever form it finds first. mimeDataForFiles builds a text/uri-list, a gnome-copied-files
 * body, a private drop-files block and plain text. filesFromMimeData tries the private block
 * first, then local URLs, then the gnome body. dropFilesBlock and parseDropFilesBlock write and
 * read the block format, using putLe32 and le32 for its little-endian header fields.
 */
#include "FileClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace FileClipboard {

namespace {

// Five 32-bit header fields, 5 × 4 = 20 bytes; the path list starts right after them.
constexpr int kHeaderBytes = 20;

// Appends the low byte first, so 20 is written as the bytes 0x14, 0, 0, 0.
void putLe32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Reads four bytes at pos, low byte first; the caller must ensure pos + 4 <= size.
quint32 le32(const QByteArray &b, qsizetype pos)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(uchar(b[pos + i])) << (8 * i);
    return v;
}

// URLs that are not local files, such as http ones, are dropped, so the result may be shorter than
// urls.
QStringList localFiles(const QList<QUrl> &urls)
{
    QStringList files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

// A null argument selects the application's clipboard.
QClipboard *clip(QClipboard *c) { return c ? c : QGuiApplication::clipboard(); }
const QClipboard *clip(const QClipboard *c) { return c ? c : QGuiApplication::clipboard(); }

} // namespace

QString privateMimeType() { return QStringLiteral("application/x-horalux-drop-files"); }
QString gnomeCopiedFilesMimeType() { return QStringLiteral("x-special/gnome-copied-files"); }

QByteArray dropFilesBlock(const QStringList &paths)
{
    QByteArray block;
    putLe32(block, kHeaderBytes); // offset of the list
    putLe32(block, 0);            // point x
    putLe32(block, 0);            // point y
    putLe32(block, 0);            // not in the non-client area
    putLe32(block, 0);            // names are not wide
    for (const QString &p : paths) {
        block.append(p.toUtf8());
        block.append('\0');
    }
    // The extra zero ends the list, because the parser stops at an empty name: ["a"] gives the
    // header plus "a\0\0", 23 bytes.
    block.append('\0');
    return block;
}

QStringList parseDropFilesBlock(const QByteArray &block)
{
    QStringList paths;
    if (block.size() < kHeaderBytes)
        return paths;
    const quint32 offset = le32(block, 0);
    const bool wide = le32(block, 16) != 0;
    // An offset inside the header or past the end yields an empty list. An offset equal to the
    // size also yields nothing, since neither loop then runs.
    if (offset < quint32(kHeaderBytes) || offset > quint32(block.size()))
        return paths;
    qsizetype pos = offset;
    if (wide) {
        while (pos + 2 <= block.size()) {
            QString name;
            qsizetype end = pos;
            // Scans two bytes at a time for a zero 16-bit unit; wide names are UTF-16, low byte
            // first.
            while (end + 2 <= block.size() && (block[end] != 0 || block[end + 1] != 0))
                end += 2;
            if (end + 2 > block.size())
                break; // the last name has no terminator: not a whole name
            // An empty name is the list's terminator.
            if (end == pos)
                break;
            for (qsizetype i = pos; i < end; i += 2)
                name.append(QChar(char16_t(uchar(block[i]) | uchar(block[i + 1]) << 8)));
            paths.append(name);
            pos = end + 2;
        }
        return paths;
    }
    while (pos < block.size()) {
        const qsizetype end = block.indexOf('\0', pos);
        // A name with no terminator is unfinished and dropped; an empty name ends the list.
        if (end < 0 || end == pos)
            break;
        paths.append(QString::fromUtf8(block.constData() + pos, end - pos));
        pos = end + 1;
    }
    return paths;
}

QMimeData *mimeDataForFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const QString &p : paths) {
        const QUrl url = QUrl::fromLocalFile(p);
        urls.append(url);
        gnome.append('\n');
        gnome.append(url.toEncoded());
    }
    data->setUrls(urls);
    data->setData(gnomeCopiedFilesMimeType(), gnome);
    data->setData(privateMimeType(), dropFilesBlock(paths));
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

QStringList filesFromMimeData(const QMimeData *data)
{
    if (!data)
        return {};
    // When the private block is present, its result is returned even if empty, and the other forms
    // are not tried.
    if (data->hasFormat(privateMimeType()))
        return parseDropFilesBlock(data->data(privateMimeType()));
    if (data->hasUrls()) {
        const QStringList files = localFiles(data->urls());
        if (!files.isEmpty())
            return files;
    }
    if (data->hasFormat(gnomeCopiedFilesMimeType())) {
        // "copy" or "cut", then one URL a line.
        const QList<QByteArray> lines = data->data(gnomeCopiedFilesMimeType()).split('\n');
        QList<QUrl> urls;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (!line.isEmpty())
                urls.append(QUrl::fromEncoded(line));
        }
        return localFiles(urls);
    }
    return {};
}

void PutFiles(const QStringList &paths, QClipboard *clipboard)
{
    QClipboard *c = clip(clipboard);
    // Clearing first leaves the clipboard empty when the list is empty; setMimeData hands
    // ownership of data to the clipboard.
    c->clear();
    if (QMimeData *data = mimeDataForFiles(paths))
        c->setMimeData(data);
}

QStringList ReadFiles(const QClipboard *clipboard)
{
    return filesFromMimeData(clip(clipboard)->mimeData());
}

bool HasFiles(const QClipboard *clipboard) { return !ReadFiles(clipboard).isEmpty(); }

} // namespace FileClipboard
