/*
 * Row operations on plain string lists, and the Qt table model that shows the rows. The free
 * functions turn the selection into sorted, distinct indices, refuse or skip indices out of range,
 * and rewrite the list in place; sort and shuffle build a new order and assign it back whole.
 * TPlayListModel holds the paths; between beginUpdate and endUpdate it keeps m_shownRows fixed, so
 * the view sees the old row count until a single reset at the end. After each change the view is
 * told of, refreshCount rewrites the caption's count.
 */
#include "PlayListRows.h"

#include <QCollator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace PlayListRows {

namespace {

// Sorting first is what lets unique drop duplicates, since std::unique only removes adjacent equal
// values: {3,1,3} becomes {1,3}.
QList<int> sortedUnique(QList<int> selected)
{
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    return selected;
}

// The list is sorted, so checking its first and last index covers every index; an empty selection
// counts as out of range.
bool inRange(const QList<int> &sorted, qsizetype count)
{
    return !sorted.isEmpty() && sorted.first() >= 0 && sorted.last() < count;
}

} // namespace

QLocale collationLocale()
{
    const QLocale user;
    return user.language() == QLocale::C ? QLocale(QLocale::Japanese, QLocale::Japan) : user;
}

bool moveUp(QStringList &rows, QList<int> &selected)
{
    QList<int> sel = sortedUnique(selected);
    if (!inRange(sel, rows.size()) || sel.first() == 0)
        return false;
    // Ascending order moves a block of adjacent rows as one: with A,B,C and selection {1,2}, B
    // swaps with A, then C swaps with A, giving B,C,A and selection {0,1}.
    for (int &i : sel) {
        rows.swapItemsAt(i - 1, i);
        --i;
    }
    selected = sel;
    return true;
}

bool moveDown(QStringList &rows, QList<int> &selected)
{
    QList<int> sel = sortedUnique(selected);
    if (!inRange(sel, rows.size()) || sel.last() == rows.size() - 1)
        return false;
    // Descending order for the same reason: with A,B,C and selection {0,1}, B swaps with C first,
    // then A with C, giving C,A,B and selection {1,2}.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        rows.swapItemsAt(*it, *it + 1);
        ++*it;
    }
    selected = sel;
    return true;
}

QStringList pathsOf(const QStringList &rows, const QList<int> &selected)
{
    QStringList out;
    // Indices outside the list are dropped here rather than refusing the whole selection.
    for (int i : sortedUnique(selected))
        if (i >= 0 && i < rows.size())
            out << rows.at(i);
    return out;
}

void remove(QStringList &rows, const QList<int> &selected)
{
    const QList<int> sel = sortedUnique(selected);
    // Removing from the highest index down keeps each lower index pointing at its row; removing
    // upward would shift the later ones.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it)
        if (*it >= 0 && *it < rows.size())
            rows.removeAt(*it);
}

void sort(QStringList &rows, bool descending)
{
    QCollator collator{collationLocale()};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    // One key per row: a large list is compared without asking the locale each time.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(rows.size()));
    for (const QString &r : std::as_const(rows))
        keys.push_back(collator.sortKey(r));
    // Sorting positions rather than strings lets the comparator find each row's precomputed key by
    // index.
    std::vector<int> order(size_t(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        int c = keys[size_t(a)].compare(keys[size_t(b)]);
        // Texts the locale calls equal still get one fixed order.
        if (c == 0)
            c = QString::compare(rows.at(a), rows.at(b), Qt::CaseSensitive);
        // Only rows identical in every character are still tied here, and stable_sort keeps those
        // in their input order.
        return descending ? c > 0 : c < 0;
    });
    QStringList sorted;
    sorted.reserve(rows.size());
    for (int i : order)
        sorted << rows.at(i);
    rows = sorted;
}

void shuffle(QStringList &rows, std::uint64_t seed)
{
    // The order depends on the seed alone: the same seed and rows always give the same result.
    std::mt19937_64 random(seed);
    QStringList left = rows;
    QStringList order;
    order.reserve(rows.size());
    while (!left.isEmpty()) {
        std::uniform_int_distribution<qsizetype> pick(0, left.size() - 1);
        const qsizetype i = pick(random);
        order << left.at(i);
        // The last row takes the picked one's place: the rows left stay a
        // set to pick from uniformly, without moving them all up.
        left.swapItemsAt(i, left.size() - 1);
        left.removeLast();
    }
    rows = order;
}

} // namespace PlayListRows

TPlayListModel::TPlayListModel(QObject *parent) : QAbstractTableModel(parent), m_icons(new QFileIconProvider)
{
    // The shell's icon for the kind of file is enough; no contents are read.
    m_icons->setOptions(QFileIconProvider::DontUseCustomDirectoryIcons);
}

// The provider is owned as a raw pointer and freed only here.
TPlayListModel::~TPlayListModel() { delete m_icons; }

int TPlayListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // While updating, the view still knows only the old rows.
    return m_updateDepth > 0 ? m_shownRows : int(m_paths.size());
}

int TPlayListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 1; }

QVariant TPlayListModel::data(const QModelIndex &index, int role) const
{
    // While updating, the rows the view knows of and the rows kept may differ.
    if (!index.isValid() || index.row() >= rowCount() || index.row() >= m_paths.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_paths.at(index.row());
    case Qt::DecorationRole:
        return iconFor(m_paths.at(index.row()));
    case Qt::BackgroundRole:
        // Rows 1, 3, 5, … (the second, fourth, …) get OddRowColor; the others are white.
        return index.row() % 2 == 1 ? QVariant(OddRowColor) : QVariant(QColor(Qt::white));
    default:
        return {};
    }
}

QVariant TPlayListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_caption;
    return {};
}

void TPlayListModel::setPaths(const QStringList &paths)
{
    if (m_updateDepth > 0) {
        // The view hears of it at endUpdate.
        m_paths = paths;
        m_changedInUpdate = true;
        return;
    }
    beginResetModel();
    m_paths = paths;
    m_shownRows = int(m_paths.size());
    endResetModel();
    refreshCount();
}

void TPlayListModel::insertPath(int index, const QString &path)
{
    // Out-of-range indices are clamped: -1 inserts at the top, anything past the end appends.
    index = qBound(0, index, int(m_paths.size()));
    if (m_updateDepth > 0) {
        m_paths.insert(index, path);
        m_changedInUpdate = true;
        return;
    }
    beginInsertRows(QModelIndex(), index, index);
    m_paths.insert(index, path);
    m_shownRows = int(m_paths.size());
    endInsertRows();
    refreshCount();
}

void TPlayListModel::beginUpdate()
{
    // Only the outermost beginUpdate clears the flag, so changes made inside nested pairs are all
    // gathered into one reset.
    if (m_updateDepth++ == 0)
        m_changedInUpdate = false;
}

void TPlayListModel::endUpdate()
{
    // An unmatched endUpdate does nothing, and inner ones only lower the depth; the reset and
    // refresh happen once, at the outermost.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    if (m_changedInUpdate) {
        // A reset rather than row signals, since the rows may have been replaced as well as
        // inserted while the view held m_shownRows.
        beginResetModel();
        m_shownRows = int(m_paths.size());
        endResetModel();
    }
    refreshCount();
}

QString TPlayListModel::caption() const { return m_caption; }

void TPlayListModel::setCaptionName(const QString &name)
{
    m_caption = name;
    refreshCount();
}

void TPlayListModel::refreshCount()
{
    // With 5 paths, "Title [ 3 ]" becomes "Title [ 5 ]"; a name set as "My List" keeps only the
    // part before its first space: "My [ 5 ]".
    const qsizetype space = m_caption.indexOf(QLatin1Char(' '));
    const QString name = space < 0 ? m_caption : m_caption.left(space);
    m_caption = name + QStringLiteral(" [ ") + QString::number(m_paths.size()) + QStringLiteral(" ]");
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

QIcon TPlayListModel::iconFor(const QString &path) const
{
    // The cache is keyed by the lower-cased suffix, so "a.MP3" and "b.mp3" share the icon asked
    // for first, and all files without a suffix share one entry.
    const QString kind = QFileInfo(path).suffix().toLower();
    auto it = m_iconCache.constFind(kind);
    if (it != m_iconCache.constEnd())
        return *it;
    const QIcon icon = m_icons->icon(QFileInfo(path));
    m_iconCache.insert(kind, icon);
    return icon;
}
