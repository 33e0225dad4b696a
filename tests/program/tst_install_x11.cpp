// The program as a package installs it: cmake --install into a prefix of
// its own, the prefix moved elsewhere, the program started from there on a
// display of its own.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_InstallX11 final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString prefix() const { return m_dir.filePath(u"moved"_s); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString build = qEnvironmentVariable("TONVISTA_BUILD_DIR");
        const QString cmake = qEnvironmentVariable("TONVISTA_CMAKE");
        QVERIFY(!build.isEmpty() && !cmake.isEmpty());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(cmake, {u"--install"_s, build, u"--prefix"_s, m_dir.filePath(u"prefix"_s)});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
        // The installed program must not lean on where it was installed.
        QVERIFY(QDir().rename(m_dir.filePath(u"prefix"_s), prefix()));
    }

    void filesInTheirPlaces_data()
    {
        QTest::addColumn<QString>("path");
        const QString lib = qEnvironmentVariable("TONVISTA_INSTALL_LIBDIR");
        QTest::newRow("program") << u"bin/tonvista"_s;
        QTest::newRow("knob library") << lib + u"/libRundial.so.1"_s;
        QTest::newRow("shipped catalogue") << u"share/tonvista/listdefault.tvl"_s;
        QTest::newRow("default picture") << u"share/tonvista/icon.png"_s;
        QTest::newRow("window definition") << u"share/tonvista/resources/windows/frmNetRadio.form"_s;
        QTest::newRow("skin") << u"share/tonvista/resources/skin/skin.png"_s;
        QTest::newRow("flags") << u"share/tonvista/resources/pictures/imgLand-1.gif"_s;
        QTest::newRow("desktop entry") << u"share/applications/tonvista.desktop"_s;
    }

    void filesInTheirPlaces()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(prefix() + u'/' + path).isFile(), qPrintable(path));
    }

    void desktopEntry()
    {
        const QString entry = prefix() + u"/share/applications/tonvista.desktop"_s;
        const QString validate = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
        QVERIFY2(!validate.isEmpty(), "tools/deps.sh installs desktop-file-utils");
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(validate, {entry});
        QVERIFY(check.waitForFinished(30000));
        const QByteArray said = check.readAll();
        QVERIFY2(check.exitCode() == 0 && said.isEmpty(), said.constData());
        const QByteArray text = readAll(entry);
        QVERIFY(text.contains("\nExec=tonvista\n"));
        QVERIFY(text.contains("\nIcon=tonvista\n"));
    }

    // Menus and task bars take the icon of their size from the theme.
    void iconAtEachSize_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%dx%d", size, size) << size;
    }

    void iconAtEachSize()
    {
        QFETCH(int, size);
        const QString path = prefix() + u"/share/icons/hicolor/%1x%1/apps/tonvista.png"_s.arg(size);
        const QImage icon(path);
        QVERIFY2(!icon.isNull(), qPrintable(path));
        QCOMPARE(icon.size(), QSize(size, size));
        // The radio on a transparent ground: its corner shows through, its middle does not.
        QVERIFY(icon.hasAlphaChannel());
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(icon.pixel(size / 2, size * 3 / 4)), 255);
    }

    void startsFromThePrefix()
    {
        const QImage skin(prefix() + u"/share/tonvista/resources/skin/skin.png"_s);
        QVERIFY(!skin.isNull());
        // The rim of Knob1 (1920, 2220 twips, 73 pixels wide, rim &HE0E0E0)
        // is drawn by the knob library; the skin below it is darker.
        const QPoint knobRim(128 + 36 + 34, 148 + 36);
        const QColor rim(0xE0, 0xE0, 0xE0);
        QVERIFY(QColor(skin.pixel(knobRim)) != rim);

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(prefix() + u"/bin/tonvista"_s, {});
        QVERIFY(program.waitForStarted());

        QScreen *screen = QGuiApplication::primaryScreen();
        const QSize size = screen->size();
        // The window centres itself on the screen at its first showing.
        const QPoint origin((size.width() - skin.width()) / 2, (size.height() - skin.height()) / 2);
        const QPoint facePoint(381, 340);
        QImage shot;
        const auto shows = [&] {
            shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            return shot.pixel(origin + facePoint) == skin.pixel(facePoint)
                && QColor(shot.pixel(origin + knobRim)) == rim;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows(), 20000);

        // The first start copied the installed catalogue into the documents folder.
        const QString working = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
            + u"/Tonvista/list.tvl"_s;
        QCOMPARE(readAll(working), readAll(prefix() + u"/share/tonvista/listdefault.tvl"_s));

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }
};

QTEST_MAIN(tst_InstallX11)
#include "tst_install_x11.moc"
