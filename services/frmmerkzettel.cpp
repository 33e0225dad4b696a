/*
 * Keeps the memo list as rows of a list widget: each row shows a cut text and holds the whole
 * entry under a user role. Loading reads the table into the list and fills the mail field from the
 * settings, and closing writes the whole list back to the table. RememberTitle stores a title in
 * the table at once and also adds it to an open window's list, so that window's close keeps it. A
 * guarded static pointer tracks the loaded window, so OpenMemoList and RememberTitle reuse it.
 * Sending runs a MemoMailing behind an input block over the main window, and both are dropped by
 * mailingEnded, by the unload or by the destructor.
 */
#include "services/frmmerkzettel.h"

#include "platform/controls/mybutton.h"
#include "platform/shell/messagebox.h"
#include "engine/showntext.h"
#include "player/helpers.h"
#include "services/memolist.h"
#include "services/settingsrow.h"
#include "services/transferinputblock.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// Cleared as soon as the window starts to close.
QPointer<frmMerkzettel> s_loaded;

// A row shows its entry cut; the entry itself is kept whole beside it.
constexpr int WholeEntryRole = Qt::UserRole;

// The row displays shownText of the entry, while the untouched entry is stored under
// WholeEntryRole. entries() and the copy button read that stored text, so the table never receives
// the cut display text.
void appendEntry(QListWidget &list, const QString &entry)
{
    auto *item = new QListWidgetItem(shownText(entry), &list);
    item->setData(WholeEntryRole, entry);
}

QString entryOf(const QListWidgetItem &item)
{
    return item.data(WholeEntryRole).toString();
}

} // namespace

// The main window becomes the Qt parent only when owned, but m_main is kept either way for
// centring and the input block. A ctl lookup can yield nullptr, which is why every control is
// checked before use.
frmMerkzettel::frmMerkzettel(QWidget *mainWindow, bool owned, const QString &definitionPath)
    : FormDialog(u"frmMerkzettel"_s, owned ? mainWindow : nullptr, definitionPath)
    , m_main(mainWindow)
    , m_list(ctl<QListWidget>(u"lstMerkzettel"))
    , m_mail(ctl<QLineEdit>(u"txtMail"))
{
    // Because s_loaded is a QPointer, it also becomes null when the window is deleted.
    setAttribute(Qt::WA_DeleteOnClose);
    // Gathers the buttons that are only usable while the list has entries. Controls that are not
    // found are skipped, so setActionsEnabled touches only existing buttons.
    for (const char16_t *name : {u"btnMLoeschen", u"btnALoeschen", u"btnCopy", u"cmdDrucken", u"btnSendMail"}) {
        if (auto *b = ctl<MyButton>(QStringView(name)))
            m_actions.append(b);
    }
    if (auto *b = ctl<MyButton>(u"btnMLoeschen"))
        connect(b, &MyButton::clicked, this, &frmMerkzettel::deleteMarked);
    if (auto *b = ctl<MyButton>(u"btnALoeschen"))
        connect(b, &MyButton::clicked, this, &frmMerkzettel::deleteAll);
    if (auto *b = ctl<MyButton>(u"btnCopy"))
        connect(b, &MyButton::clicked, this, &frmMerkzettel::copyMarkedTitle);
    if (auto *b = ctl<MyButton>(u"btnSendMail"))
        connect(b, &MyButton::clicked, this, &frmMerkzettel::send);
    // The window stops being the loaded one as soon as it unloads, so a RememberTitle call made
    // meanwhile opens a new window instead of reaching this one. dropMailing ends a running
    // mailing, and its result message never comes.
    connect(this, &FormDialog::unloaded, this, [this] {
        // Compared with this, so that a window registered later is not cleared by an older one's
        // unload.
        if (s_loaded == this)
            s_loaded = nullptr;
        setObjectName(QString());
        dropMailing();
    });
    // The most recently constructed window is the one loaded() returns.
    s_loaded = this;
}

frmMerkzettel::~frmMerkzettel()
{
    dropMailing();
}

frmMerkzettel *frmMerkzettel::loaded()
{
    return s_loaded.data();
}

// Reads the whole entries in row order. This is the text that closeRequest writes to the table,
// and it is empty when there is no list control.
QStringList frmMerkzettel::entries() const
{
    QStringList out;
    if (m_list) {
        for (int i = 0; i < m_list->count(); ++i)
            out << entryOf(*m_list->item(i));
    }
    return out;
}

void frmMerkzettel::addEntry(const QString &entry)
{
    if (!m_list)
        return;
    appendEntry(*m_list, entry);
    // Enables the buttons again in case the list had been emptied before.
    setActionsEnabled(true);
}

void frmMerkzettel::loadStep()
{
    // Centred over the main window also when it is not the owner.
    centreOver(m_main);
    if (m_list) {
        for (const QString &entry : LoadMemoList())
            appendEntry(*m_list, entry);
    }
    if (m_mail)
        m_mail->setText(readSettingsField(QLatin1String(EmailAddressField)).value_or(QString()));
}

bool frmMerkzettel::closeRequest()
{
    // The list replaces the table, also when nothing changed; the close is
    // never refused.
    (void)WriteMemoList(entries());
    return true;
}

bool frmMerkzettel::event(QEvent *event)
{
    // Each activation marks the first row, so the delete and copy buttons find a current, selected
    // item. An empty list disables them instead.
    if (event->type() == QEvent::WindowActivate && m_list) {
        if (m_list->count() > 0)
            m_list->setCurrentRow(0);
        else
            setActionsEnabled(false);
    }
    return FormDialog::event(event);
}

void frmMerkzettel::showEvent(QShowEvent *event)
{
    FormDialog::showEvent(event);
    // Shown modally it becomes the active window too, also where no window
    // manager hands out the focus: once the show has reached the platform.
    QTimer::singleShot(0, this, [this] { activateWindow(); });
}

void frmMerkzettel::setActionsEnabled(bool enabled)
{
    for (MyButton *b : std::as_const(m_actions))
        b->setEnabled(enabled);
}

void frmMerkzettel::deleteMarked()
{
    // A current row of at least 0 guarantees that currentItem exists, and the item must also be
    // selected.
    if (!m_list || m_list->currentRow() < 0 || !m_list->currentItem()->isSelected())
        return;
    const int row = m_list->currentRow();
    delete m_list->takeItem(row);
    if (m_list->count() == 0) {
        setActionsEnabled(false);
        return;
    }
    // Keeps the mark at the same position, or on the new last row. For example, with 3 rows and
    // row 2 deleted, the count becomes 2 and row 1 is marked.
    m_list->setCurrentRow(std::min(row, m_list->count() - 1));
}

// The table itself is only changed when the window closes.
void frmMerkzettel::deleteAll()
{
    if (m_list)
        m_list->clear();
    setActionsEnabled(false);
}

void frmMerkzettel::copyMarkedTitle()
{
    if (!m_list || !m_list->currentItem() || !m_list->currentItem()->isSelected())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Only the title part goes to the clipboard, not the moment it was remembered.
    clipboard->setText(MemoEntryTitle(entryOf(*m_list->currentItem())));
}

void frmMerkzettel::send()
{
    // The checks run in order: an empty list, then an invalid address, then a mailing that is
    // already running.
    if (!m_list || m_list->count() == 0) {
        (void)shell::MsgBox(this, u"Dein Merkzettel enth\u00e4lt leider keinen Eintrag."_s, u"Fehler!"_s,
                            shell::MessageIcon::Information);
        return;
    }
    const QString address = m_mail ? m_mail->text() : QString();
    if (!IsValidEmailAddress(address)) {
        (void)shell::MsgBox(this, u"Gebe bitte eine g\u00fcltige E-Mail-Adresse ein!"_s, u"Fehler!"_s,
                            shell::MessageIcon::Error);
        return;
    }
    // A second send while one is running is ignored without a message.
    if (m_mailing)
        return;
    m_inputBlock = std::make_unique<TransferInputBlock>(m_main);
    m_mailing = std::make_unique<MemoMailing>();
    // The address is captured by value, so the address saved on success is the one actually sent,
    // even if the field is edited meanwhile.
    connect(m_mailing.get(), &MemoMailing::finished, this,
            [this, address](bool sent) { mailingEnded(address, sent); });
    m_mailing->start(address, MemoText(entries()));
}

void frmMerkzettel::dropMailing()
{
    // The input block goes first, so the windows take input again before the wait for the mailing.
    m_inputBlock.reset();
    m_mailing.reset(); // waits for a cancelled post: about a second at most
}

void frmMerkzettel::mailingEnded(const QString &address, bool sent)
{
    m_inputBlock.reset();
    // Not from within its own signal.
    m_mailing.release()->deleteLater();
    if (!sent) {
        (void)shell::MsgBox(this, u"Merkzettel konnte nicht gesendet werden!"_s, u"Fehler!"_s,
                            shell::MessageIcon::Error);
        return;
    }
    // The address of a successful send is the user's address from now on:
    // the memo window offers it and the fault report sends it.
    (void)writeSettingsField(QLatin1String(EmailAddressField), address);
    (void)shell::MsgBox(this, u"Merkzettel erfolgreich gesendet"_s, u"E-Mail versendet"_s,
                        shell::MessageIcon::Information);
}

void OpenMemoList(QWidget *mainWindow)
{
    // A window that is already open is never shown modally a second time.
    if (frmMerkzettel *open = frmMerkzettel::loaded()) {
        open->showModeless();
        return;
    }
    auto *memo = new frmMerkzettel(mainWindow, true);
    (void)memo->showModal();
}

void RememberTitle(QWidget *mainWindow, const QString &labelText, Qt::MouseButton button)
{
    // A right click on the start hint stores nothing, and neither does any other button on any
    // text.
    const std::optional<QString> title = titleToRemember(labelText);
    if (!title || button != Qt::RightButton)
        return;
    const QString entry = MemoEntryFor(QDateTime::currentDateTime(), *title);
    // The entry goes into the table whether or not a window is open. A window opened afterwards
    // reads it when it loads.
    const bool stored = AddMemoEntry(entry);
    if (frmMerkzettel *open = frmMerkzettel::loaded()) {
        // Its close replaces the table with its list: the list takes the title too.
        if (stored)
            open->addEntry(entry);
        open->showModeless();
        return;
    }
    (new frmMerkzettel(mainWindow, false))->showModeless();
}

void UnloadMemoList()
{
    // The unload runs closeRequest, which writes the list to the table.
    if (frmMerkzettel *open = frmMerkzettel::loaded())
        open->unload();
}

} // namespace tonvista
