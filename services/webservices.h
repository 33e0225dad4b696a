#pragma once

// The web services on the main window: the update button and Timer3's
// catalogue check, tmrUpdate's version check, the memo button and the
// title label's right click, the info button.

#include <QObject>
#include <QPointer>

namespace tonvista {

class frmNetRadio;
class VersionCheck;

class WebServices final : public QObject
{
    Q_OBJECT

public:
    explicit WebServices(frmNetRadio *mainWindow, QObject *parent = nullptr);

    // Binds the controls. While no product site is set up (the service
    // host is the reserved default) Timer3 and tmrUpdate are stopped: the
    // two checks at start would only end in error boxes.
    void connectWindow();
    // The main window's unload: a running update stops, the memo window
    // closes and writes its table.
    void shutDown();

    [[nodiscard]] VersionCheck *versionCheck() const { return m_versionCheck; }

    // The context menu's "Markierten Radiosender als fehlerhaft melden".
    void reportCurrentStation();

private:
    QPointer<frmNetRadio> m_window;
    VersionCheck *m_versionCheck = nullptr;
};

} // namespace tonvista
