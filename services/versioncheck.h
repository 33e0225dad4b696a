#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;

namespace tonvista {

// Whether the version file's text announces another version than local:
// the text trimmed of spaces, its first five characters compared. A text
// that does not begin with a version number (digits with dots, such as an
// error page of the site) counts as empty and announces nothing.
[[nodiscard]] bool versionFileAnnouncesUpdate(const QString &fileText, const QString &localVersion);

// The program version check on the main window's tmrUpdate (a minute):
// its third tick stops the timer and fetches the version file once; when
// it names another version, showNotice opens the update notice.
class VersionCheck final : public QObject
{
    Q_OBJECT

public:
    VersionCheck(QTimer *tmrUpdate, std::function<void()> showNotice, QObject *parent = nullptr);

    // tmrUpdate's tick.
    void tick();
    [[nodiscard]] int UpdateTickCount() const { return m_updateTickCount; }

private:
    void check();

    QPointer<QTimer> m_tmrUpdate;
    std::function<void()> m_showNotice;
    qint16 m_updateTickCount = 0;
};

} // namespace tonvista
