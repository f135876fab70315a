#pragma once

// The playlist and history editor: the panel that covers the settings
// dialog while it is open. One list view edits four lists of sound files:
// the time-signal and alarm histories (the dialog's drop-down lists), the
// playlists "<PlayDir>/<title>.ply" and the unplayable-files list. Rows are
// a working copy; Apply writes them.

#include "options/OptionDlg.h"
#include "options/PlayListRows.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class MusicControl;
class QAction;
class QComboBox;
class QFileDialog;
class QMenu;
class QToolButton;
struct ClockSettings;
namespace Ui {
class TPlayListEditor;
}

// What the editor needs of the clock besides the dialog's host.
struct PlayListEditorContext {
    QString playDir;                // ends with '/'
    MusicControl *music = nullptr;  // the clock window's music control
};

class TPlayListEditor : public QWidget, public TOptionEditor {
    Q_OBJECT
public:
    static inline const QString SignalExtensions = QStringLiteral(".wav");
    static inline const QString MusicExtensions = QStringLiteral(".wav.wma.mp3.rmp.mid.rmi.asf.au");

    // Builds the editor inside the dialog's Panel1 and plugs it in.
    static TPlayListEditor *Attach(TOptionDlg &dlg, const PlayListEditorContext &context);

    TPlayListEditor(TOptionDlg &dlg, const PlayListEditorContext &context, QWidget *parent);
    ~TPlayListEditor() override;

    std::unique_ptr<Ui::TPlayListEditor> ui;
    TPlayListModel *model() const { return m_model; }
    QMenu *PopupMenu1 = nullptr;

    // TOptionEditor
    void OpenPanel(Page page) override;
    Page PageDown() const override;
    void AddPathsToPlaylist(const QStringList &paths) override;
    void DialogShown() override;
    void ShowTrialState(bool alarmOpen) override;

    Page page() const { return m_page; }
    QString AllowedExtensions;

    // Where AddPaths puts a batch, and whether paths already in the rows
    // are added again (files handed over from outside are not).
    enum class Where { Append, AtSelection };
    enum class Duplicates { Keep, Skip };
    void AddPaths(const QStringList &paths, Where where, Duplicates duplicates = Duplicates::Keep);

    // Handlers, named as the panel's controls' events.
    void ShowPage(Page page);
    void ComboBox6Change();
    void N2Click();  // add files
    void K1Click();  // folder search
    void New1Click();
    void N11Click(); // rename
    void N7Click();  // M3U export
    void Button6Click();
    void SpeedButton8Click(); // up
    void SpeedButton9Click(); // down
    void Delete1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void N6Click(); // paste at the selection
    void N4Click(); // select all
    void ListView1ColumnClick();
    void ShuffleSpBtnClick();
    void SpeedButton7Click(); // trial
    void Button7Click();      // close
    void PopupMenu1Popup();

    // The rows selected in the list view, in list order.
    QList<int> selectedRows() const;
    void selectRows(const QList<int> &rows);
    bool applyEnabled() const;

    // The direction of the next header click (descending first; kept until the program ends).
    static bool nextSortDescending();
    static void resetSortDirection();

    // Seed of the next shuffle (tests); by default taken from the clock.
    std::function<quint64()> shuffleSeed;
    // The file dialog of "ファイルを追加" or "プレイリストの作成" while it is open (tests drive it).
    QFileDialog *FileDialog() const { return m_fileDialog; }

private:
    ClockSettings &settings() const;
    QComboBox *historyBox() const;
    // The selector buttons in Page order.
    std::array<QToolButton *, 4> pageButtons() const;
    void setRows(const QStringList &rows, const QList<int> &selected = {});
    void setApply(bool enabled);
    void loadPlaylistRows();
    void refillChooser();
    void insertChooserTitle(const QString &title);
    void updateMenu();
    void message(const QString &text);
    QAction *menuItem(QMenu *menu, const char *name, const QString &caption, int image,
                      const QKeySequence &shortcut, void (TPlayListEditor::*handler)());

    TOptionDlg &m_dlg;
    PlayListEditorContext m_context;
    TPlayListModel *m_model = nullptr;
    Page m_page = SignalPage;
    bool m_adding = false;
    QPointer<QFileDialog> m_fileDialog;
};
