// The playlist editor's folder search (files of a folder before its
// subfolders, hidden entries skipped, the item rule, input let run while it
// searches) over a generated tree of 50 000 files in 2 000 folders, beside
// `find DIR -type f` on the same tree. Prints both times and their ratio.
#include "options/PathRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTopFolders = 40;
constexpr int kSubFolders = 49;  // 40 + 40 × 49 = 2 000 folders
constexpr int kFilesPerFolder = 25; // 2 000 × 25 = 50 000 files

// Creates empty files and returns how many were opened for writing; main compares both searches'
// counts against this number. Suffixes cycle through kinds by f % 5, so track 7 gets ".wma".
int makeTree(const QString &root)
{
    static const char *const kinds[] = {".mp3", ".wav", ".wma", ".mid", ".au"};
    int files = 0;
    auto fill = [&](const QString &folder) {
        QDir().mkpath(folder);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            QFile file(folder + QStringLiteral("/track %1%2").arg(f).arg(QLatin1String(kinds[f % 5])));
            if (file.open(QIODevice::WriteOnly))
                ++files;
        }
    };
    for (int t = 0; t < kTopFolders; ++t) {
        // Top folder names are non-ASCII, so both searches handle multi-byte path names.
        const QString top = root + QStringLiteral("/アルバム%1").arg(t);
        fill(top);
        for (int s = 0; s < kSubFolders; ++s)
            fill(top + QStringLiteral("/disc%1").arg(s));
    }
    return files;
}

// Takes a copy and sorts it; with kRuns 7 it returns element 3, the middle one.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;
    const QString root = tmp.path() + QStringLiteral("/tree");
    const int files = makeTree(root);
    std::printf("tree: %d files in %d folders\n", files, kTopFolders * (1 + kSubFolders));

    // Holds all five generated suffixes, so every file made by makeTree should become a row.
    const QString allowed = QStringLiteral(".wav.wma.mp3.rmp.mid.rmi.asf.au");
    constexpr int kRuns = 7;
    std::vector<double> ours, find;
    int rows = 0;
    qint64 findLines = 0;
    // Eight runs; run 0 is timed but dropped, so seven samples go into each median.
    for (int run = 0; run < kRuns + 1; ++run) { // the first run of each warms the cache
        QElapsedTimer t;
        t.start();
        StringRowList list;
        TPathAdder adder(list, allowed);
        InputPump pump;
        // Input is pumped during the search, so its cost is part of the measured time; aborted
        // always returns false, so the search runs to the end.
        adder.letInputRun = [&] { pump(); };
        adder.aborted = [] { return false; };
        adder.AddPaths({root}, TPathAdder::Append);
        const double oursMs = t.nsecsElapsed() / 1e6;
        rows = list.rowCount();

        QProcess p;
        t.restart();
        p.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f")});
        p.waitForFinished(-1);
        const QByteArray out = p.readAllStandardOutput();
        const double findMs = t.nsecsElapsed() / 1e6;
        // One path per output line; the names contain spaces but no newlines, so the line count
        // equals the file count.
        findLines = out.count('\n');
        if (run > 0) {
            ours.push_back(oursMs);
            find.push_back(findMs);
        }
    }
    const double o = median(ours), f = median(find);
    std::printf("folder search (TPathAdder): %.1f ms for %d rows (median of %d)\n", o, rows, kRuns);
    std::printf("find DIR -type f:           %.1f ms for %lld paths (median of %d)\n", f, static_cast<long long>(findLines), kRuns);
    std::printf("ratio: %.2f (target: at most 2.0)\n", o / f);
    // Exit 2 when either search missed files, 1 when the temporary folder failed, 0 otherwise.
    return rows == files && findLines == files ? 0 : 2;
}
