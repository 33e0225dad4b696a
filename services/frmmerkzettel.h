#pragma once

// The memo window frmMerkzettel: the working copy of the memo list. The
// table is read when the window loads and replaced by the list when it
// closes; a title remembered while it is open joins the list at once.

#include "player/formdialog.h"

#include <QPointer>

#include <memory>

class QListWidget;
class QLineEdit;

namespace tonvista {

class MemoMailing;
class MyButton;
class TransferInputBlock;

class frmMerkzettel final : public FormDialog
{
    Q_OBJECT

public:
    // owned: with the main window as owner (the memo button), else a window
    // of its own that only centres over it (the title label).
    frmMerkzettel(QWidget *mainWindow, bool owned, const QString &definitionPath = {});
    ~frmMerkzettel() override;

    // The loaded memo window, nullptr when there is none.
    [[nodiscard]] static frmMerkzettel *loaded();

    [[nodiscard]] QStringList entries() const;
    // A title remembered while the window is open.
    void addEntry(const QString &entry);

protected:
    void loadStep() override;
    bool closeRequest() override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setActionsEnabled(bool enabled);
    void deleteMarked();
    void deleteAll();
    void copyMarkedTitle();
    // The mailing runs off the window thread; the windows take no input
    // until it ends. Closing the window drops it unseen.
    void send();
    void mailingEnded(const QString &address, bool sent);
    void dropMailing();

    QPointer<QWidget> m_main;
    std::unique_ptr<MemoMailing> m_mailing;
    std::unique_ptr<TransferInputBlock> m_inputBlock;
    QListWidget *m_list = nullptr;
    QLineEdit *m_mail = nullptr;
    QList<MyButton *> m_actions;
};

// btnMekzettel: shows the memo window modally with the main window as
// owner; a memo window that is open already only comes to the front.
void OpenMemoList(QWidget *mainWindow);

// The mouse-up on lblSong: a right click on a title of more than three
// characters stores it with the moment of remembering and shows the memo
// window modeless. The label's start hint and other buttons store nothing.
void RememberTitle(QWidget *mainWindow, const QString &labelText, Qt::MouseButton button);

// The main window's unload: the memo window closes, which writes the table.
void UnloadMemoList();

} // namespace tonvista
