/*
 * Writes and reads desktop entry link files. make writes a [Desktop Entry] group with Name, an
 * optional Comment, and either a file URL (folder targets) or an Exec line (anything else). The
 * Exec value is built in two layers: quoteExecArgument quotes the argument first, then escapeValue
 * escapes the string. linkTarget undoes this in reverse order: it decodes the bytes and collects
 * Type, Exec and URL from the group. It unescapes each value, then returns either the URL as a
 * local path or the first Exec argument, taken out by execProgram.
 */
#include "DesktopEntry.h"

#include "platform/TextDecode.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace DesktopEntry {

namespace {

// Desktop Entry string escaping (\s \n \t \r \\).
QString escapeValue(const QString &v)
{
    // Only a space at index 0 becomes \s, because linkTarget trims values before unescaping them;
    // e.g. " a b" is written as "\sa b".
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
        else if (c == QLatin1Char(' ') && i == 0)
            out += QStringLiteral("\\s"); // a leading space would be trimmed away
        else
            out += c;
    }
    return out;
}

QString unescapeValue(const QString &v)
{
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        // A lone backslash at the very end of the value is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= v.size()) {
            out += c;
            continue;
        }
        // The pre-increment consumes the escape letter, so the loop continues after it.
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
    // Leading spaces and tabs before the program are skipped.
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
        // An unterminated quote gives an empty program. linkTarget still reports ok, because ok
        // only says a group was found.
        if (!closed)
            return {};
    } else {
        // An unquoted argument ends at the first space or tab, and backslashes in it are not
        // interpreted.
        while (i < exec.size() && exec[i] != QLatin1Char(' ') && exec[i] != QLatin1Char('\t'))
            arg += exec[i++];
    }
    // This undoes the doubling in quoteExecArgument, e.g. "50%%" becomes "50%".
    return arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

} // namespace

QString quoteExecArgument(const QString &arg)
{
    // An argument holding any of these characters, or an empty one, is quoted; an empty argument
    // becomes "".
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg)
        if (reserved.contains(c))
            needsQuotes = true;
    QString out;
    if (needsQuotes) {
        out = QStringLiteral("\"");
        for (const QChar c : arg) {
            // Exactly the four characters that execProgram unescapes inside quotes get a
            // backslash.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    } else {
        out = arg;
    }
    // "%" is doubled last, in both quoted and bare forms, e.g. 50% becomes 50%%.
    return out.replace(QStringLiteral("%"), QStringLiteral("%%"));
}

QByteArray make(const QString &target, const QString &name, const QString &description, bool targetIsFolder)
{
    QString text = QStringLiteral("[Desktop Entry]\n");
    // An empty name falls back to the last path component of the target.
    const QString shownName = name.isEmpty() ? QFileInfo(target).fileName() : name;
    if (targetIsFolder) {
        text += QStringLiteral("Type=Link\n");
        text += QStringLiteral("Name=") + escapeValue(shownName) + QLatin1Char('\n');
        if (!description.isEmpty())
            text += QStringLiteral("Comment=") + escapeValue(description) + QLatin1Char('\n');
        // A folder is stored as a fully encoded file URL, which linkTarget turns back into a path
        // with QUrl::toLocalFile.
        text += QStringLiteral("URL=") + escapeValue(QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)) + QLatin1Char('\n');
    } else {
        text += QStringLiteral("Type=Application\n");
        text += QStringLiteral("Name=") + escapeValue(shownName) + QLatin1Char('\n');
        if (!description.isEmpty())
            text += QStringLiteral("Comment=") + escapeValue(description) + QLatin1Char('\n');
        // The quoting comes first and the string escaping wraps it; linkTarget relies on this
        // order.
        text += QStringLiteral("Exec=") + escapeValue(quoteExecArgument(target)) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QString linkTarget(const QByteArray &bytes, bool *ok)
{
    // ok stays false unless a [Desktop Entry] header is seen.
    if (ok)
        *ok = false;
    const QString text = horalux::platform::decodeUtf8OrCp932(bytes);
    bool inEntry = false;
    bool sawEntry = false;
    QString type, exec, url;
    // The text is split on LF, and a trailing CR is dropped, so CRLF files read the same as LF
    // files.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        // Any other group header stops collection, and a later [Desktop Entry] resumes it.
        // Repeated keys overwrite earlier ones.
        if (t.startsWith(QLatin1Char('['))) {
            inEntry = t == QLatin1String("[Desktop Entry]");
            sawEntry = sawEntry || inEntry;
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Lines without "=" or with an empty key (an "=" first) are skipped.
        if (eq <= 0)
            continue;
        const QString key = t.left(eq).trimmed();
        // The value is trimmed before unescaping, which is why escapeValue protects a leading
        // space.
        const QString value = unescapeValue(t.mid(eq + 1).trimmed());
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("URL"))
            url = value;
    }
    // Without a group the result is empty and ok stays false.
    if (!sawEntry)
        return {};
    if (ok)
        *ok = true;
    // For Link entries a file URL becomes a local path, and any other URL is returned as written.
    // Every other Type, including none, uses the Exec program.
    if (type == QLatin1String("Link")) {
        const QUrl u(url);
        return u.isLocalFile() ? u.toLocalFile() : url;
    }
    return execProgram(exec);
}

} // namespace DesktopEntry
