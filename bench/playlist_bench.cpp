// The playlist editor's page load: a playlist of N existing files (10 000 by
// default) read, checked by the adding rules and shown in the list view, from
// the page button to the painted list. Beside it, the plain Qt way of showing
// the same list: a QTreeWidget filled item by item with each file's icon from
// QFileIconProvider. Target: the editor under 1 s for 10 000 entries.
//
//   playlist_bench [entries] [runs]

#include "PathList.h"
#include "fixtures/options/OptionTestHost.h"
#include "media/MusicControl.h"
#include "options/OptionDlg.h"
#include "options/PlayListEditor.h"
#include "options/PlayListFiles.h"
#include "ui_OptionDlg.h"
#include "ui_PlayListEditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using horalux::test::OptionTestHost;

namespace {

struct NoPanel : MusicControlHost {
    bool alarmSoundActive() const override { return false; }
    int stripCharLimit() const override { return 16; }
    void setPanelCaption(const QString &) override {}
    void setPanelHint(const QString &) override {}
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The editor: page button to painted list.
double editorLoadMs(OptionTestHost &host, MusicControl &music, const QString &playDir, int expectedRows)
{
    TOptionDlg dlg(host);
    TPlayListEditor *editor = TPlayListEditor::Attach(dlg, {playDir, &music});
    dlg.show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    editor->OpenPanel(TOptionEditor::PlaylistPage);
    editor->ui->ListView1->viewport()->repaint();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (editor->model()->rowCount() != expectedRows) {
        std::fprintf(stderr, "editor shows %d rows, expected %d\n", editor->model()->rowCount(), expectedRows);
        std::exit(1);
    }
    return ms;
}

// The peer: read the file, keep existing files, one tree item with its icon each.
double treeWidgetLoadMs(const QString &playlist, int expectedRows)
{
    QTreeWidget tree;
    tree.resize(600, 480);
    tree.setRootIsDecorated(false);
    tree.setUniformRowHeights(true);
    tree.show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    QFileIconProvider icons;
    QList<QTreeWidgetItem *> items;
    for (const QString &path : PathList::read(playlist)) {
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        auto *item = new QTreeWidgetItem(QStringList{path});
        item->setIcon(0, icons.icon(info));
        items << item;
    }
    tree.addTopLevelItems(items);
    tree.viewport()->repaint();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (tree.topLevelItemCount() != expectedRows) {
        std::fprintf(stderr, "tree shows %d rows, expected %d\n", tree.topLevelItemCount(), expectedRows);
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Files in folders of 100, as a music library has them; only their names count.
    QStringList paths;
    const char *kinds[] = {".mp3", ".wav", ".wma", ".mid"};
    for (int i = 0; i < entries; ++i) {
        const QString folder = dir.filePath(QStringLiteral("music/album%1").arg(i / 100, 3, 10, QLatin1Char('0')));
        if (i % 100 == 0)
            QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/track%1").arg(i % 100, 2, 10, QLatin1Char('0')) +
                             QLatin1String(kinds[i % 4]);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        paths << path;
    }
    const QString playDir = dir.filePath(QStringLiteral("play/"));
    QDir().mkpath(playDir);
    const QString playlist = PlayListFiles::pathOf(playDir, QStringLiteral("bench"));
    if (!PathList::write(playlist, paths))
        return 1;

    OptionTestHost host;
    host.settings.playpath = playlist;
    NoPanel panel;
    TDx8Player player;
    MusicControl music(host.settings, panel, player, dir.filePath(QStringLiteral("program/")),
                       dir.filePath(QStringLiteral("user/")));

    std::vector<double> editor, peer;
    for (int r = 0; r < runs; ++r) {
        editor.push_back(editorLoadMs(host, music, playDir, entries));
        peer.push_back(treeWidgetLoadMs(playlist, entries));
    }
    const double e = median(editor), p = median(peer);
    std::printf("playlist page load of %d existing files, median of %d runs (page button to painted list)\n", entries,
                runs);
    std::printf("  editor (TPlayListEditor)            %9.1f ms  %7.2f us/entry\n", e, e * 1000.0 / entries);
    std::printf("  QTreeWidget + QFileIconProvider     %9.1f ms  %7.2f us/entry\n", p, p * 1000.0 / entries);
    std::printf("  ratio editor / QTreeWidget          %9.2f\n", p > 0 ? e / p : 0.0);
    const double target = 1000.0 * entries / 10000.0; // 1 s per 10 000 entries
    std::printf("  target: editor under %.0f ms: %s\n", target, e < target ? "met" : "MISSED");
    return 0;
}
