// The web services in the running program: the checks at start and their
// timers, the update button, the update notice and the info window, with
// the loopback site as the product web site.

#include "servicesfixture.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/olecolor.h"
#include "platform/controls/sevtext.h"
#include "platform/net/httpget.h"
#include "platform/shell/settingsstore.h"
#include "player/frmnetradio.h"
#include "player/helpers.h"
#include "player/paths.h"
#include "app/startup.h"
#include "player/stationlist.h"
#include "catalogue/stationbrowser.h"
#include "services/frminfo.h"
#include "services/frmupdate.h"
#include "tests/support/website.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tonvista;
using namespace servicesfixture;
using tonvista::testsupport::Website;

// Stands in for the desktop's browser and file manager.
class Desktop final : public QObject
{
    Q_OBJECT
public:
    // URLs opened through the http, https and file handlers, fully encoded, in order.
    QStringList opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};

class tst_ServiceWindows final : public QObject
{
    Q_OBJECT

private:
    Website m_site;
    Desktop m_desktop;
    std::unique_ptr<MainProgram> m_program;

    frmNetRadio &window() const { return m_program->window(); }
    QTimer *timer(QStringView name) const { return window().ctl<QTimer>(name); }

    // Timer3's check at start is left running only when asked for.
    void start(bool withTimer3 = false)
    {
        buildProgramPaths();
        m_program = std::make_unique<MainProgram>();
        QCOMPARE(m_program->InitMainWindow(), MainProgram::Outcome::Running);
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        window().move(100, 50);
        // Timer3 runs its check two seconds after start; it is stopped unless the test needs that
        // check.
        if (!withTimer3)
            timer(u"Timer3")->stop();
    }

    static void clearHostSettings()
    {
        // The whole Web group of the user's native settings is removed, so no host from an earlier
        // test remains; init points the program at the site again.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, u"Tonvista"_s, u"Tonvista"_s).remove(u"Web"_s);
    }

    // The mouse moving over a widget, as the window system reports it.
    static void moveOver(QWidget *widget, QPoint at)
    {
        // A move without buttons, sent directly so that the hover handling has run before the next
        // check.
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    // Fires the timer's handlers once at once instead of waiting for its interval.
    static void emitTimeout(QTimer *t) { QVERIFY(QMetaObject::invokeMethod(t, "timeout")); }

private Q_SLOTS:
    void initTestCase()
    {
        MessageLog::answerUnexpected();
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        net::setTimeouts({2s, 2s, 5s});
        QVERIFY(m_site.start());
        // These handlers keep any real browser or file manager from opening during the tests.
        for (const QString &scheme : {u"http"_s, u"https"_s, u"file"_s})
            QDesktopServices::setUrlHandler(scheme, &m_desktop, "open");
    }

    void init()
    {
        // Done before every test, because checksAtStart removes the host settings.
        m_site.useForProgram();
        m_desktop.opened.clear();
        makeWorkingCatalogue();
    }

    void cleanup()
    {
        m_program.reset();
        closePopup();
    }

    // Without a site of its own the program runs neither check at start;
    // with one, both timers run.
    void checksAtStart_data()
    {
        QTest::addColumn<QString>("serviceHost"); // empty: not set
        QTest::addColumn<bool>("running");
        QTest::newRow("no host set") << QString() << false;
        // A .invalid host, with or without a scheme, counts as no site of the program's own.
        QTest::newRow("the reserved default") << u"tonvista.invalid"_s << false;
        QTest::newRow("another reserved name") << u"https://radio.invalid"_s << false;
        QTest::newRow("the loopback site") << u"site"_s << true;
    }
    void checksAtStart()
    {
        QFETCH(QString, serviceHost);
        QFETCH(bool, running);
        clearHostSettings();
        // "site" is a marker meaning the loopback site.
        if (serviceHost == u"site")
            m_site.useForProgram();
        else if (!serviceHost.isEmpty())
            shell::SaveSetting(u"Web"_s, u"ServiceHost"_s, serviceHost);
        start(true);
        QCOMPARE(timer(u"Timer3")->isActive(), running);
        QCOMPARE(timer(u"tmrUpdate")->isActive(), running);
        // tmrUpdate's interval is 60000 ms whether or not it runs.
        QCOMPARE(timer(u"tmrUpdate")->interval(), 60000);
        timer(u"Timer3")->stop();
    }

    // Two seconds after a start with the shipped catalogue the update runs
    // by itself, once; the list then shows the new names.
    void timer3UpdatesTheShippedCatalogue()
    {
        const QString sep = u"\u00b2"_s;
        // Revision 3 with two rows of ten fields, renaming stations 2 and 4.
        m_site.setListUpdate(Website::updateFile(
            u"3"_s, u"01.09.2025"_s,
            {QStringList{u"2"_s, u"Beta Neu"_s, u"http://127.0.0.1/beta"_s, u"Pop"_s, u"AUT"_s, u"Graz"_s,
                         u"ger"_s, u"128"_s, u"?"_s, QString()},
             QStringList{u"4"_s, u"Delta Neu"_s, u"http://127.0.0.1/delta"_s, u"Rock"_s, u"SUI"_s, u"Bern"_s,
                         u"ger"_s, u"192"_s, u"?"_s, QString()}}));
        MessageLog log;
        start(true);
        QVERIFY(timer(u"Timer3")->isActive());
        // Both messages are expected in this order; the wait covers the two seconds before Timer3
        // fires plus the download.
        QTRY_COMPARE_WITH_TIMEOUT(log.texts(),
                                  (QStringList{u"Die Liste der Radiosender ist veraltet und wird jetzt aktualisiert."_s,
                                               u"Die Senderliste wurde erfolgreich aktualisiert."_s}),
                                  10000);
        // Timer3 ran once and stopped itself.
        QVERIFY(!timer(u"Timer3")->isActive());
        const StationListModel *model = stationList()->model();
        QCOMPARE(model->text(model->findStation(2), StationListModel::NameColumn), u"Beta Neu"_s);
        QCOMPARE(settingsField(cataloguePath(), u"Revision"_s), u"3"_s);
    }

    // The update button on the main window, with its second message when
    // the update fails.
    void updateButton_data()
    {
        QTest::addColumn<bool>("served");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("update") << true << QStringList{u"Die Senderliste wurde erfolgreich aktualisiert."_s};
        QTest::newRow("site without the file")
            << false
            << QStringList{u"Fehler beim Auslesen der Listenupdatedatei!"_s,
                           u"Die Senderliste konnte nicht aktualisiert werden!"_s};
    }
    void updateButton()
    {
        QFETCH(bool, served);
        QFETCH(QStringList, messages);
        if (served)
            m_site.setListUpdate(Website::updateFile(
                u"4"_s, u"02.09.2025"_s,
                {QStringList{u"1"_s, u"Alpha Neu"_s, u"http://127.0.0.1/alpha"_s, u"Pop"_s, u"AUT"_s, u"Graz"_s,
                             u"ger"_s, u"128"_s, u"?"_s, QString()},
                 QStringList{u"4"_s, u"Delta Neu"_s, u"http://127.0.0.1/delta"_s, u"Rock"_s, u"SUI"_s, u"Bern"_s,
                             u"ger"_s, u"192"_s, u"?"_s, QString()}}));
        else
            m_site.serveErrorPage(Website::ListUpdatePath);
        start();
        MessageLog log;
        // MyButton3 is the update button.
        QTest::mouseClick(window().ctl<MyButton>(u"MyButton3"), Qt::LeftButton);
        QCOMPARE(log.texts(), messages);
        // Station 1 keeps its old name when the update fails.
        QCOMPARE(stationField(cataloguePath(), 1, u"SenderName"_s), served ? u"Alpha Neu"_s : u"Alpha"_s);
    }

    // While the update downloads, the window goes on (the clock ticks, the
    // popup shows) but takes no input: keys typed meanwhile are dropped.
    // Only its close button acts: it ends the download at once, without a
    // message, and the catalogue stays as it was.
    void downloadKeepsTheWindowGoing()
    {
        // The server holds the connection: only the stall limit or a close ends it.
        net::setTimeouts({2s, 3s, 20s});
        // The announced 5000 bytes never arrive and the connection is held, so the download cannot
        // finish by itself.
        m_site.serve(Website::ListUpdatePath,
                     testsupport::Response().header("Content-Length", "5000").body("1\u00b22\n").hold());
        start();
        MessageLog log;
        const qsizetype before = m_site.requestsTo(Website::ListUpdatePath).size();
        // The keys go to the line edit inside the search box.
        auto *search = window().ctl<sevText>(u"txtSuche")->findChild<QLineEdit *>();
        auto *clock = window().ctl<QLabel>(u"lblZeit");
        QVERIFY(search && clock);
        QStringList clockTexts;
        bool typed = false;
        bool closeClicked = false;
        PopupWatch watch;
        watch.onPass([&] {
            // The watch acts only while the connecting popup shows and after the site has received
            // the request, so it knows the download is under way.
            if (popupText() != u"\nVerbindung herstellen ..."_s
                || m_site.requestsTo(Website::ListUpdatePath).size() == before)
                return;
            // Distinct clock texts are collected; two of them show that the clock ticked during
            // the download.
            if (!clockTexts.contains(clock->text()))
                clockTexts << clock->text();
            if (!typed) {
                typed = true;
                search->setFocus();
                QTest::keyClicks(search, u"Jazz"_s);
                // The info window's button is clicked too, and the later check expects no info
                // window to have opened.
                QTest::mouseClick(window().ctl<MyButton>(u"MyButton6"), Qt::LeftButton); // the info window
            }
            // Once the clock has moved on, the close button.
            if (clockTexts.size() >= 2 && !closeClicked) {
                closeClicked = true;
                QTest::mouseClick(window().ctl<MyButton>(u"Command2"), Qt::LeftButton);
            }
        });

        // Clicking the update button runs the whole download, so when it returns the watch has
        // already acted and the checks below can read its flags.
        QTest::mouseClick(window().ctl<MyButton>(u"MyButton3"), Qt::LeftButton);

        QVERIFY(typed);
        QVERIFY2(clockTexts.size() >= 2, qPrintable(clockTexts.join(u'|')));
        QVERIFY(closeClicked);
        // The typed "Jazz" was dropped.
        QCOMPARE(search->text(), QString());
        QVERIFY(!IsFormLoaded(u"frmInfo"_s));
        QVERIFY(!window().isVisible());
        QCOMPARE(log.texts(), QStringList());
        // One way only: the close came before the first way gave up.
        QCOMPARE(m_site.requestsTo(Website::ListUpdatePath).size(), before + 1);
        // Revision stays at 0 because the held download was never applied.
        QCOMPARE(settingsField(cataloguePath(), u"Revision"_s), u"0"_s);
        net::setTimeouts({2s, 2s, 5s});
    }

    // The notice on the third tick of tmrUpdate, over the main window.
    void updateNoticeCancel()
    {
        // The version ends in a line feed here and not in the next test; both are expected to
        // bring up the notice.
        m_site.setVersion("3.5.0\n");
        start();
        QTimer *tmrUpdate = timer(u"tmrUpdate");
        emitTimeout(tmrUpdate);
        emitTimeout(tmrUpdate);
        // Two ticks neither stop the timer nor ask the site for the version.
        QVERIFY(tmrUpdate->isActive());
        QCOMPARE(m_site.requestsTo(Website::VersionPath).size(), 0);
        const bool shown = withModal<frmUpdate>([&] { emitTimeout(tmrUpdate); }, [&](frmUpdate &notice) {
            QCOMPARE(notice.objectName(), u"frmUpdate"_s);
            QVERIFY(IsFormLoaded(u"FRMUPDATE"_s));
            QCOMPARE(notice.windowTitle(), u" Tonvista Update"_s);
            QCOMPARE(notice.parentWidget(), &window());
            // 100 + 762 / 2 - 383 / 2 and 50 + 665 / 2 - 159 / 2.
            QCOMPARE(notice.pos(), QPoint(290, 303));
            QCOMPARE(notice.ctl<QLabel>(u"Label1")->text(),
                     u"Es steht eine neue Version von Tonvista zum Download bereit"_s);
            auto *download = notice.ctl<MyButton>(u"Command1");
            QCOMPARE(download->text(), u"Tonvista beenden und neue Installationsdatei herunterladen"_s);
            QCOMPARE(download->toolTip(), u"Installationsdatei downloaden"_s);
            auto *cancel = notice.ctl<MyButton>(u"MyButton1");
            QCOMPARE(cancel->text(), u"Abbrechen"_s);
            QCOMPARE(cancel->toolTip(), u"Update abbrechen"_s);
            QTest::mouseClick(cancel, Qt::LeftButton);
            QVERIFY(!notice.isVisible());
        });
        QVERIFY(shown);
        // Cancelling stops tmrUpdate, so no further notice comes.
        QVERIFY(!tmrUpdate->isActive());
        QVERIFY(window().isVisible());
        QVERIFY(!IsFormLoaded(u"frmUpdate"_s));
        QCOMPARE(m_site.requestsTo(Website::VersionPath).size(), 1);
        QCOMPARE(m_desktop.opened, QStringList());
    }

    // Its first button opens the download page and ends the program.
    void updateNoticeDownload()
    {
        m_site.setVersion("3.5.0");
        start();
        QSignalSpy closing(&window(), &frmNetRadio::aboutToClose);
        QTimer *tmrUpdate = timer(u"tmrUpdate");
        emitTimeout(tmrUpdate);
        emitTimeout(tmrUpdate);
        QVERIFY(withModal<frmUpdate>([&] { emitTimeout(tmrUpdate); }, [&](frmUpdate &notice) {
            QTest::mouseClick(notice.ctl<MyButton>(u"Command1"), Qt::LeftButton);
        }));
        // The download page lies at the site's base plus /pages/download.php.
        QCOMPARE(m_desktop.opened, QStringList{m_site.base() + u"/pages/download.php"_s});
        QCOMPARE(closing.size(), 1);
        QVERIFY(!window().isVisible());
        // No override cursor is left behind after the program ends.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The station menu's "... als fehlerhaft melden" reports the row's
    // station: the site's page with the report reaches the browser.
    void contextMenuReportsTheStation()
    {
        // extra2 holds the address the report needs.
        makeWorkingCatalogue({{u"extra2"_s, u"hoerer@example.de"_s}});
        start();
        QTreeView *list = window().ctl<QTreeView>(u"ListView1");
        const int row = stationList()->model()->findStation(2);
        const QPoint at = list->visualRect(stationList()->model()->index(row, StationListModel::NameColumn)).center();
        // The right click goes to the centre of station 2's name cell in the list's viewport.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        QMenu *menu = m_program->browser()->stationMenu();
        QVERIFY(menu->isVisible());
        // The report is the third action of the station menu.
        QAction *report = menu->actions().value(2);
        QCOMPARE(report->text(), u"Markierten Radiosender als fehlerhaft melden"_s);
        MessageLog log;
        report->trigger();
        // The menu is hidden so that it doesn't stay open into the next test.
        menu->hide();
        QCOMPARE(log.texts(), QStringList());
        // The browser receives the address with '.' unescaped, as in tst_faultreport; the stream
        // URL has its reserved characters escaped.
        QCOMPARE(m_desktop.opened, QStringList{m_site.base() + u"/sender/fehler.html?hoerer%40example.de%C2%A7Beta"
                                                              u"%20%28Nr%202%29%C2%A7http%3A%2F%2F127.0.0.1%2Fstream2"_s});
    }

    // The info window over the shipped catalogue, as at a first start.
    void infoWindow()
    {
        // Removing the data folder gives the state of a first start.
        QDir(dataFolder()).removeRecursively();
        // An empty AuthorHost makes the credit label open the .invalid author host expected at the
        // end.
        shell::SaveSetting(u"Web"_s, u"AuthorHost"_s, QString());
        start();
        const bool shown = withModal<frmInfo>(
            [&] { QTest::mouseClick(window().ctl<MyButton>(u"MyButton6"), Qt::LeftButton); },
            [&](frmInfo &info) {
                QCOMPARE(info.windowTitle(), u" Info Tonvista"_s);
                QCOMPARE(info.parentWidget(), &window());
                QVERIFY(IsFormLoaded(u"FRMINFO"_s));
                // 100 + 762 / 2 - 522 / 2 and 50 + 665 / 2 - 377 / 2.
                QCOMPARE(info.pos(), QPoint(220, 194));
                const QStringList fields = {u"txtVersion"_s, u"sevTextListeDatum(0)"_s, u"sevTextListeDatum(1)"_s,
                                            u"txtPfadAufnahmen"_s};
                QStringList texts;
                for (const QString &name : fields) {
                    auto *field = info.ctl<sevText>(name);
                    QVERIFY2(field && field->isReadOnly(), qPrintable(name));
                    // Each field is read as its caption, a blank, then its text.
                    texts << field->caption() + u' ' + field->text();
                }
                QCOMPARE(texts, (QStringList{u"Programm-Version: 3.4.0"_s, u"Senderliste-Datum: 01.06.2025"_s,
                                             u"Senderliste-Version: 0"_s,
                                             u"Pfad-Aufnahmen: "_s + dataFolder() + u"Aufnahmen/"_s}));

                auto *site = info.ctl<MyButton>(u"MyButton1");
                QCOMPARE(site->text(), m_site.base() + u'/');
                QCOMPARE(site->toolTip(), u"Zur Website von Tonvista"_s);
                QTest::mouseClick(site, Qt::LeftButton);
                // The site button and then the explorer button open their URLs, which is the order
                // checked after the window closes.
                QTest::mouseClick(info.ctl<MyButton>(u"btnExplorer"), Qt::LeftButton);

                auto *credit = info.ctl<QLabel>(u"Label1");
                moveOver(credit, credit->rect().center());
                // Hovering the credit label changes its text colour, and moving to the window's
                // lower-left corner brings the other colour back.
                QCOMPARE(credit->palette().color(QPalette::WindowText), oleColor(0x00FF00));
                moveOver(&info, QPoint(5, info.height() - 5));
                QCOMPARE(credit->palette().color(QPalette::WindowText), oleColor(0xE0E0E0));
                // Clicking the credit label opens the author host, the last URL expected.
                QTest::mouseClick(credit, Qt::LeftButton);
            });
        QVERIFY(shown);
        QVERIFY(!IsFormLoaded(u"frmInfo"_s));
        QCOMPARE(m_desktop.opened,
                 (QStringList{m_site.base() + u'/', QUrl::fromLocalFile(dataFolder() + u"Aufnahmen/"_s).toString(),
                              u"https://autor.tonvista.invalid/"_s}));
    }
    // The update file limits no field: the info window's fields show the
    // catalogue's date and version whole, however long.
    void infoWindowFieldsKeepLongTexts()
    {
        // The date and the revision are each over 40000 characters, and the revision holds markup;
        // both are expected back unchanged.
        const QString date = u"01.06.2025 "_s + QString(40000, u'd');
        const QString revision = u"<b>7</b>"_s + QString(40000, u'r');
        makeWorkingCatalogue({{u"Datum"_s, date}, {u"Revision"_s, revision}});
        start();
        QStringList texts;
        const bool shown = withModal<frmInfo>(
            [&] { QTest::mouseClick(window().ctl<MyButton>(u"MyButton6"), Qt::LeftButton); },
            [&](frmInfo &info) {
                for (const auto name : {u"sevTextListeDatum(0)", u"sevTextListeDatum(1)"})
                    texts << info.ctl<sevText>(name)->text();
            });
        QVERIFY(shown);
        QCOMPARE(texts, (QStringList{date, revision}));
    }
};

QTEST_MAIN(tst_ServiceWindows)
#include "tst_servicewindows.moc"
