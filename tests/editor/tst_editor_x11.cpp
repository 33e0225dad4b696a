// Own stations in the real program on a display of its own: added after a
// test playback of a loopback stream, edited and deleted, each window opened
// by its button on the main window.

#include "engine/database.h"
#include "engine/playback.h"
#include "services/ownstation.h"
#include "services/stationeditor.h"
#include "tests/editor/editorfixture.h"
#include "tests/support/loopbackserver.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace tonvista;
using namespace editorfixture;
using testsupport::LoopbackServer;
using testsupport::Response;

class tst_EditorX11 final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ownStationAddedEditedDeleted();
};

void tst_EditorX11::ownStationAddedEditedDeleted()
{
    LoopbackServer server;
    server.route("/eigen", Response(QByteArrayLiteral("ICY 200 OK"))
                               .header("content-type", "audio/mpeg")
                               .header("icy-name", "Mein Radio")
                               .header("icy-br", "128")
                               .body(testsupport::fixture("tone440.mp3").repeated(3))
                               .hold());
    QVERIFY(server.start());
    makeWorkingCatalogue({fixture::station(1, u"Alpha"_s), freeSlotRow(8001)});
    Boxes boxes;
    std::unique_ptr<MainProgram> program = startProgram();
    QVERIFY(program);
    frmNetRadio &window = program->window();

    // Add: the test finds the stream and takes its name and bit rate.
    bool found = false;
    AtModal<frmAddSender> adder([&](frmAddSender &dialog) {
        dialog.ctl<sevText>(u"txtSenderurl"_s)->setText(QString::fromLatin1(server.url("/eigen")));
        clickButton(dialog, u"btnTesten"_s);
        found = QTest::qWaitFor([&] { return fieldText(dialog, u"lblStatus"_s) == u"Sender gefunden"; }, 15000);
        clickButton(dialog, found ? u"Command1"_s : u"MyButton1"_s);
    });
    QTest::mouseClick(window.ctl<QWidget>(u"MyButton4"_s), Qt::LeftButton);
    QVERIFY(adder.ran());
    QVERIFY(found);
    QCOMPARE(boxes.lines(), QStringList{u"Tonvista|Der Radiosender \"Mein Radio\" wurde erfolgreich hinzugefügt."_s});
    QCOMPARE(listedNames(), (QStringList{u"Alpha"_s, u"Mein Radio"_s}));
    QCOMPARE(storedRow(8001).value(u"Bitrate"_s), QVariant(u"128"_s));
    QVERIFY(window.isEnabled());

    // Edit from the station picture, after a click on its row: an own
    // station is editable in full.
    clickListRow(window, 1, Qt::LeftButton);
    QCOMPARE(int(CurrentStation.nr), 8001);
    AtModal<frmBearbeiten> editor([](frmBearbeiten &dialog) {
        dialog.ctl<sevText>(u"txtOrt"_s)->setText(u"Bonn"_s);
        clickButton(dialog, u"Command1"_s);
    });
    QTest::mouseClick(window.ctl<QWidget>(u"Image1"_s), Qt::LeftButton);
    QVERIFY(editor.ran());
    QCOMPARE(storedRow(8001).value(u"Ort"_s), QVariant(u"Bonn"_s));

    // Delete from the edit button, after the question.
    AtModal<frmBearbeiten> deleter([](frmBearbeiten &dialog) { clickButton(dialog, u"btnLoeschen"_s); });
    QTest::mouseClick(window.ctl<QWidget>(u"MyButton5"_s), Qt::LeftButton);
    QVERIFY(deleter.ran());
    QCOMPARE(listedNames(), QStringList{u"Alpha"_s});
    QCOMPARE(storedRow(8001).value(u"SenderUrl"_s), QVariant(u""_s));
    QVERIFY(window.isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!program->playback().testThreadRunning(), 15000);
}

QTEST_MAIN(tst_EditorX11)
#include "tst_editor_x11.moc"
