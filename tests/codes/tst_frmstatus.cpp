#include "player/frmstatus.h"
#include "player/helpers.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;
using tonvista::frmStatus;

namespace {

// The popup's own close timer, fired now instead of in four seconds.
void fireTimer1(frmStatus &popup)
{
    QVERIFY(popup.Timer1()->isActive());
    QVERIFY(QMetaObject::invokeMethod(popup.Timer1(), "timeout"));
}

QPoint expectedPlace(const QWidget &main, const QSize popup)
{
    const QRect m = main.frameGeometry();
    return {m.x() + m.width() / 2 - popup.width() / 2, m.y() + m.height() / 2 - popup.height() / 2};
}

} // namespace

class tst_FrmStatus final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void centresOverMainWindow_data();
    void centresOverMainWindow();
    void recentresOnActivationOnly();
    void closesWhenTimerFires();
    void staysOpenWithoutTimer();
    void showingAgainShowsNewestText();
    void nextUseLoadsAfresh();
    void modalWaitsForClose();
    void modalWhileShownModeless();
    void modalEndsWithItsOwner();

private:
    std::unique_ptr<QWidget> m_main;
};

void tst_FrmStatus::init()
{
    m_main = std::make_unique<QWidget>();
    m_main->setObjectName(u"frmNetRadio"_s);
    m_main->setGeometry(100, 100, 640, 480);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void tst_FrmStatus::cleanup()
{
    if (frmStatus *popup = frmStatus::loaded())
        popup->close();
    m_main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_FrmStatus::centresOverMainWindow_data()
{
    QTest::addColumn<QRect>("mainGeometry");
    QTest::newRow("top left") << QRect(0, 0, 800, 600);
    QTest::newRow("elsewhere") << QRect(417, 233, 640, 480);
    QTest::newRow("odd sizes") << QRect(31, 57, 501, 377);
    QTest::newRow("smaller than the popup") << QRect(600, 500, 200, 40);
    QTest::newRow("partly off screen") << QRect(-300, -100, 640, 480);
}

void tst_FrmStatus::centresOverMainWindow()
{
    QFETCH(QRect, mainGeometry);
    m_main->setGeometry(mainGeometry);

    frmStatus::showMessage(m_main.get(), u"\nFavorit gespeichert"_s, frmStatus::Timer::On);
    frmStatus *popup = frmStatus::loaded();
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->size(), QSize(312, 58));
    QCOMPARE(popup->pos(), expectedPlace(*m_main, popup->size()));
    QCOMPARE(popup->lblStatus()->text(), u"\nFavorit gespeichert"_s);
    // Modeless and without owner.
    QVERIFY(!popup->parentWidget());
    QVERIFY(!popup->isModal());
}

void tst_FrmStatus::recentresOnActivationOnly()
{
    frmStatus::showMessage(m_main.get(), u"\nLautstärke gespeichert"_s, frmStatus::Timer::Off);
    frmStatus *popup = frmStatus::loaded();
    QVERIFY(popup);
    QTRY_VERIFY(popup->isActiveWindow());
    const QPoint first = popup->pos();

    // A later move of the main window leaves the popup where it is ...
    m_main->move(m_main->pos() + QPoint(250, 120));
    QCoreApplication::processEvents();
    QCOMPARE(popup->pos(), first);

    // ... until the popup becomes the active window again.
    m_main->activateWindow();
    QTRY_VERIFY(m_main->isActiveWindow());
    popup->activateWindow();
    QTRY_COMPARE(popup->pos(), expectedPlace(*m_main, popup->size()));
}

void tst_FrmStatus::closesWhenTimerFires()
{
    frmStatus::showMessage(m_main.get(), u"\nPreset geändert"_s, frmStatus::Timer::On);
    QPointer<frmStatus> popup = frmStatus::loaded();
    QVERIFY(popup);
    QCOMPARE(popup->Timer1()->interval(), 4000);
    QVERIFY(popup->Timer1()->isSingleShot());
    QVERIFY(tonvista::IsFormLoaded(u"FRMSTATUS"_s));

    fireTimer1(*popup);
    QVERIFY(!frmStatus::loaded());
    QVERIFY(!tonvista::IsFormLoaded(u"frmStatus"_s));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(popup.isNull());
}

void tst_FrmStatus::staysOpenWithoutTimer()
{
    frmStatus::showMessage(m_main.get(), u"\nVerbindung herstellen ..."_s, frmStatus::Timer::Off);
    frmStatus *popup = frmStatus::loaded();
    QVERIFY(popup);
    QVERIFY(!popup->Timer1()->isActive());
    QCoreApplication::processEvents();
    QVERIFY(popup->isVisible());

    // The caller changes the text of the open popup, then starts its timer.
    popup->lblStatus()->setText(u"\n120 Sender aktualisiert"_s);
    popup->Timer1()->start();
    fireTimer1(*popup);
    QVERIFY(!frmStatus::loaded());

    // Or the caller closes it at once.
    frmStatus::showMessage(m_main.get(), u"\nVerbindung herstellen ..."_s, frmStatus::Timer::Off);
    QVERIFY(frmStatus::loaded());
    frmStatus::loaded()->close();
    QVERIFY(!frmStatus::loaded());
}

void tst_FrmStatus::showingAgainShowsNewestText()
{
    frmStatus::showMessage(m_main.get(), u"\nerste Meldung"_s, frmStatus::Timer::On);
    frmStatus *popup = frmStatus::loaded();
    QVERIFY(popup);

    frmStatus::showMessage(m_main.get(), u"\nzweite Meldung"_s, frmStatus::Timer::On);
    QCOMPARE(frmStatus::loaded(), popup);
    QCOMPARE(popup->lblStatus()->text(), u"\nzweite Meldung"_s);
    QVERIFY(popup->Timer1()->isActive());
    QVERIFY(popup->isVisible());

    // A message without timer keeps the popup open after all.
    frmStatus::showMessage(m_main.get(), u"\nbleibt offen"_s, frmStatus::Timer::Off);
    QVERIFY(!popup->Timer1()->isActive());
}

void tst_FrmStatus::nextUseLoadsAfresh()
{
    frmStatus::showMessage(m_main.get(), u"\n<b>Sender</b> & Co"_s, frmStatus::Timer::On);
    QPointer<frmStatus> first = frmStatus::loaded();
    QVERIFY(first);
    // Station names are shown as they are, never as markup.
    QCOMPARE(first->lblStatus()->textFormat(), Qt::PlainText);
    fireTimer1(*first);

    // Right after the close, before the old window is gone: a new one.
    frmStatus &second = frmStatus::instance();
    QVERIFY(&second != first.data());
    QVERIFY(second.lblStatus()->text().isEmpty());
    QVERIFY(!second.Timer1()->isActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QCOMPARE(frmStatus::loaded(), &second);
}

void tst_FrmStatus::modalWaitsForClose()
{
    m_main->setGeometry(333, 211, 700, 500);
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        frmStatus *popup = frmStatus::loaded();
        QVERIFY(popup);
        checked = true;
        QVERIFY(popup->isVisible());
        QVERIFY(popup->isModal());
        QCOMPARE(popup->parentWidget(), m_main.get());
        QCOMPARE(popup->lblStatus()->text(), u"\nSender als Favorit markiert"_s);
        QCOMPARE(popup->pos(), expectedPlace(*m_main, popup->size()));
        fireTimer1(*popup);
    });
    frmStatus::showMessage(m_main.get(), u"\nSender als Favorit markiert"_s, frmStatus::Timer::On,
                           frmStatus::Modality::Modal);
    QVERIFY(checked);
    QVERIFY(!frmStatus::loaded());
}

void tst_FrmStatus::modalWhileShownModeless()
{
    frmStatus::showMessage(m_main.get(), u"\nmodeless"_s, frmStatus::Timer::On);
    QPointer<frmStatus> popup = frmStatus::loaded();
    QVERIFY(popup);

    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        checked = true;
        QCOMPARE(frmStatus::loaded(), popup.data());
        QVERIFY(popup->isVisible());
        QVERIFY(popup->isModal());
        QCOMPARE(popup->lblStatus()->text(), u"\nmodal"_s);
        fireTimer1(*popup);
    });
    frmStatus::showMessage(m_main.get(), u"\nmodal"_s, frmStatus::Timer::On, frmStatus::Modality::Modal);
    QVERIFY(checked);
    QVERIFY(!frmStatus::loaded());
}

void tst_FrmStatus::modalEndsWithItsOwner()
{
    // The main window goes (shut-down) while the favourite button still waits.
    QTimer::singleShot(0, this, [&] { m_main.reset(); });
    frmStatus::showMessage(m_main.get(), u"\nSender als Favorit markiert"_s, frmStatus::Timer::On,
                           frmStatus::Modality::Modal);
    QVERIFY(!frmStatus::loaded());
}

QTEST_MAIN(tst_FrmStatus)
#include "tst_frmstatus.moc"
