/*
 * Tests the net-radio window frmNetRadio and the free helpers around it: the image-to-region mask,
 * the drag and start-place arithmetic, the two views, the list-size toggle, web links, hover
 * colours, the clock, and minimising and closing. Window tests build a frmNetRadio, look up its
 * named child controls with ctl, click them through Qt Test, and read geometry, masks, tooltips,
 * tags and label colours back. Browser takes over URL opening for the schemes involved, so link
 * tests record addresses instead of launching anything, and a message handler captures the
 * dialogs. Positions are given in pixels or in twips at 15 twips per pixel, as the paired numbers
 * show.
 */
#include "player/frmnetradio.h"

#include "platform/controls/mybutton.h"
#include "platform/shell/messagebox.h"
#include "platform/shell/settingsstore.h"
#include "player/frmmain.h"
#include "player/weblinks.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace tonvista;

// Stands in for the browser: records every address it is asked to open.
class Browser : public QObject
{
    Q_OBJECT
public:
    Browser()
    {
        // Registers this object for every listed scheme, so a QDesktopServices::openUrl on any of
        // them calls open instead of a real handler. Schemes the window must refuse are included,
        // so that a wrongly opened address shows up in opened.
        for (auto scheme : {u"http"_s, u"https"_s, u"file"_s, u"ftp"_s, u"javascript"_s})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~Browser() override
    {
        // Unregistering restores the default handling, so later tests and later Browser instances
        // start clean.
        for (auto scheme : {u"http"_s, u"https"_s, u"file"_s, u"ftp"_s, u"javascript"_s})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList opened;
public Q_SLOTS:
    // Receives each address that openUrl passes on, stored as text for exact comparison.
    void open(const QUrl &url) { opened << url.toString(); }
};

class tst_MainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void regionFromImage();
    void bothViews();
    void listSizeToggledTwice();
    void dragArithmetic_data();
    void dragArithmetic();
    void startPlace_data();
    void startPlace();
    void dragOnlyByTheFace();
    void stationWebsite_data();
    void stationWebsite();
    void productSiteAndHelp();
    void hoverColours();
    void clock();
    void closeAndMinimise();
};

void tst_MainWindow::regionFromImage()
{
    // 6 x 3, K = key colour:  K . . K . K  /  K K K K K K  /  . K K K K .
    const QColor key(0, 0, 13);
    // Key-coloured pixels are cut out and the rest forms the region. Row 0 keeps x 1-2 and x 4,
    // row 1 is all key colour, and row 2 keeps x 0 and x 5, which the four rectangles below
    // describe.
    QImage img(6, 3, QImage::Format_RGB32);
    img.fill(QColor(58, 58, 58));
    for (QPoint p : {QPoint(0, 0), QPoint(3, 0), QPoint(5, 0), QPoint(1, 2), QPoint(2, 2),
                     QPoint(3, 2), QPoint(4, 2)})
        img.setPixelColor(p, key);
    for (int x = 0; x < 6; ++x)
        img.setPixelColor(x, 1, key);
    const QRegion r = CreateRegionFromImage(img, key);
    QRegion expected;
    expected += QRect(1, 0, 2, 1);
    expected += QRect(4, 0, 1, 1);
    expected += QRect(0, 2, 1, 1);
    expected += QRect(5, 2, 1, 1);
    QCOMPARE(r, expected);

    // A colour that is nowhere leaves the whole image; one that is
    // everywhere leaves nothing.
    QCOMPARE(CreateRegionFromImage(img, QColor(200, 132, 229)), QRegion(img.rect()));
    img.fill(key);
    // An image filled entirely with the key colour leaves an empty region.
    QVERIFY(CreateRegionFromImage(img, key).isEmpty());
}

void tst_MainWindow::bothViews()
{
    frmNetRadio w;
    // definitionError reports problems in building the form; its text is printed when the check
    // fails.
    QVERIFY2(w.definitionError().isEmpty(), qPrintable(w.definitionError()));
    // The window is sized to its skin picture, and the key colour then cuts the see-through edges
    // into the mask.
    w.sizeToPicture();
    w.ApplyTransparentColor(frmNetRadio::keyColour());
    QCOMPARE(w.size(), QSize(762, 665));
    const QRegion shaped = w.mask();
    // The corners are see-through, the face and its controls are not.
    QVERIFY(!shaped.contains(QPoint(0, 0)));
    QVERIFY(!shaped.contains(QPoint(761, 664)));
    // The probes put the face at x 5 to 756 and y 0 to 656, which matches the bounding rect
    // checked below: 5 + 752 - 1 = 756 and 0 + 657 - 1 = 656.
    QVERIFY(!shaped.contains(QPoint(4, 300)));
    QVERIFY(shaped.contains(QPoint(5, 300)));
    QVERIFY(shaped.contains(QPoint(756, 300)));
    QVERIFY(!shaped.contains(QPoint(757, 300)));
    QVERIFY(shaped.contains(QPoint(380, 0)));
    QVERIFY(shaped.contains(QPoint(380, 656)));
    QVERIFY(!shaped.contains(QPoint(380, 657)));
    // Command2's whole rectangle must lie inside the mask so the control stays visible and
    // clickable.
    QVERIFY(shaped.contains(w.ctl<QWidget>(u"Command2")->geometry()));
    QCOMPARE(shaped.boundingRect(), QRect(5, 0, 752, 657));

    // MyButton8 switches the view. Toggled on is the shaped view, and its tooltip names the view
    // that a click would switch to.
    auto *view = w.ctl<MyButton>(u"MyButton8");
    QVERIFY(view->togglevalue());
    QTest::mouseClick(view, Qt::LeftButton);
    QVERIFY(!view->togglevalue());
    QCOMPARE(view->toolTip(), u"Ansicht Transparent"_s);
    QVERIFY(w.mask().isEmpty()); // the whole rectangle shows
    // Switching the view changes only the mask, not the window size.
    QCOMPARE(w.size(), QSize(762, 665));

    QTest::mouseClick(view, Qt::LeftButton);
    QVERIFY(view->togglevalue());
    QCOMPARE(view->toolTip(), u"Ansicht nicht Transparent"_s);
    // Switching back restores exactly the region computed before.
    QCOMPARE(w.mask(), shaped);
}

void tst_MainWindow::listSizeToggledTwice()
{
    frmNetRadio w;
    // The tag of btnRunter holds the list state as text, 0 for small and 1 for large, and each
    // click flips it.
    auto *button = w.ctl<MyButton>(u"btnRunter");
    auto *list = w.ctl<QTreeView>(u"ListView1");
    QPixmap up(10, 10), down(10, 10);
    up.fill(Qt::red);
    down.fill(Qt::blue);
    // Solid red and solid blue pictures make it checkable which one the button shows: red while
    // the list is large, blue while it is small.
    w.setListSizePictures(up, down);
    QCOMPARE(button->tag(), u"0"_s);

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->tag(), u"1"_s);
    // Pixels are twips divided by 15: 3135 / 15 = 209. The button moves by the same 72 pixels (640
    // - 568) that the list grows (209 - 137), so it stays at the same distance below the list.
    QCOMPARE(list->height(), 209);  // 3135 twips
    QCOMPARE(button->y(), 640);     // 9600 twips
    QCOMPARE(button->toolTip(), u"Liste verkleinern"_s);
    QCOMPARE(button->picture().toImage().pixelColor(5, 5), QColor(Qt::red));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->tag(), u"0"_s);
    QCOMPARE(list->height(), 137);  // 2055 twips
    QCOMPARE(button->y(), 568);     // 8520 twips
    QCOMPARE(button->toolTip(), u"Liste vergrössern"_s);
    QCOMPARE(button->picture().toImage().pixelColor(5, 5), QColor(Qt::blue));
}

void tst_MainWindow::dragArithmetic_data()
{
    // A 1920 x 1080 screen in twips, the window 11430 x 9975.
    QTest::addColumn<int>("proposedLeft");
    QTest::addColumn<int>("proposedTop");
    QTest::addColumn<QPoint>("expected");
    // The rows show a snap distance of 350 twips (349 snaps to 0, 350 stays) and clamping to the
    // screen. The right limit is 28800 - 11430 = 17370, which 17100 snaps to, and the bottom limit
    // is 16200 - 9975 = 6225, which 6000 snaps to.
    QTest::newRow("near the left edge") << 200 << 3000 << QPoint(0, 3000);
    QTest::newRow("off the left edge") << -500 << 3000 << QPoint(0, 3000);
    QTest::newRow("just outside the snap") << 350 << 350 << QPoint(350, 350);
    QTest::newRow("just inside the snap") << 349 << 349 << QPoint(0, 0);
    QTest::newRow("near the right limit") << 17100 << 3000 << QPoint(17370, 3000);
    QTest::newRow("at the right snap line") << 17020 << 3000 << QPoint(17020, 3000);
    QTest::newRow("past the right edge") << 25000 << 3000 << QPoint(17370, 3000);
    QTest::newRow("near the bottom") << 5000 << 6000 << QPoint(5000, 6225);
    QTest::newRow("off the top") << 5000 << -2000 << QPoint(5000, 0);
}

void tst_MainWindow::dragArithmetic()
{
    QFETCH(int, proposedLeft);
    QFETCH(int, proposedTop);
    QFETCH(QPoint, expected);
    // The window at 1000,1000 grabbed at 600,400 and the mouse moved so the
    // window's corner would go to the proposed place.
    const QPoint window(1000, 1000);
    const QPoint grab(600, 400);
    // The expected values treat window + mouse - grab as the corner before snapping, so mouse is
    // chosen to make that corner equal the proposed place. For example, left 200 gives mouse x =
    // 200 - 1000 + 600 = -200.
    const QPoint mouse = QPoint(proposedLeft, proposedTop) - window + grab;
    QCOMPARE(dragTarget(window, mouse, grab, QSize(28800, 16200), QSize(11430, 9975)), expected);
}

void tst_MainWindow::startPlace_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");
    // Centred in a 1400 x 1000 area, x = (1400 - 762) / 2 = 319.
    QTest::newRow("fits: centred") << QRect(0, 0, 1400, 1000) << QPoint(319, 167);
    // The window is taller than the area, so y = -19 brings the row at y 19 to the area's top
    // edge. x = (700 - 762) / 2 = -31 still keeps the whole row, 40 to 720, inside.
    QTest::newRow("too large: the row just inside") << QRect(0, 0, 700, 500) << QPoint(-31, -19);
    QTest::newRow("too tall only: centred across") << QRect(0, 0, 875, 625) << QPoint(57, -19);
    // Same case as the 700 x 500 row, offset by the second screen's origin: 1400 - 31 = 1369 and
    // 100 - 19 = 81.
    QTest::newRow("a second screen") << QRect(1400, 100, 700, 500) << QPoint(1369, 81);
    // Centring would give x = -81, putting the close button's right edge at 639, past 600. The
    // window moves to -120 instead, so that edge lands at -120 + 720 = 600.
    QTest::newRow("narrower than the row: close button in") << QRect(0, 0, 600, 400) << QPoint(-120, -19);
}

void tst_MainWindow::startPlace()
{
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    // The skin's size; the row from the clock's left to the close button's right.
    QCOMPARE(tonvista::startPlace(area, QSize(762, 665), QRect(40, 19, 680, 20)), expected);
}

void tst_MainWindow::dragOnlyByTheFace()
{
    frmNetRadio w;
    w.sizeToPicture();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.move(0, 0);
    auto *panel = w.ctl<QWidget>(u"fraToolTip");
    // The panel is shown so the test can check that a drag hides it.
    panel->show();

    // A press on a control starts no drag.
    auto *name = w.ctl<QLabel>(u"lblName");
    QTest::mousePress(name, Qt::LeftButton, {}, QPoint(5, 5));
    // A press on a child label leaves grabX at 0, meaning no drag started.
    QCOMPARE(w.grabX(), 0);
    QTest::mouseRelease(name, Qt::LeftButton, {}, QPoint(5, 5));

    // A press on the face grabs the point in twips; a move hides the panel.
    const QPoint face(20, 300);
    // The point must have no child control, so the press reaches the window's face.
    QVERIFY(!w.childAt(face));
    QTest::mousePress(&w, Qt::LeftButton, {}, face);
    // The face point 20,300 in pixels is 300,4500 in twips (times 15).
    QCOMPARE(w.grabX(), 300);
    QCOMPARE(w.grabY(), 4500);
    QCOMPARE(w.cursor().shape(), Qt::SizeAllCursor);
    // DragWindow takes the mouse position in twips: (20 + 40) * 15 = 900, which is 40 pixels right
    // of the grab point.
    w.DragWindow(Qt::LeftButton, (face.x() + 40) * 15, face.y() * 15);
    QVERIFY(!panel->isVisible());
    // The offscreen screen is 800 pixels wide: 40 pixels to the right is
    // within the snap of its right edge, so the window goes flush to it.
    QCOMPARE(w.pos().x(), 800 - 762);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, face);
    // Releasing ends the drag and restores the arrow cursor.
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

void tst_MainWindow::stationWebsite_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("no page") << u"?"_s << QStringList();
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("http") << u"http://radio.example/live"_s << QStringList{u"http://radio.example/live"_s};
    QTest::newRow("https") << u"https://radio.example/"_s << QStringList{u"https://radio.example/"_s};
    QTest::newRow("without scheme") << u"www.radio.example"_s << QStringList{u"http://www.radio.example"_s};
    QTest::newRow("host and port") << u"radio.example:8000/x"_s << QStringList{u"http://radio.example:8000/x"_s};
    QTest::newRow("local file") << u"file:///etc/passwd"_s << QStringList();
    QTest::newRow("local path") << u"/usr/bin/xterm"_s << QStringList();
    QTest::newRow("windows path") << u"C:\\Windows\\system32\\calc.exe"_s << QStringList();
    QTest::newRow("script") << u"javascript:alert(1)"_s << QStringList();
    QTest::newRow("ftp") << u"ftp://radio.example/"_s << QStringList();
}

void tst_MainWindow::stationWebsite()
{
    QFETCH(QString, tag);
    QFETCH(QStringList, opened);
    Browser browser;
    frmNetRadio w;
    auto *web = w.ctl<MyButton>(u"btnWeb");
    web->setTag(tag);
    QTest::mouseClick(web, Qt::LeftButton);
    // The list must match exactly, so opening any address besides the expected one fails the test.
    QCOMPARE(browser.opened, opened);
}

void tst_MainWindow::productSiteAndHelp()
{
    QStringList messages;
    // Records each message as title and text, marks any icon other than Warning, and returns Ok so
    // no dialog waits for a user.
    shell::setMessageHandler([&](const shell::MessageRequest &r) {
        messages << r.title + u": "_s + r.text
                        + (r.icon == shell::MessageIcon::Warning ? QString() : u" (wrong icon)"_s);
        return shell::MessageResult::Ok;
    });
    // Both host settings are saved before the window is created. The site opens as its host with a
    // trailing slash, and help opens as https with the service host and a fixed path.
    shell::SaveSetting(u"Web"_s, u"SiteHost"_s, u"http://127.0.0.1:8080"_s);
    shell::SaveSetting(u"Web"_s, u"ServiceHost"_s, u"service.example"_s);
    {
        Browser browser;
        frmNetRadio w;
        QTest::mouseClick(w.ctl<QLabel>(u"Label1(1)"), Qt::LeftButton);
        QTest::mouseClick(w.ctl<QLabel>(u"Label1(0)"), Qt::RightButton);
        QTest::mouseClick(w.ctl<MyButton>(u"MyButton7"), Qt::LeftButton);
        // Three clicks give two addresses, so only one of the two label clicks opens the product
        // site.
        QCOMPARE(browser.opened, (QStringList{u"http://127.0.0.1:8080/"_s, u"https://service.example/hilfe"_s}));
        QVERIFY(messages.isEmpty());
    }
    // An address the shell cannot open is reported for the help page only.
    shell::SaveSetting(u"Web"_s, u"SiteHost"_s, u"http://bad host"_s);
    shell::SaveSetting(u"Web"_s, u"ServiceHost"_s, u"http://bad host"_s);
    frmNetRadio w;
    w.OpenProductSite();
    QVERIFY(messages.isEmpty());
    QTest::mouseClick(w.ctl<MyButton>(u"MyButton7"), Qt::LeftButton);
    // The help button's failure is reported once, with a warning icon, since no wrong-icon mark
    // appears.
    QCOMPARE(messages, QStringList{u"Ungültiger Link!: Die Hilfe-Datei konnte nicht aufgerufen werden!"_s});
    // Clearing the handler matters because the lambda refers to this function's local list, which
    // is gone after return.
    shell::setMessageHandler({});
}

static void hover(QWidget *w, QPoint at = QPoint(3, 3))
{
    // Sends a synthetic move with no buttons pressed directly to w, with a matching global
    // position, so neither a shown window nor a real pointer is needed.
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

void tst_MainWindow::hoverColours()
{
    frmNetRadio w;
    const QColor green(0, 255, 0), light(0xE0, 0xE0, 0xE0), shadow(0xC0, 0xC0, 0xC0);
    auto *song = w.ctl<QLabel>(u"lblSong");

    // The start hint is neither coloured nor explained.
    hover(song);
    QCOMPARE(w.foreColour(u"lblSong"), light);
    QVERIFY(song->toolTip().isEmpty());

    // Once the label holds a song text, hovering turns it green and gives it a tooltip, and
    // hovering another label restores the light grey.
    song->setText(u"  Interpret - Titel "_s);
    hover(song);
    QCOMPARE(w.foreColour(u"lblSong"), green);
    QCOMPARE(song->toolTip(), u"Mit Rechtsklick Titelname - Interpret in den Merkzettel kopieren"_s);
    hover(w.ctl<QLabel>(u"lblName"));
    QCOMPARE(w.foreColour(u"lblSong"), light);

    // Hovering Label1(0) colours Label1(1) green, and moving to lblDatum returns it to the shadow
    // grey.
    hover(w.ctl<QLabel>(u"Label1(0)"));
    QCOMPARE(w.foreColour(u"Label1(1)"), green);
    hover(w.ctl<QLabel>(u"lblDatum"));
    QCOMPARE(w.foreColour(u"Label1(1)"), shadow);

    // Moving over the face resets both.
    hover(w.ctl<QLabel>(u"Label1(1)"));
    hover(song);
    QCOMPARE(w.foreColour(u"lblSong"), green);
    hover(&w, QPoint(20, 300));
    QCOMPARE(w.foreColour(u"lblSong"), light);
    QCOMPARE(w.foreColour(u"Label1(1)"), shadow);
}

void tst_MainWindow::clock()
{
    // The test runs in a German locale (see CMakeLists.txt): short dates as
    // "07.03.24", times as "18:05:09".
    frmNetRadio w;
    // Before UpdateClock the labels hold their built-in texts, and the first update replaces both.
    QCOMPARE(w.ctl<QLabel>(u"lblZeit")->text(), u"22:22:22"_s);
    QCOMPARE(w.ctl<QLabel>(u"lblDatum")->text(), u"20.01.2001"_s);
    const QDateTime before = QDateTime::currentDateTime();
    w.UpdateClock();
    const QDateTime after = QDateTime::currentDateTime();

    const QString date = w.ctl<QLabel>(u"lblDatum")->text();
    QVERIFY2(date == before.date().toString(u"dd.MM.yy"_s) || date == after.date().toString(u"dd.MM.yy"_s),
             qPrintable(date));
    const QString time = w.ctl<QLabel>(u"lblZeit")->text();
    // The parse must succeed and the text must have exactly 8 characters, so the hours are two
    // digits.
    const QTime shown = QTime::fromString(time, u"HH:mm:ss"_s);
    QVERIFY2(shown.isValid() && time.size() == 8, qPrintable(time));
    // Within the second the call took (a day's turn in between aside).
    const QTime from = before.time().addMSecs(-before.time().msec());
    QVERIFY2((shown >= from && shown <= after.time()) || after.date() != before.date(), qPrintable(time));
}

void tst_MainWindow::closeAndMinimise()
{
    frmNetRadio w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // No backdrop exists until the first Command4 click creates it.
    QVERIFY(!w.backdrop());
    QTest::mouseClick(w.ctl<MyButton>(u"Command4"), Qt::LeftButton);
    frmMain *backdrop = w.backdrop();
    QVERIFY(backdrop);
    QVERIFY(w.isMinimized());
    QTest::mouseClick(w.ctl<MyButton>(u"Command4"), Qt::LeftButton);
    QCOMPARE(w.backdrop(), backdrop); // loaded once
    // The backdrop is loaded but kept hidden, disabled and minimised.
    QVERIFY(!backdrop->isVisible());
    QVERIFY(!backdrop->isEnabled());
    QVERIFY(backdrop->windowState() & Qt::WindowMinimized);
    QCOMPARE(backdrop->windowTitle(), u"Form1"_s);

    w.showNormal();
    QStringList order;
    connect(&w, &frmNetRadio::aboutToClose, &w, [&] { order << u"save"_s; });
    connect(&w, &frmNetRadio::unloading, &w, [&] { order << u"unload"_s; });
    // Command2 closes the window, with aboutToClose (the save step) coming before unloading.
    QTest::mouseClick(w.ctl<MyButton>(u"Command2"), Qt::LeftButton);
    QCOMPARE(order, (QStringList{u"save"_s, u"unload"_s}));
    QVERIFY(!w.isVisible());
    // closeBackdrop releases the backdrop, so backdrop() is null again.
    w.closeBackdrop();
    QVERIFY(!w.backdrop());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
