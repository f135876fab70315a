#include "PathRules.h"

#include "options/M3uFile.h"
#include "options/PlayListRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace PathRules {

namespace {

// The extension of a bare file name; see extensionOf.
QString nameExtension(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot + 1 >= name.size())
        return QString();
    return name.mid(dot).toString().toLower();
}

bool isItem(const QString &ext, const QString &allowed)
{
    if (ext.isEmpty())
        return false;
    // Items are ".xxx" runs; the extension must be one of them whole.
    qsizetype from = 0;
    while ((from = allowed.indexOf(ext, from)) >= 0) {
        const qsizetype end = from + ext.size();
        if (end == allowed.size() || allowed.at(end) == QLatin1Char('.'))
            return true;
        from = end;
    }
    return false;
}

} // namespace

QString extensionOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return nameExtension(QStringView(path).mid(slash + 1));
}

bool passesSubstringRule(const QString &path, const QString &allowedExtensions)
{
    const QString ext = extensionOf(path);
    return !ext.isEmpty() && allowedExtensions.contains(ext);
}

bool passesItemRule(const QString &path, const QString &allowedExtensions)
{
    return isItem(extensionOf(path), allowedExtensions);
}

QString CleanTitle(const QString &title)
{
    // Texts are Unicode here, so no replacement can ever land inside a
    // double-byte character: every occurrence is replaced.
    static const std::pair<char16_t, char16_t> pairs[] = {
        {u'.', u'．'}, {u'/', u'／'}, {u'"', u'”'}, {u':', u'：'}, {u';', u'；'}, {u'*', u'＊'},
        {u'<', u'＜'}, {u'>', u'＞'}, {u'?', u'？'}, {u'\\', u'￥'}, {u'|', u'｜'},
    };
    QString out = title;
    for (const auto &[half, full] : pairs)
        out.replace(QChar(half), QChar(full));
    return out;
}

} // namespace PathRules

void InputPump::operator()()
{
    if (m_since.elapsed() < m_intervalMs)
        return;
    QCoreApplication::processEvents();
    m_since.restart();
}

TPathAdder::TPathAdder(PathRowList &rows, QString allowedExtensions)
    : m_rows(rows), m_allowed(std::move(allowedExtensions)), m_order(PlayListRows::collationLocale())
{
    for (const QString &item : m_allowed.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        m_allowedItems.append('.' + item.toLower().toUtf8());
}

bool TPathAdder::nameIsItem(const char *name) const
{
    // The item rule on the file system's bytes, so that the many files a
    // search refuses cost no text conversion. Extensions compare without
    // regard to ASCII case, as extensionOf lower-cases them.
    const char *dot = std::strrchr(name, '.');
    if (!dot || !dot[1])
        return false;
    const size_t len = std::strlen(dot);
    for (const QByteArray &item : m_allowedItems) {
        if (size_t(item.size()) != len)
            continue;
        size_t i = 0;
        while (i < len && item[qsizetype(i)] == (dot[i] >= 'A' && dot[i] <= 'Z' ? char(dot[i] + 32) : dot[i]))
            ++i;
        if (i == len)
            return true;
    }
    return false;
}

bool TPathAdder::checkAbort()
{
    if (!m_aborted && aborted && aborted())
        m_aborted = true;
    return m_aborted;
}

namespace {

// The same file however it was named ("..", links); a path that does not
// resolve is compared as written, made absolute.
QString fileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

bool TPathAdder::isKnown(const QString &path)
{
    // The rows are taken in at the batch's first file, so that a batch
    // started by ImportM3u alone is checked too.
    if (m_known.isEmpty()) {
        for (int i = 0, n = m_rows.rowCount(); i < n; ++i)
            m_known.insert(fileKey(m_rows.pathAt(i)));
    }
    const QString key = fileKey(path);
    if (m_known.contains(key))
        return true;
    m_known.insert(key);
    return false;
}

void TPathAdder::addRow(const QString &path, int &insertAt)
{
    if (skipKnownPaths && isKnown(path))
        return;
    const int count = m_rows.rowCount();
    const int index = insertAt == Append ? count : std::clamp(insertAt, 0, count);
    m_rows.insertRow(index, path);
    if (insertAt != Append)
        insertAt = index + 1;
}

void TPathAdder::AddPaths(const QStringList &paths, int where)
{
    m_aborted = false;
    m_known.clear();
    // At the selection: after the first selected row, or after the first row
    // when none is selected (an empty list simply gets its first row).
    int insertAt = where == Append ? Append : (where >= 0 ? where + 1 : 1);
    for (const QString &path : paths) {
        if (checkAbort())
            break;
        const QFileInfo info(path);
        if (info.isFile()) {
            if (M3uFile::isM3u(path))
                ImportM3u(path);
            else if (PathRules::passesSubstringRule(path, m_allowed))
                addRow(path, insertAt);
            continue;
        }
        if (info.isDir())
            SearchFolder(path, insertAt);
    }
}

void TPathAdder::ImportM3u(const QString &m3uFile)
{
    // A list of its own: the batch being added is not touched.
    for (const QString &entry : M3uFile::read(m3uFile)) {
        if (!PathRules::passesSubstringRule(entry, m_allowed) || !QFileInfo(entry).isFile())
            continue;
        int end = Append;
        addRow(entry, end);
    }
}

void TPathAdder::SearchFolder(const QString &folder, int &insertAt)
{
    m_visited.clear();
    search(folder, insertAt);
}

namespace {

enum class EntryKind { File, Folder, Other };

EntryKind entryKind(DIR *dir, const dirent *e)
{
    switch (e->d_type) {
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN: {
        // A link counts as what it points to; a broken one as nothing.
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0)
            return EntryKind::Other;
        if (S_ISREG(st.st_mode))
            return EntryKind::File;
        return S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
    }
    default:
        return EntryKind::Other;
    }
}

} // namespace

void TPathAdder::search(const QString &path, int &insertAt)
{
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    // Links may lead back up the tree; each folder is searched once.
    const QPair<quint64, quint64> id(quint64(st.st_dev), quint64(st.st_ino));
    if (m_visited.contains(id))
        return;
    m_visited.insert(id);

    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return;
    // First pass: the names of the folder's files and subfolders, sorted
    // once the folder is read. The folder is closed before descending so
    // that a deep tree does not hold a handle per level.
    QStringList files;
    QStringList subfolders;
    bool stop = false;
    while (const dirent *e = ::readdir(dir)) {
        if (checkAbort()) {
            stop = true;
            break;
        }
        // Hidden entries, "." and ".." start with a dot.
        if (e->d_name[0] != '.') {
            const EntryKind kind = entryKind(dir, e);
            if (kind == EntryKind::File) {
                if (nameIsItem(e->d_name))
                    files.append(QFile::decodeName(e->d_name));
            } else if (kind == EntryKind::Folder) {
                subfolders.append(QFile::decodeName(e->d_name));
            }
        }
        if (letInputRun)
            letInputRun();
    }
    ::closedir(dir);
    if (stop)
        return;
    m_order.sort(files);
    for (const QString &name : std::as_const(files))
        addRow(folder + name, insertAt);
    m_order.sort(subfolders);
    for (const QString &sub : std::as_const(subfolders)) {
        if (checkAbort())
            return;
        search(folder + sub, insertAt);
    }
}
