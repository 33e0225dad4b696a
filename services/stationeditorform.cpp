#include "services/stationeditorform.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "player/codetables.h"
#include "player/frmnetradio.h"
#include "player/paths.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace tonvista {

StationFormDialog::StationFormDialog(const QString &formName, frmNetRadio *mainWindow, Owner owner,
                                     const QString &definitionPath)
    : FormDialog(formName, owner == Owner::MainWindow ? mainWindow : nullptr, definitionPath)
    , m_main(mainWindow)
    , m_picture(this, field(u"txtSenderBild"), ctl<QLabel>(u"Image1"))
{
    onClick(u"MyButton1", [this] { unload(); });
    onClick(u"btnBild", [this] { m_picture.choosePicture(); });
    onClick(u"btnPictureGo", [this] { m_picture.checkPicture(); });
}

void StationFormDialog::disableMainWindow()
{
    if (!m_main)
        return;
    m_main->setEnabled(false);
    // Disabling a window disables the windows it owns too; this one stays usable.
    setEnabled(true);
    // A window manager raises the main window it is clicked on over a window
    // it does not know as that one's owner, where it would take no input.
    // Its window-system window hears of the click and the keyboard first,
    // whatever control is under the mouse.
    m_blocked = m_main->windowHandle();
    if (m_blocked)
        m_blocked->installEventFilter(this);
}

void StationFormDialog::enableMainWindow()
{
    if (m_blocked)
        m_blocked->removeEventFilter(this);
    m_blocked = nullptr;
    if (m_main)
        m_main->setEnabled(true);
}

bool StationFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_blocked && isVisible()
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress))
        comeToFront();
    return FormDialog::eventFilter(watched, event);
}

void StationFormDialog::comeToFront()
{
    raise();
    // A box this window has open is the one that takes the input.
    QWidget *front = QApplication::activeModalWidget();
    if (!front)
        front = this;
    else if (front != this)
        front->raise();
    front->activateWindow();
}

void StationFormDialog::onClick(QStringView name, std::function<void()> handler)
{
    if (auto *b = ctl<MyButton>(name))
        connect(b, &MyButton::clicked, this, std::move(handler));
}

sevText *StationFormDialog::field(QStringView name) const
{
    return ctl<sevText>(name);
}

QString StationFormDialog::text(QStringView name) const
{
    const sevText *f = field(name);
    return f ? f->text() : QString();
}

void StationFormDialog::setText(QStringView name, const QString &value)
{
    if (sevText *f = field(name))
        f->setText(value);
}

void fillStationFieldLists(const StationFieldBoxes &boxes)
{
    if (boxes.txtBewertung) {
        for (int rating = 0; rating <= 5; ++rating)
            boxes.txtBewertung->addItem(QString::number(rating));
    }
    if (boxes.cboFavorit) {
        boxes.cboFavorit->addItem(favouriteText(true));
        boxes.cboFavorit->addItem(favouriteText(false));
    }
    if (boxes.cboLand)
        FillCountryCombo(*boxes.cboLand);
    if (boxes.cboSprache)
        FillLanguageCombo(*boxes.cboSprache);
    const QStringList &genres = GenreList();
    for (sevText *box : boxes.cboGenre) {
        if (!box)
            continue;
        for (const QString &genre : genres)
            box->addItem(genre);
    }
}

StationFieldBoxes StationFormDialog::fieldBoxes() const
{
    StationFieldBoxes boxes;
    boxes.txtBewertung = field(u"txtBewertung");
    boxes.cboFavorit = field(u"cboFavorit");
    boxes.cboLand = field(u"cboLand");
    boxes.cboSprache = field(u"cboSprache");
    for (int i = 0; i < GenreBoxCount; ++i)
        boxes.cboGenre[std::size_t(i)] = field(u"cboGenre(%1)"_s.arg(i));
    return boxes;
}

GenreTexts StationFormDialog::genreTexts() const
{
    GenreTexts texts;
    const StationFieldBoxes boxes = fieldBoxes();
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = boxes.cboGenre[i] ? boxes.cboGenre[i]->text() : QString();
    return texts;
}

void StationFormDialog::showGenres(const GenreTexts &genres)
{
    const StationFieldBoxes boxes = fieldBoxes();
    for (std::size_t i = 0; i < genres.size(); ++i) {
        if (boxes.cboGenre[i])
            boxes.cboGenre[i]->setText(genres[i]);
    }
}

void StationFormDialog::showEvent(QShowEvent *event)
{
    FormDialog::showEvent(event);
    // Where no window manager gives a new window the keyboard, it takes it.
    activateWindow();
}

bool StationFormDialog::ownsWindow(const QWidget *window) const
{
    for (const QWidget *w = window; w; w = w->parentWidget()) {
        if (w == this)
            return w != window;
    }
    return false;
}

bool StationFormDialog::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        // The window now active is already known when the old one hears of it.
        m_backFromOwnWindow = ownsWindow(QApplication::activeWindow());
        break;
    case QEvent::WindowActivate: {
        const bool back = std::exchange(m_backFromOwnWindow, false);
        const bool handled = FormDialog::event(event);
        if (!back)
            activateStep();
        return handled;
    }
    default:
        break;
    }
    return FormDialog::event(event);
}

} // namespace tonvista
