#pragma once

// What the mouse does on the station list: a left click makes the row's
// station the current one, the mouse over a row shows its properties in the
// hover panel, a right click makes the row's station current and opens the
// station context menu, whose last entry highlights a random row.

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QPoint;
class QTreeView;
class QWidget;

namespace tonvista {

class StationList;

struct ListInteractionControls {
    QPointer<QWidget> window;      // the main window: the menu's owner
    QPointer<QTreeView> listView1;
    QPointer<QWidget> command1;    // the booster button, enabled by a left click
    // The hover panel: fraToolTip with Shape1 behind it, and its fields.
    QPointer<QWidget> fraToolTip;
    QPointer<QWidget> shape1;
    QPointer<QLabel> lblSendername;
    QPointer<QLabel> lblBitrateX;
    QPointer<QLabel> lblGenreX;
    QPointer<QLabel> imgLandX;
    QPointer<QLabel> imgFavoritX;
    QPointer<QLabel> lblBeschreibungX;
};

// A whole number from low to high (low <= high), each as likely.
[[nodiscard]] int Zufallszahl(int low, int high);

class ListInteraction final : public QObject
{
    Q_OBJECT

public:
    ListInteraction(const ListInteractionControls &controls, StationList &list, QObject *parent = nullptr);

    // The list's click, mouse moves and button releases to their handlers;
    // the menu's entries to theirs.
    void connectControls();

    // The station context menu Menue: entries 0 "Markierten Radiosender
    // bearbeiten", 2 "... als fehlerhaft melden" and 4 "Radiosender zufällig
    // aussuchen ...", separators between them.
    [[nodiscard]] QMenu *menu() const;
    // Start-up: the menu's entries 0, 2 and 4 show their pictures.
    void SetStationMenuBitmaps();

    // Left click: the selected row's station becomes CurrentStation.
    void ListClick();
    // The hover panel for the mouse at a point of the list's viewport.
    void ListMouseMove(const QPoint &viewportPos);
    // A button went up over the list: the right one reads the selected
    // row's station and opens the menu at globalPos.
    void ListMouseUp(Qt::MouseButton button, const QPoint &globalPos);
    // Highlights a random row of two or more; CurrentStation stays.
    void ZufallsSender();

    // The name of the station the hover panel last showed, or "": the
    // panel's key. The list's tooltip shows it.
    [[nodiscard]] const QString &hoverKey() const { return m_hoverKey; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // A click on a row has read its station into CurrentStation.
    void currentStationChanged();
    void editStationRequested();
    void reportStationRequested();

private:
    void readSelectedStation();
    void showPanel(bool shown);
    void fillPanel(int row);
    void setHoverKey(const QString &key);
    // The whole name of a row's station, its hover key.
    [[nodiscard]] QString wholeName(int row);
    // The skin's shape leaves part of the panel's place out: the window
    // takes the panel into its shape while it shows.
    void panelShown();
    void panelHidden();

    ListInteractionControls m_c;
    StationList &m_list;
    QPointer<QMenu> m_menu;
    QAction *m_entries[3] = {};
    QRegion m_shapeWithoutPanel;
    QRegion m_shapeWithPanel;
    QString m_hoverKey;
    // The last long name read from the file, for the row it was read for.
    struct WholeName {
        int number = 0;
        QString listed;
        QString whole;
    } m_wholeName;
};

} // namespace tonvista
