#pragma once

// The rows of the playlist and history editor without a window: full paths
// in order, with the selection given as row indices. The editor's list view
// shows a TPlayListModel; the row operations work on plain lists so that
// they can be tested (and timed) on their own.

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>

class QFileIconProvider;

namespace PlayListRows {

// The locale whose order the editor sorts by: the user's, or Japanese when
// the user's is the plain "C" locale (which would only compare code points).
QLocale collationLocale();

// "▲": going down the list, each selected row changes places with the row
// above it and the selection moves with it. Nothing moves when the first row
// is selected (or nothing is); false then.
bool moveUp(QStringList &rows, QList<int> &selected);
// "▼": going up the list, each selected row changes places with the row below.
bool moveDown(QStringList &rows, QList<int> &selected);

// The paths of the selected rows, in list order.
QStringList pathsOf(const QStringList &rows, const QList<int> &selected);
// Removes the selected rows.
void remove(QStringList &rows, const QList<int> &selected);

// Sorted by path with the locale's comparison, letter case counting;
// descending for the header's first click.
void sort(QStringList &rows, bool descending);

// A new order: rows picked one at a time, uniformly among those left.
void shuffle(QStringList &rows, std::uint64_t seed);

} // namespace PlayListRows

// The rows as the list view shows them: one column, the path with the file's
// icon, every second row on light blue, the count in the column caption.
class TPlayListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Red 226, green 234, blue 250.
    static inline const QColor OddRowColor{226, 234, 250};

    explicit TPlayListModel(QObject *parent = nullptr);
    ~TPlayListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QStringList &paths() const { return m_paths; }
    // Replaces every row (one reset, one repaint).
    void setPaths(const QStringList &paths);
    void clear() { setPaths({}); }

    // Inserts one row (index == count appends). Between beginUpdate and
    // endUpdate the view hears of the new rows once, at the end (a page
    // load); otherwise each row shows as it comes (a folder search).
    void insertPath(int index, const QString &path);
    void beginUpdate();
    void endUpdate();
    bool updating() const { return m_updateDepth > 0; }

    // The column caption: the page's name, then " [ count ]".
    QString caption() const;
    void setCaptionName(const QString &name);
    // The caption refreshed: everything from the first space of the old
    // caption on is replaced by the count.
    void refreshCount();

    // The small icon for a path (cached by kind of file).
    QIcon iconFor(const QString &path) const;

private:
    QStringList m_paths;
    QString m_caption;
    int m_updateDepth = 0;
    int m_shownRows = 0; // the rows the view knows of
    bool m_changedInUpdate = false;
    QFileIconProvider *m_icons = nullptr;
    mutable QHash<QString, QIcon> m_iconCache;
};
