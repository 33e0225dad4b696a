#pragma once

// What the web services' tests share: the messages the program showed,
// with the status popup as it stood at that moment, and a catalogue with
// a few stations.

#include "platform/db/database.h"
#include "platform/shell/messagebox.h"
#include "player/frmstatus.h"
#include "tests/db/catalogueFixture.h"

#include <QTest>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QList>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

namespace servicesfixture {

struct Shown
{
    QString text;
    QString title;
    tonvista::shell::MessageIcon icon;
    QString popup; // the popup's text, empty when it was not shown
    bool popupTimer = false;
};

inline QString popupText()
{
    const tonvista::frmStatus *popup = tonvista::frmStatus::loaded();
    return popup && popup->isVisible() ? popup->lblStatus()->text() : QString();
}

// Every message box the program asks for, answered with answer.
class MessageLog final
{
public:
    explicit MessageLog(tonvista::shell::MessageResult answer = tonvista::shell::MessageResult::Ok)
    {
        tonvista::shell::setMessageHandler([this, answer](const tonvista::shell::MessageRequest &r) {
            const tonvista::frmStatus *popup = tonvista::frmStatus::loaded();
            m_shown.append({r.text, r.title, r.icon, popupText(), popup && popup->Timer1()->isActive()});
            if (m_onMessage)
                m_onMessage(r);
            return answer;
        });
    }
    ~MessageLog() { answerUnexpected(); }

    // A box nobody waits for would block the test: answered and noted.
    static void answerUnexpected()
    {
        tonvista::shell::setMessageHandler([](const tonvista::shell::MessageRequest &r) {
            qWarning("unexpected message box: %s", qPrintable(r.text));
            return tonvista::shell::MessageResult::Ok;
        });
    }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    [[nodiscard]] const QList<Shown> &shown() const { return m_shown; }
    [[nodiscard]] QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : m_shown)
            out << s.text;
        return out;
    }
    void clear() { m_shown.clear(); }
    void onMessage(std::function<void(const tonvista::shell::MessageRequest &)> f) { m_onMessage = std::move(f); }

private:
    QList<Shown> m_shown;
    std::function<void(const tonvista::shell::MessageRequest &)> m_onMessage;
};

// Each text the popup shows while the program lets the window messages
// through (a timer of 0 ms runs at every pass), in order, without repeats.
class PopupWatch final
{
public:
    PopupWatch()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const QString text = popupText();
            if (!text.isEmpty() && (m_seen.isEmpty() || m_seen.last() != text))
                m_seen.append(text);
            if (m_onPass)
                m_onPass();
        });
        m_timer.start();
    }
    [[nodiscard]] const QStringList &seen() const { return m_seen; }
    void onPass(std::function<void()> f) { m_onPass = std::move(f); }

private:
    QTimer m_timer;
    QStringList m_seen;
    std::function<void()> m_onPass;
};

inline void closePopup()
{
    if (tonvista::frmStatus *popup = tonvista::frmStatus::loaded())
        popup->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One field of a table row as text; "<none>" when there is no such row,
// "<null>" for Null.
inline QString field(const QString &path, const QString &sql, const QVariantList &params, const QString &name)
{
    tonvista::db::Database db;
    if (!db.open(path, tonvista::db::Sharing::Shared, tonvista::db::Access::ReadOnly))
        return u"<cannot open>"_s;
    tonvista::db::Recordset rs;
    if (!rs.open(db, sql, tonvista::db::RecordsetKind::Snapshot, params) || rs.isEof())
        return u"<none>"_s;
    const auto value = rs.value(name);
    if (!value)
        return u"<no field>"_s;
    return value->isNull() ? u"<null>"_s : value->toString();
}

inline QString stationField(const QString &path, int nr, const QString &name)
{
    return field(path, u"SELECT * FROM liste WHERE nr = ?"_s, {nr}, name);
}

inline QString settingsField(const QString &path, const QString &name)
{
    return field(path, u"SELECT * FROM einstellungen"_s, {}, name);
}

inline int rowCount(const QString &path, const QString &table)
{
    return field(path, u"SELECT count(*) AS n FROM "_s + table, {}, u"n"_s).toInt();
}


// The running program's working catalogue in the test's own HOME.
inline QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Tonvista/"_s;
}

inline QString cataloguePath()
{
    return dataFolder() + u"list.tvl"_s;
}

// Three stations (1 Alpha, 2 Beta, 4 Delta, the one a first start selects)
// and the settings row's fields as given (an invalid QVariant stores Null).
inline void makeWorkingCatalogue(const QVariantMap &settings = {})
{
    QDir(dataFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(dataFolder()));
    fixture::makeCatalogue(cataloguePath(), {fixture::station(1, u"Alpha"_s), fixture::station(2, u"Beta"_s),
                                             fixture::station(4, u"Delta"_s)});
    tonvista::db::Database db;
    QVERIFY(db.open(cataloguePath(), tonvista::db::Sharing::Exclusive, tonvista::db::Access::Writable));
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        QVERIFY2(db.execute(u"UPDATE einstellungen SET %1 = ?"_s.arg(it.key()), {it.value()}),
                 qPrintable(db.lastError()));
    QVERIFY(db.close());
}

// Runs body on the modal window that trigger opens (from within its event
// loop) and closes the window afterwards if body left it open.
template<class Dialog>
bool withModal(const std::function<void()> &trigger, const std::function<void(Dialog &)> &body)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ran = true;
        (void)QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); });
        body(*dialog);
        if (dialog->isVisible())
            dialog->unload();
    });
    trigger();
    return ran;
}

} // namespace servicesfixture
