/*
 * Holds the version window's texts, colours and update settings as properties and turns them into
 * a modal version box. CreateBox copies the properties into a new box. Execute builds a box owned
 * by the parent widget, announces it through boxShowing, runs it modally and then destroys it, and
 * refuses to start again while a box is still open. ExecuteFor finds or creates one named instance
 * under the clock window, which ApplyClockValues fills only when it is created.
 */
#include "AboutDialog.h"

#include "VersionBox.h"
#include "platform/MachineFacts.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

TAboutDialog::TAboutDialog(QObject *parent) : QObject(parent) {}

TAboutDialog::~TAboutDialog() = default;

void TAboutDialog::ApplyClockValues()
{
    SetApplicationTitle(QStringLiteral("Horalux"));
    SetVerNoMain(QStringLiteral("1.6.2.5"));
    SetProgramerName(QStringLiteral("Vennic Lab"));
    SetYear(QStringLiteral("Copyright (C) 2002-2025"));
    SetCorp(QStringLiteral("Vennic"));
    SetUpdateName(QStringLiteral("Horalux_Up"));
    SetVerStr(QStringLiteral("1625"));
    SetUpdateFileName(QStringLiteral("UpdateFilePageFree.html"));
    SetUpdateFolderName(QStringLiteral("DownLoadHtml"));
    SetUpdateDownFolder(QStringLiteral("UpdateFile"));
    SetBackColor(12582897);
    SetTitleFontColor(0x000000);
}

namespace {

void colorText(QWidget *w, TColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, toQColor(c));
    w->setPalette(pal);
}

} // namespace

std::unique_ptr<TVersionBox> TAboutDialog::CreateBox(int colorDepth, QWidget *owner) const
{
    auto box = std::make_unique<TVersionBox>(owner);
    box->StaticText1->setText(m_applicationTitle + QStringLiteral("  ") + m_verNo);
    colorText(box->StaticText1, m_titleFontColor);
    box->Label2->setText(QStringLiteral("Programming by ") + m_programerName);
    box->Label2->adjustSize();
    box->StaticText2->setText(m_verNoMain);
    colorText(box->StaticText2, m_verFontColor);
    box->Label3->setText(m_year);
    box->Label3->adjustSize();
    box->Label4->setText(m_corp);
    box->Label4->adjustSize();

    box->JumpXY = m_jumpXY;
    box->StretchMax = m_stretchMax;
    box->NoChkDownLoad = m_noChkDownLoad;
    box->UpdateName = m_updateName;
    box->UpdateFolderName = m_updateFolderName;
    box->UpdateDownFolder = m_updateDownFolder;
    box->VerStr = m_verStr;
    // An empty update file name falls back to a default page name.
    box->UpdateFileName = m_updateFileName.isEmpty() ? QStringLiteral("UpdateFilePage.html") : m_updateFileName;
    // An empty title leaves the box's own AppTitle as it was.
    if (!m_applicationTitle.isEmpty())
        box->AppTitle = m_applicationTitle;

    // Few colours on the screen: a plain white panel.
    box->SetPanelColor(colorDepth <= 10 ? 0xFFFFFF : m_backColor);
    colorText(box->Label3, m_dateColor);
    if (m_prompts)
        box->SetPrompts(m_prompts);
    return box;
}

bool TAboutDialog::Execute()
{
    // exec runs a nested event loop, so a second call can arrive while the box is open; it returns
    // false without building a second box.
    if (m_showing)
        return false;
    m_showing = true;
    // The owner is null when the parent is not a widget.
    std::unique_ptr<TVersionBox> box = CreateBox(MachineFacts::colorDepth(), qobject_cast<QWidget *>(parent()));
    m_box = box.get();
    emit boxShowing(m_box);
    box->exec();
    // m_box is cleared before the box is destroyed, so Box() does not return a pointer to a
    // destroyed box.
    m_box = nullptr;
    box.reset();
    m_showing = false;
    return true;
}

bool TAboutDialog::ExecuteFor(QWidget *clockWindow)
{
    // Only direct children are searched, by object name. The first call creates and fills the
    // instance, and later calls reuse it with any properties changed since.
    auto *about = clockWindow->findChild<TAboutDialog *>(QStringLiteral("AboutDialog1"), Qt::FindDirectChildrenOnly);
    if (!about) {
        about = new TAboutDialog(clockWindow);
        about->setObjectName(QStringLiteral("AboutDialog1"));
        about->ApplyClockValues();
    }
    return about->Execute();
}
