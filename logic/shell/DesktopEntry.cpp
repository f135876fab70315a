#include "DesktopEntry.h"

#include "platform/TextDecode.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace DesktopEntry {

namespace {

// String values may hold no C0 control or DEL, and only tab, newline and
// carriage return have an escape: the others cannot be written at all.
bool isBareControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 || u == 0x7f) && u != u'\t' && u != u'\n' && u != u'\r';
}

bool hasBareControl(const QString &v) { return std::any_of(v.begin(), v.end(), isBareControl); }

// Desktop Entry string escaping (\s \n \t \r \\). The value must hold no
// control character without an escape (hasBareControl).
QString escapeValue(const QString &v)
{
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && (i == 0 || i + 1 == v.size()))
            out += QStringLiteral("\\s"); // blanks at either end are trimmed when read
        else
            out += c;
    }
    return out;
}

// Name and Comment are only shown: a control character without an escape
// shows as U+FFFD instead of making the entry invalid.
QString escapeDisplayValue(QString v)
{
    std::replace_if(v.begin(), v.end(), isBareControl, QChar(QChar::ReplacementCharacter));
    return escapeValue(v);
}

// The blanks around keys and values are space and tab only; other
// white space (vertical tab, U+3000, ...) belongs to the value.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

// A file URL for an absolute path, every byte outside the path characters
// percent-encoded (RFC 3986). Built by hand: QUrl takes a path that starts
// with "//" for a host name, and "///x" comes out as "file://".
QString fileUrl(const QString &path)
{
    return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/!$&'()*+,;=:@"));
}

QString unescapeValue(const QString &v)
{
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c != QLatin1Char('\\') || i + 1 >= v.size()) {
            out += c;
            continue;
        }
        const QChar e = v[++i];
        switch (e.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += c; out += e; break; // not a string escape: left for the Exec quoting rules
        }
    }
    return out;
}

// The program of an Exec= value (after string unescaping): the first
// argument, unquoted, with "%%" back to "%".
QString execProgram(const QString &exec)
{
    qsizetype i = 0;
    while (i < exec.size() && (exec[i] == QLatin1Char(' ') || exec[i] == QLatin1Char('\t')))
        ++i;
    QString arg;
    if (i < exec.size() && exec[i] == QLatin1Char('"')) {
        bool closed = false;
        for (++i; i < exec.size(); ++i) {
            const QChar c = exec[i];
            if (c == QLatin1Char('"')) {
                closed = true;
                break;
            }
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                const QChar e = exec[i + 1];
                if (e == QLatin1Char('"') || e == QLatin1Char('`') || e == QLatin1Char('$') || e == QLatin1Char('\\')) {
                    arg += e;
                    ++i;
                    continue;
                }
            }
            arg += c;
        }
        if (!closed)
            return {};
    } else {
        while (i < exec.size() && exec[i] != QLatin1Char(' ') && exec[i] != QLatin1Char('\t'))
            arg += exec[i++];
    }
    return arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

} // namespace

QString quoteExecArgument(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg)
        if (reserved.contains(c))
            needsQuotes = true;
    QString out;
    if (needsQuotes) {
        out = QStringLiteral("\"");
        for (const QChar c : arg) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    } else {
        out = arg;
    }
    return out.replace(QStringLiteral("%"), QStringLiteral("%%"));
}

QByteArray make(const QString &target, const QString &name, const QString &description, bool targetIsFolder)
{
    // Only a target that reads back unchanged is written (see the header).
    if (target.isEmpty() || !target.isValidUtf16() || target.contains(QChar(0)))
        return {};
    // A file URL holds an absolute path (not QDir's idea of one, which takes
    // in ":name" resource paths).
    if (targetIsFolder ? !target.startsWith(QLatin1Char('/')) : hasBareControl(target))
        return {};
    QString text = QStringLiteral("[Desktop Entry]\n");
    const QString shownName = name.isEmpty() ? QFileInfo(target).fileName() : name;
    text += targetIsFolder ? QStringLiteral("Type=Link\n") : QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeDisplayValue(shownName) + QLatin1Char('\n');
    if (!description.isEmpty())
        text += QStringLiteral("Comment=") + escapeDisplayValue(description) + QLatin1Char('\n');
    if (targetIsFolder)
        text += QStringLiteral("URL=") + escapeValue(fileUrl(target)) + QLatin1Char('\n');
    else
        text += QStringLiteral("Exec=") + escapeValue(quoteExecArgument(target)) + QLatin1Char('\n');
    return text.toUtf8();
}

QString linkTarget(const QByteArray &bytes, bool *ok)
{
    if (ok)
        *ok = false;
    const QString text = horalux::platform::decodeUtf8OrCp932(bytes);
    bool inEntry = false;
    bool sawEntry = false;
    QString type, exec, url;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = trimBlanks(line);
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('['))) {
            inEntry = t == QLatin1String("[Desktop Entry]");
            sawEntry = sawEntry || inEntry;
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = trimBlanks(t.left(eq));
        const QString value = unescapeValue(trimBlanks(t.mid(eq + 1)));
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("URL"))
            url = value;
    }
    if (!sawEntry)
        return {};
    if (ok)
        *ok = true;
    if (type == QLatin1String("Link")) {
        const QUrl u(url);
        return u.isLocalFile() ? u.toLocalFile() : url;
    }
    return execProgram(exec);
}

} // namespace DesktopEntry
