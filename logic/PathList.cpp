#include "PathList.h"

#include "platform/AtomicFile.h"
#include "platform/TextDecode.h"

#include <QFile>
#include <QFileInfo>

namespace PathList {

QStringList splitLines(const QString &text)
{
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        QString line = text.mid(start, i - start);
        // Lists joined from several files keep a byte-order mark at each join.
        while (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (!line.isEmpty())
            out << line;
        if (i + 1 < n && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return out;
}

QStringList parse(const QByteArray &bytes) { return splitLines(horalux::platform::decodeUtf8OrCp932(bytes)); }

QByteArray readBytes(const QString &file, bool *ok)
{
    if (ok)
        *ok = false;
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > MaxFileBytes)
        return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes || f.error() != QFileDevice::NoError)
        return {};
    if (ok)
        *ok = true;
    return bytes;
}

QStringList read(const QString &file, bool *ok)
{
    bool read = false;
    const QByteArray bytes = readBytes(file, &read);
    if (ok)
        *ok = read;
    return read ? parse(bytes) : QStringList();
}

QByteArray format(const QStringList &paths)
{
    QByteArray out;
    for (const QString &p : paths) {
        // The format cannot hold a line break inside a path: such an entry
        // would come back as two other paths, so it is left out. An empty
        // entry would not come back at all.
        if (p.isEmpty() || p.contains(QLatin1Char('\r')) || p.contains(QLatin1Char('\n')))
            continue;
        out += p.toUtf8();
        out += "\r\n";
    }
    return out;
}

bool write(const QString &file, const QStringList &paths)
{
    return horalux::platform::writeFileAtomically(file, format(paths), 0644);
}

} // namespace PathList
