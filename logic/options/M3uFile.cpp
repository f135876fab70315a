#include "M3uFile.h"

#include "PathList.h"
#include "platform/TextDecode.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace M3uFile {

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// "http://…" and the like: a stream, not a file on this machine.
bool isOtherAddress(const QString &line)
{
    const qsizetype sep = line.indexOf(QLatin1String("://"));
    if (sep <= 1) // "C://" would be a drive letter, not a scheme
        return false;
    for (qsizetype i = 0; i < sep; ++i) {
        const QChar c = line.at(i);
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('+') && c != QLatin1Char('-') &&
            c != QLatin1Char('.'))
            return false;
    }
    return true;
}

} // namespace

bool isM3u(const QString &path)
{
    return path.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

QStringList parse(const QByteArray &bytes, const QString &folder, bool utf8Only)
{
    // A byte-order mark says UTF-8 even where a stray byte would make the
    // text look like CP932; the bad byte then shows as U+FFFD.
    const bool bom = bytes.startsWith(Utf8Bom);
    const QString text = utf8Only || bom ? QString::fromUtf8(bom ? bytes.mid(Utf8Bom.size()) : bytes)
                                         : horalux::platform::decodeUtf8OrCp932(bytes);
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList out;
    for (const QString &line : PathList::splitLines(text)) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString path = line;
        if (line.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(line);
            if (!url.isLocalFile())
                continue;
            path = url.toLocalFile();
        } else if (isOtherAddress(line)) {
            continue;
        }
        if (path.isEmpty())
            continue;
        // Never against the clock's working folder: "file:a.mp3" is relative
        // too. Qt would take ":name" for one of its resources; here it is a
        // file name like any other.
        out << (path.startsWith(QLatin1Char('/')) ? path : QDir::cleanPath(base + path));
    }
    return out;
}

QStringList read(const QString &file)
{
    bool ok = false;
    const QByteArray bytes = PathList::readBytes(file, &ok);
    if (!ok)
        return {};
    return parse(bytes, QFileInfo(file).absolutePath(), file.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive));
}

} // namespace M3uFile
