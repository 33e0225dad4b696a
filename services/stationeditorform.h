#pragma once

// What the station editor and the add-own-station dialog share as windows:
// the main window disabled while they are open (and the window brought back
// to the front when the main window is clicked), their activate step, their
// captioned fields and their picture buttons.

#include "player/formdialog.h"
#include "player/frmnetradio.h"
#include "services/stationeditorfields.h"
#include "services/stationeditorpicture.h"

#include <QPointer>

#include <functional>

namespace tonvista {

class sevText;

// The lists both windows fill each time they load: ratings "0" to "5",
// "ja"/"nein", countries, languages and every genre of GenreList (the
// empty last one too).
struct StationFieldBoxes {
    sevText *txtBewertung = nullptr;
    sevText *cboFavorit = nullptr;
    sevText *cboLand = nullptr;
    sevText *cboSprache = nullptr;
    std::array<sevText *, GenreBoxCount> cboGenre{};
};
void fillStationFieldLists(const StationFieldBoxes &boxes);

class StationFormDialog : public FormDialog
{
    Q_OBJECT

public:
    // MainWindow: the main window is the owner it stays above. None: a
    // top-level window of its own, centred over the main window all the same.
    enum class Owner { MainWindow, None };

    StationFormDialog(const QString &formName, frmNetRadio *mainWindow, Owner owner,
                      const QString &definitionPath);

    [[nodiscard]] frmNetRadio *mainWindow() const { return m_main; }

protected:
    // The first step of loading: the main window takes no input until
    // enableMainWindow(), whether this window is modal or not. Meanwhile a
    // click on the main window, or its activation, brings this window (or
    // the box it has open) back to the front and gives it the keyboard.
    void disableMainWindow();
    void enableMainWindow();
    void centreOverMainWindow() { centreOver(m_main); }

    // Runs each time the window becomes the active window, but not when it
    // only gets back the activation from a box or dialog it opened itself.
    virtual void activateStep() = 0;

    // Runs handler on each click of the button of that name. The buttons
    // both windows have (cancel, picture chooser, picture check) are wired.
    void onClick(QStringView name, std::function<void()> handler);
    [[nodiscard]] StationPictureFields &picture() { return m_picture; }

    [[nodiscard]] sevText *field(QStringView name) const;
    // A field's text; "" for a field the window does not have.
    [[nodiscard]] QString text(QStringView name) const;
    void setText(QStringView name, const QString &text);
    [[nodiscard]] StationFieldBoxes fieldBoxes() const;
    [[nodiscard]] GenreTexts genreTexts() const;
    void showGenres(const GenreTexts &genres);

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] bool ownsWindow(const QWidget *window) const;
    void comeToFront();

    QPointer<frmNetRadio> m_main;
    // The main window's window-system window while this one disables it.
    QPointer<QWindow> m_blocked;
    StationPictureFields m_picture;
    bool m_backFromOwnWindow = false;
};

} // namespace tonvista
