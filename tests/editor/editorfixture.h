#pragma once

// What the editor tests share: the running program over a catalogue of a
// few rows, the message boxes it shows, the browser it asks, the rows as
// the file holds them.

#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "platform/db/database.h"
#include "platform/shell/messagebox.h"
#include "player/formdialog.h"
#include "player/frmnetradio.h"
#include "app/startup.h"
#include "player/stationlist.h"
#include "tests/db/catalogueFixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace editorfixture {

using namespace Qt::StringLiterals;

inline QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Tonvista/"_s;
}

inline QString cataloguePath()
{
    return dataFolder() + u"list.tvl"_s;
}

// A free own-station row: no name, no address, not of the catalogue.
inline QVariantMap freeSlotRow(int nr, const QVariantMap &overrides = {})
{
    QVariantMap row = fixture::station(nr, QString(), {{u"SenderUrl"_s, QVariant()}, {u"standard"_s, 0},
                                                       {u"Genre"_s, QString()}, {u"Land"_s, QString()},
                                                       {u"Sprache"_s, QString()}, {u"Bitrate"_s, QString()},
                                                       {u"Ort"_s, QString()}});
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// The working catalogue of the program, made afresh.
inline void makeWorkingCatalogue(const QList<QVariantMap> &rows)
{
    QDir(dataFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(dataFolder()));
    fixture::makeCatalogue(cataloguePath(), rows);
}

// Every field of a liste row as the file holds it (Null as an invalid
// QVariant); empty when there is no such row.
inline QVariantMap storedRow(int nr)
{
    tonvista::db::Database db;
    if (!db.open(cataloguePath(), tonvista::db::Sharing::Shared, tonvista::db::Access::ReadOnly))
        return {};
    tonvista::db::Recordset rs;
    QVariantMap row;
    if (rs.open(db, u"SELECT * FROM liste WHERE nr = ?"_s, tonvista::db::RecordsetKind::Snapshot, {nr})
        && !rs.isEof()) {
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.value(i).value_or(QVariant());
            row.insert(rs.fieldName(i), v.isNull() ? QVariant() : v);
        }
    }
    rs.close();
    db.close();
    return row;
}

// The names of the station list's rows, top to bottom.
inline QStringList listedNames()
{
    QStringList names;
    tonvista::StationList *list = tonvista::stationList();
    for (int r = 0; list && r < list->model()->rowCount(); ++r)
        names << list->model()->row(r).senderName;
    return names;
}

// A click on a row (0-based) of the main window's station list, as the
// user gives it.
inline void clickListRow(tonvista::frmNetRadio &window, int row, Qt::MouseButton button)
{
    auto *view = window.ctl<QTreeView>(u"ListView1");
    QVERIFY(view && row < view->model()->rowCount());
    const QRect r = view->visualRect(view->model()->index(row, tonvista::StationListModel::NameColumn));
    QTest::mouseClick(view->viewport(), button, {}, r.center());
}

// A window's field text, its button clicked, its picture's size.
inline QString fieldText(const tonvista::FormDialog &window, const QString &name)
{
    const auto *f = window.ctl<tonvista::sevText>(name);
    return f ? f->text() : u"<missing>"_s;
}

inline void clickButton(const tonvista::FormDialog &window, const QString &name)
{
    auto *b = window.ctl<tonvista::MyButton>(name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

inline QSize pictureSize(const tonvista::FormDialog &window)
{
    const auto *image = window.ctl<QLabel>(u"Image1"_s);
    return image && !image->pixmap().isNull() ? image->pixmap().size() : QSize();
}

struct Shown {
    QString text;
    QString title;
    tonvista::shell::MessageIcon icon;

    [[nodiscard]] QString line() const { return title + u'|' + text; }
};

// Stands in for the user at the message boxes: records each one and
// answers a question as told.
class Boxes
{
public:
    Boxes()
    {
        tonvista::shell::setMessageHandler([this](const tonvista::shell::MessageRequest &r) {
            shown.append({r.text, r.title, r.icon});
            return r.buttons == tonvista::shell::MessageButtons::YesNo ? answer
                                                                       : tonvista::shell::MessageResult::Ok;
        });
    }
    ~Boxes() { tonvista::shell::setMessageHandler({}); }
    Boxes(const Boxes &) = delete;
    Boxes &operator=(const Boxes &) = delete;

    [[nodiscard]] QStringList lines() const
    {
        QStringList all;
        for (const Shown &s : shown)
            all << s.line();
        return all;
    }

    QList<Shown> shown;
    tonvista::shell::MessageResult answer = tonvista::shell::MessageResult::Yes;
};

// Stands in for the browser: records every address it is asked to open.
class Browser : public QObject
{
    Q_OBJECT
public:
    Browser()
    {
        for (const QString &scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~Browser() override
    {
        for (const QString &scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url.toString(); }

private:
    static QStringList schemes() { return {u"http"_s, u"https"_s, u"file"_s, u"ftp"_s, u"javascript"_s}; }
};

// The program's active window is this one (the window system's word for
// it may come before the program's).
inline bool waitUntilActive(QWidget *window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
}

// Acts once on the first modal window of type T to come up, as a user
// would: it looks every 10 ms while the test waits in the opener.
template<class T>
class AtModal final
{
public:
    explicit AtModal(std::function<void(T &)> act)
        : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!window)
                return;
            m_timer.stop();
            m_ran = true;
            m_act(*window);
        });
        m_timer.start(10);
    }
    [[nodiscard]] bool ran() const { return m_ran; }

private:
    std::function<void(T &)> m_act;
    QTimer m_timer;
    bool m_ran = false;
};

// How a window that an opener shows modally over the main window looked
// while it was open.
struct OpenedLook {
    bool modal = false;
    QString title;
    bool mainEnabled = true;
    bool enabled = false;
    QPoint gap; // its centre less the main window's

    // Centred to the pixel that halving the sizes leaves.
    [[nodiscard]] bool centred() const { return qAbs(gap.x()) <= 2 && qAbs(gap.y()) <= 2; }
    [[nodiscard]] QString gapText() const { return u"%1,%2"_s.arg(gap.x()).arg(gap.y()); }
};

// Clicks opener, looks at the modal window of type T it opens (also
// through look), then presses its "Abbrechen" (MyButton1).
template<class T>
OpenedLook openAndCancel(QWidget *opener, QWidget &main, const std::function<void(T &)> &look)
{
    OpenedLook seen;
    AtModal<T> user([&](T &window) {
        seen.modal = true;
        seen.title = window.windowTitle();
        seen.mainEnabled = main.isEnabled();
        seen.enabled = window.isEnabled();
        seen.gap = window.frameGeometry().center() - main.frameGeometry().center();
        look(window);
        QTest::mouseClick(window.template ctl<QWidget>(u"MyButton1"_s), Qt::LeftButton);
        if (window.isVisible())
            window.unload();
    });
    if (opener)
        QTest::mouseClick(opener, Qt::LeftButton);
    return seen;
}

// The running program with its main window shown.
inline std::unique_ptr<tonvista::MainProgram> startProgram()
{
    auto program = std::make_unique<tonvista::MainProgram>();
    if (program->InitMainWindow() != tonvista::MainProgram::Outcome::Running)
        return nullptr;
    program->window().show();
    // Active before a window of its own opens over it, so no late
    // activation of the main window takes the editor's away.
    program->window().activateWindow();
    if (!waitUntilActive(&program->window()))
        return nullptr;
    return program;
}

} // namespace editorfixture
