/*
 * Holds registry-style keys and typed values in memory and reads and writes them as REGEDIT4 text.
 * RegTree keeps keys sorted by case-folded full path, each with its path as first spelled and its
 * values in insertion order, so lookups ignore case while saving keeps the spelling. parse accepts
 * a file only if every line is well formed and rejects it as a whole otherwise; serialize writes
 * the same syntax back. RegFileStore loads the file on construction, moves an unreadable or
 * malformed one aside with a .bad suffix, and tracks changes in a dirty flag. flush rewrites the
 * whole file atomically only when that flag is set.
 */
#include "platform/RegFileStore.h"

#include "platform/AtomicFile.h"
#include "platform/TextDecode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>

namespace horalux::platform {

namespace {

const QString kHeader = QStringLiteral("REGEDIT4");
// Accepted on reading only: the same syntax under the newer header.
const QString kHeader5 = QStringLiteral("Windows Registry Editor Version 5.00");

QString fold(const QString &s) { return s.toCaseFolded(); }

// Called with allowTab false for key paths and true for value names and string data, which may
// hold tabs; every other character below 0x20 counts.
bool hasControl(const QString &s, bool allowTab)
{
    for (const QChar c : s) {
        if (c.unicode() < 0x20 && !(allowTab && c == QLatin1Char('\t')))
            return true;
    }
    return false;
}

// The bytes of a hex(1) string are the value alone: a leading U+FEFF is a
// character of it, not a byte-order mark to drop.
QString decodeStringBytes(const QByteArray &bytes)
{
    // Bytes that are not valid UTF-8 go to decodeCp932 instead.
    if (!isValidUtf8(bytes))
        return decodeCp932(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8(bytes);
}

// A quoted .reg string from text[pos] (the opening quote); on success pos is
// just past the closing quote.
std::optional<QString> readQuoted(const QString &text, qsizetype &pos)
{
    // Only a backslash or a quote may follow a backslash. For example, the input "say \"hi\""
    // yields say "hi", with pos just past the final quote.
    if (pos >= text.size() || text[pos] != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            return out;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= text.size())
                return std::nullopt;
            const QChar e = text[++i];
            if (e != QLatin1Char('\\') && e != QLatin1Char('"'))
                return std::nullopt; // not an escape regedit writes
            out += e;
            continue;
        }
        out += c;
    }
    return std::nullopt; // no closing quote on the line
}

// The inverse of readQuoted: it escapes only backslashes and quotes, the two characters readQuoted
// accepts after a backslash.
QString quote(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

std::optional<QByteArray> parseHexList(const QString &list)
{
    QByteArray out;
    const QString trimmed = list.trimmed();
    // An empty list is valid and yields no bytes, as in hex: with nothing after it.
    if (trimmed.isEmpty())
        return out;
    for (const QString &tok : trimmed.split(QLatin1Char(','))) {
        const QString t = tok.trimmed();
        // Each token must be one or two hex digits. "01, ff" gives the bytes 0x01 0xff, while an
        // empty token as in "1,,2", or a token like "100", rejects the whole list.
        if (t.isEmpty() || t.size() > 2)
            return std::nullopt;
        bool ok = false;
        const uint v = t.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        out.append(char(v));
    }
    return out;
}

// "name"=hex(n):xx,xx,... wrapped like regedit does at about 80 columns.
QString hexLine(const QString &prefix, const QByteArray &bytes)
{
    QString out = prefix;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QString tok = QString::asprintf("%02x", unsigned(uchar(bytes[i])));
        // Every byte but the last gets a comma, so a wrapped line ends with a comma before its
        // backslash. After parse chops the backslash, the joined list is intact.
        if (i + 1 < bytes.size())
            tok += QLatin1Char(',');
        // Wraps when the current line would pass 77 characters, but never before the first byte;
        // on the first line the prefix counts toward the width.
        if (out.size() - lineStart + tok.size() > 77 && i > 0) {
            out += QStringLiteral("\\\r\n  ");
            // lineStart is set at the two-space indent, so the indent counts toward the width of
            // the continued line.
            lineStart = out.size() - 2;
        }
        out += tok;
    }
    return out;
}

} // namespace

// ---- RegTree ----

RegTree::Key *RegTree::find(const QString &path)
{
    // Looks up by the folded, normalized path, so Foo and FOO find the same key.
    const auto it = m_keys.find(fold(normalizePath(path)));
    return it == m_keys.end() ? nullptr : &it->second;
}

const RegTree::Key *RegTree::find(const QString &path) const
{
    const auto it = m_keys.find(fold(normalizePath(path)));
    return it == m_keys.end() ? nullptr : &it->second;
}

bool RegTree::keyExists(const QString &path) const
{
    // An empty normalized path is the root, which exists without an entry of its own.
    return normalizePath(path).isEmpty() || find(path) != nullptr;
}

QStringList RegTree::subkeyNames(const QString &path) const
{
    const QString base = fold(normalizePath(path));
    const QString prefix = base.isEmpty() ? QString() : base + QLatin1Char('\\');
    QStringList names;
    QString lastFolded;
    // Descendants sort after the base plus a backslash in the folded map, so the scan starts there
    // and stops at the first key outside it. The child name comes from the stored spelling, and a
    // repeat of the previous child is skipped.
    for (auto it = m_keys.lower_bound(prefix); it != m_keys.end(); ++it) {
        if (!it->first.startsWith(prefix))
            break;
        const QString rest = it->second.path.mid(prefix.size());
        const QString child = rest.section(QLatin1Char('\\'), 0, 0);
        if (child.isEmpty() || fold(child) == lastFolded)
            continue;
        lastFolded = fold(child);
        names << child;
    }
    return names;
}

QStringList RegTree::valueNames(const QString &path) const
{
    QStringList names;
    if (const Key *k = find(path))
        for (const auto &[name, v] : k->values)
            names << name;
    return names;
}

std::optional<RegValue> RegTree::value(const QString &path, const QString &name) const
{
    const Key *k = find(path);
    if (!k)
        return std::nullopt;
    // Names are compared case-insensitively by a linear scan; the empty name is the default value,
    // written as @.
    const QString f = fold(name);
    for (const auto &[n, v] : k->values)
        if (fold(n) == f)
            return v;
    return std::nullopt;
}

bool RegTree::createKey(const QString &path)
{
    const QString p = normalizePath(path);
    // Brackets are refused because a path is written between [ and ] on save and could not be read
    // back.
    if (p.isEmpty() || hasControl(p, false) || p.contains(QLatin1Char('[')) || p.contains(QLatin1Char(']')))
        return false;
    // Parents exist whenever a child does, as in the registry.
    const QStringList parts = p.split(QLatin1Char('\\'));
    QString cur;
    // Each missing ancestor is added and existing spellings are kept: createKey("A\B") on an empty
    // tree adds A and A\B.
    for (const QString &part : parts) {
        cur = cur.isEmpty() ? part : cur + QLatin1Char('\\') + part;
        const QString f = fold(cur);
        if (m_keys.find(f) == m_keys.end())
            m_keys.emplace(f, Key{cur, {}});
    }
    return true;
}

bool RegTree::setValue(const QString &path, const QString &name, const RegValue &v)
{
    Key *k = find(path);
    // The key must already exist, since setValue never creates one; names may hold tabs but no
    // other control characters.
    if (!k || hasControl(name, true))
        return false;
    const QString f = fold(name);
    for (auto &[n, old] : k->values) {
        // A match keeps the stored spelling and position of the name and replaces only the value.
        if (fold(n) == f) {
            old = v;
            return true;
        }
    }
    k->values.emplace_back(name, v);
    return true;
}

bool RegTree::deleteValue(const QString &path, const QString &name)
{
    Key *k = find(path);
    if (!k)
        return false;
    const QString f = fold(name);
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (fold(it->first) == f) {
            k->values.erase(it);
            return true;
        }
    }
    return false;
}

std::optional<RegTree> RegTree::parse(const QByteArray &bytes, const QString &rootName)
{
    const QString text = decodeUtf8OrCp932(bytes);
    // CR LF, CR or LF; by hand rather than a regular expression, whose engine
    // would be loaded for this one split at start and then stay in memory.
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = unified.split(QLatin1Char('\n'));
    RegTree tree;
    QString current;
    bool haveKey = false;
    bool haveHeader = false;
    for (qsizetype li = 0; li < lines.size(); ++li) {
        const QString line = lines[li].trimmed();
        // Blank lines may precede the header; any other first line rejects the file.
        if (!haveHeader) {
            if (line.isEmpty())
                continue;
            if (line != kHeader && line != kHeader5)
                return std::nullopt;
            haveHeader = true;
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A section needs at least one character between the brackets. A [-...] section, which
            // deletes a key, is refused.
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3 || line[1] == QLatin1Char('-'))
                return std::nullopt;
            const QString full = line.mid(1, line.size() - 2);
            const QString root = full.section(QLatin1Char('\\'), 0, 0);
            // The first segment must be the store's root name in any case. The rest becomes the
            // key path, and a section that names the root alone is rejected.
            if (fold(root) != fold(rootName))
                return std::nullopt;
            current = normalizePath(full.mid(root.size()));
            if (current.isEmpty() || !tree.createKey(current))
                return std::nullopt;
            haveKey = true;
            continue;
        }
        if (!haveKey)
            return std::nullopt;

        // Value line: "name"=data or @=data
        qsizetype pos = 0;
        QString name;
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else {
            const auto n = readQuoted(line, pos);
            if (!n)
                return std::nullopt;
            name = *n;
        }
        // The = must follow the name directly; spaces are allowed only after it.
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            return std::nullopt;
        QString data = line.mid(pos + 1).trimmed();

        RegValue value;
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype p = 0;
            const auto s = readQuoted(data, p);
            // Anything after the closing quote rejects the line.
            if (!s || !data.mid(p).trimmed().isEmpty())
                return std::nullopt;
            value = RegValue::fromString(*s);
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            const QString digits = data.mid(6);
            bool ok = false;
            const uint v = digits.toUInt(&ok, 16);
            // toUInt would accept a sign, so signs are refused explicitly. One to eight hex digits
            // are allowed, and dword:0000001f gives 31.
            if (!ok || digits.isEmpty() || digits.size() > 8 || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
                return std::nullopt;
            value = RegValue::fromDword(v);
        } else if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            uint32_t type = uint32_t(RegType::Binary);
            qsizetype colon = data.indexOf(QLatin1Char(':'));
            if (colon < 0)
                return std::nullopt;
            const QString spec = data.left(colon);
            // A bare hex prefix means binary, and hex(n) reads n as a hexadecimal type number, so
            // hex(7) gives type 7. Any other prefix, such as hexa, rejects the line.
            if (spec.size() > 3) {
                if (!spec.startsWith(QLatin1String("hex("), Qt::CaseInsensitive) || !spec.endsWith(QLatin1Char(')')))
                    return std::nullopt;
                bool ok = false;
                const QString num = spec.mid(4, spec.size() - 5);
                type = num.toUInt(&ok, 16);
                if (!ok || num.isEmpty() || num.size() > 8)
                    return std::nullopt;
            } else if (spec.size() != 3) {
                return std::nullopt;
            }
            // Long lists continue on the next lines after a trailing backslash.
            QString list = data.mid(colon + 1).trimmed();
            while (list.endsWith(QLatin1Char('\\'))) {
                list.chop(1);
                // A file that ends inside a continued list is rejected.
                if (++li >= lines.size())
                    return std::nullopt;
                list += lines[li].trimmed();
            }
            const auto bytesOpt = parseHexList(list);
            if (!bytesOpt)
                return std::nullopt;
            if (type == uint32_t(RegType::Sz)) {
                QByteArray b = *bytesOpt;
                // A string stored as bytes ends at its first NUL; the rest is dropped before
                // decoding.
                const qsizetype nul = b.indexOf('\0');
                if (nul >= 0)
                    b.truncate(nul);
                value = RegValue::fromString(decodeStringBytes(b));
            } else if (type == uint32_t(RegType::Dword) && bytesOpt->size() == 4) {
                const auto *p = reinterpret_cast<const uchar *>(bytesOpt->constData());
                value = RegValue::fromDword(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
            } else {
                value = RegValue::fromRaw(type, *bytesOpt);
            }
        } else {
            return std::nullopt; // includes "name"=- (deletion), which a store never holds
        }
        // A value name with a control character other than tab fails here and rejects the whole
        // file.
        if (!tree.setValue(current, name, value))
            return std::nullopt;
    }
    // An empty or all-blank file has no header and is rejected as well.
    if (!haveHeader)
        return std::nullopt;
    return tree;
}

QByteArray RegTree::serialize(const QString &rootName) const
{
    QString out = kHeader + QStringLiteral("\r\n\r\n");
    for (const auto &[folded, key] : m_keys) {
        // An empty key with subkeys comes back with them (parents are implied).
        if (key.values.empty()) {
            // An empty key with a child is skipped, because createKey recreates it from the
            // child's section on load. An empty key without children is still written, so it
            // survives a reload.
            const auto child = m_keys.lower_bound(folded + QLatin1Char('\\'));
            if (child != m_keys.end() && child->first.startsWith(folded + QLatin1Char('\\')))
                continue;
        }
        out += QLatin1Char('[') + rootName + QLatin1Char('\\') + key.path + QStringLiteral("]\r\n");
        for (const auto &[name, v] : key.values) {
            const QString prefix = (name.isEmpty() ? QStringLiteral("@") : quote(name)) + QLatin1Char('=');
            if (v.is(RegType::Dword)) {
                // Always eight digits, so 31 is written as dword:0000001f.
                out += prefix + QString::asprintf("dword:%08x", v.dword);
            } else if (v.is(RegType::Sz)) {
                // A string with control characters cannot go on one quoted line, so it is written
                // as hex(1) bytes: its UTF-8 followed by a terminating NUL.
                if (hasControl(v.text, true))
                    out += hexLine(prefix + QStringLiteral("hex(1):"), v.text.toUtf8() + QByteArray(1, '\0'));
                else
                    out += prefix + quote(v.text);
            } else if (v.is(RegType::Binary)) {
                out += hexLine(prefix + QStringLiteral("hex:"), v.bytes);
            } else {
                // Other types use hex(n) with n in hexadecimal, which parse reads back as raw
                // bytes of that type.
                out += hexLine(prefix + QString::asprintf("hex(%x):", v.type), v.bytes);
            }
            out += QStringLiteral("\r\n");
        }
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

// ---- RegFileStore ----

QString RegFileStore::defaultPath()
{
    QString base = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) // the XDG rule: relative values are ignored
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Vennic/Horalux.reg");
}

RegFileStore::RegFileStore(const QString &file, const QString &rootName) : m_file(file), m_rootName(rootName)
{
    QFileInfo info(m_file);
    // QFileInfo::exists follows symlinks, so a dangling link is not Missing: it fails the read
    // below and is renamed aside.
    if (!info.exists() && !info.isSymLink()) {
        m_state = State::Missing;
        return;
    }
    std::optional<RegTree> tree;
    QFile f(m_file);
    if (info.isFile() && info.size() <= MaxFileBytes && f.open(QIODevice::ReadOnly)) {
        // Reads one byte past the limit, so a file that grew after the size check is caught.
        const QByteArray bytes = f.read(MaxFileBytes + 1);
        if (bytes.size() <= MaxFileBytes && f.error() == QFileDevice::NoError)
            tree = RegTree::parse(bytes, m_rootName);
        f.close();
    }
    if (tree) {
        m_tree = std::move(*tree);
        m_state = State::Loaded;
        return;
    }
    // Keep what was there for a look later; the next save writes a fresh file.
    const QByteArray from = QFile::encodeName(m_file);
    const QByteArray to = QFile::encodeName(m_file + QStringLiteral(".bad"));
    std::rename(from.constData(), to.constData());
    m_state = State::Corrupt;
}

bool RegFileStore::createKey(const QString &path)
{
    // An existing key counts as success and leaves the store clean, so no rewrite follows.
    if (m_tree.keyExists(path))
        return true;
    if (!m_tree.createKey(path))
        return false;
    m_dirty = true;
    return true;
}

bool RegFileStore::setValue(const QString &path, const QString &name, const RegValue &v)
{
    if (!m_tree.setValue(path, name, v))
        return false;
    m_dirty = true;
    return true;
}

bool RegFileStore::deleteValue(const QString &path, const QString &name)
{
    if (!m_tree.deleteValue(path, name))
        return false;
    m_dirty = true;
    return true;
}

bool RegFileStore::flush()
{
    if (!m_dirty)
        return true;
    const QFileInfo info(m_file);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // The tree is written whole with permissions 0600. On failure the dirty flag stays set, so a
    // later flush tries again.
    if (!writeFileAtomically(m_file, m_tree.serialize(m_rootName), 0600, m_beforeRename))
        return false;
    m_dirty = false;
    return true;
}

} // namespace horalux::platform
