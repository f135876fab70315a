#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TOptionDlg;
class TOptionHost;

// The exchange between the clock window and its settings dialog.
namespace OptionExchange {

// Fills every control from the clock's settings, boxes and histories; also
// enables the translucency box (layered windows and high colour) and the
// voice intervals (speech loaded), and shows whether the Startup shortcut
// exists. Ends with the title-strip enabling rule.
void Fill(TOptionDlg &dlg, TOptionHost &host);

// After OK: copies the controls back in the store's order, updates the
// Startup shortcut when its box changed, hands the font size to the title
// strip, then has the clock apply top-most, layout, hint, scheme and redraw.
void CopyBack(const TOptionDlg &dlg, TOptionHost &host);

// When the dialog changed the sound histories (OK with a new file, or the
// editor's Apply), both drop-down lists become the clock's histories.
void TakeBackHistories(const TOptionDlg &dlg, TOptionHost &host);

// The lines of a file message, one path a line (CR, LF or CR LF), empty
// lines dropped.
QStringList FileMessagePaths(const QString &text);

// The popup command "設定(&O)": creates the dialog, fills it, offers the
// pending file message (when not empty), shows it modally, copies back on
// OK, takes the histories back, destroys it. True when it closed with OK.
bool RunOptionDialog(TOptionHost &host, QWidget *owner, const QString &fileMessage = QString());

} // namespace OptionExchange
