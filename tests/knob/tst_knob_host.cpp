// The program's way to the knob: load libRundial.so.1 from the program
// folder through its entry points and place the main window's two knobs.
// This test does not link the library.

#include "platform/knobhost/knobhost.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

// The main window's stored knob properties.
const QVariantMap knob1Stored{{u"max"_s, 99}, {u"backcolor"_s, 0x404040}, {u"buttoncolor"_s, 0},
                              {u"pointcolor"_s, 0xE0E0E0}, {u"bordercolor"_s, 0xE0E0E0}};

QVariantMap knob2Stored()
{
    QVariantMap stored = knob1Stored;
    stored.insert(u"value"_s, 50);
    return stored;
}

QString libraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1StringView(tonvista::KnobHost::LibraryFileName));
}

void drag(QWidget *knob, qreal fromY, qreal toY)
{
    const auto send = [knob](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, qreal y) {
        QMouseEvent event(type, QPointF(10, y), knob->mapToGlobal(QPointF(10, y)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(knob, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, fromY);
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, toY);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, toY);
}

// The library opened by hand, as any other host would.
struct Library
{
    Library() : handle(dlopen(QFile::encodeName(libraryPath()).constData(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    template<typename F>
    F entry(const char *name) const
    {
        return reinterpret_cast<F>(dlsym(handle, name));
    }

    void *handle;
};

} // namespace

class tst_KnobHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placesTheMainWindowsKnobs_data();
    void placesTheMainWindowsKnobs();
    void scrollReachesTheHost();
    void membersByDispatchAndMetaObject();
    void savesOnlyWhatDiffers();
    void unloadOnlyWithoutKnobs();
    void registersPerUser();
    void classObjectErrors_data();
    void classObjectErrors();
    void missingLibrary();
    void bagFindsNamesInAnyCase();
};

void tst_KnobHost::placesTheMainWindowsKnobs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<int>("value");
    QTest::newRow("Knob1") << u"Knob1"_s << QRect(128, 148, 73, 73) << knob1Stored << 0;
    QTest::newRow("Knob2") << u"Knob2"_s << QRect(69, 216, 41, 41) << knob2Stored() << 50;
    // As the window definition's text holds them.
    QTest::newRow("Knob2 from text") << u"Knob2"_s << QRect(69, 216, 41, 41)
                                     << QVariantMap{{u"Max"_s, u"99"_s}, {u"BackColor"_s, u"&H404040"_s},
                                                    {u"ButtonColor"_s, u"0"_s}, {u"PointColor"_s, u"&HE0E0E0"_s},
                                                    {u"BorderColor"_s, u"&he0e0e0&"_s}, {u"Value"_s, u"50"_s}}
                                     << 50;
}

void tst_KnobHost::placesTheMainWindowsKnobs()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QVariantMap, stored);
    QFETCH(int, value);
    QWidget window;
    window.resize(300, 300);
    tonvista::KnobHost host;
    Knob *knob = host.createKnob(&window, name, place, stored);
    QVERIFY2(knob, qPrintable(host.errorString()));
    window.show();

    QCOMPARE(knob->parentWidget(), &window);
    QCOMPARE(knob->objectName(), name);
    QCOMPARE(knob->geometry(), place);
    QVERIFY(knob->isVisible());
    QCOMPARE(knob->Max(), 99);
    QCOMPARE(knob->Value(), value);
    QCOMPARE(knob->BackColor(), 0x404040u);
    QCOMPARE(knob->ButtonColor(), 0u);
    QCOMPARE(knob->PointColor(), 0xE0E0E0u);
    QCOMPARE(knob->BorderColor(), 0xE0E0E0u);
    QCOMPARE(knob->Sensitivity(), 1.0f);
    QVERIFY(tonvista::KnobSite::of(knob)->changedProperties().isEmpty());
}

void tst_KnobHost::scrollReachesTheHost()
{
    QWidget window;
    tonvista::KnobHost host;
    Knob *knob = host.createKnob(&window, u"Knob2"_s, QRect(69, 216, 41, 41), knob2Stored());
    QVERIFY(knob);
    window.show();
    tonvista::KnobSite *site = tonvista::KnobSite::of(knob);
    QVERIFY(site);
    QSignalSpy scrolls(site, &tonvista::KnobSite::Scroll);

    knob->setValue(70);
    QCOMPARE(scrolls.count(), 0);
    drag(knob, 30, 20);
    QCOMPARE(knob->Value(), 80);
    QCOMPARE(scrolls.count(), 1);
    QCOMPARE(site->changedProperties(), QStringList{u"Value"_s});
}

void tst_KnobHost::membersByDispatchAndMetaObject()
{
    QWidget window;
    tonvista::KnobHost host;
    Knob *knob = host.createKnob(&window, u"Knob1"_s, QRect(128, 148, 73, 73), knob1Stored);
    QVERIFY(knob);
    QVariant result;
    QCOMPARE(knob->Invoke(knob->GetIDOfName(u"value"_s), Rundial::InvokeKind::PropertyPut, {42}, nullptr), Rundial::S_OK);
    QCOMPARE(knob->Invoke(Rundial::DispId::Max, Rundial::InvokeKind::PropertyGet, {}, &result), Rundial::S_OK);
    QCOMPARE(result.toInt(), 99);
    QCOMPARE(knob->property("Value").toInt(), 42);
    QVERIFY(knob->setProperty("Value", 120));
    QCOMPARE(knob->Value(), 99);
}

void tst_KnobHost::savesOnlyWhatDiffers()
{
    QWidget window;
    tonvista::KnobHost host;
    Knob *knob = host.createKnob(&window, u"Knob2"_s, QRect(69, 216, 41, 41), knob2Stored());
    QVERIFY(knob);
    const QVariantMap saved = tonvista::KnobHost::saveProperties(knob);
    QCOMPARE(saved.keys(), (QStringList{u"BackColor"_s, u"BorderColor"_s, u"ButtonColor"_s, u"Max"_s,
                                        u"PointColor"_s, u"Value"_s}));
    QCOMPARE(saved.value(u"BackColor"_s).toUInt(), 0x404040u);
    QCOMPARE(saved.value(u"ButtonColor"_s).toUInt(), 0u);
    QCOMPARE(saved.value(u"Value"_s).toInt(), 50);

    knob->setMax(100);
    knob->setValue(0);
    QVERIFY(!tonvista::KnobHost::saveProperties(knob).contains(u"Max"_s));
    QVERIFY(!tonvista::KnobHost::saveProperties(knob).contains(u"Value"_s));
}

void tst_KnobHost::unloadOnlyWithoutKnobs()
{
    tonvista::KnobHost host;
    QVERIFY2(host.load(), qPrintable(host.errorString()));
    QCOMPARE(host.canUnloadNow()(), Rundial::S_OK);
    {
        QWidget window;
        QVERIFY(host.createKnob(&window, u"Knob1"_s, QRect(0, 0, 73, 73), knob1Stored));
        QCOMPARE(host.canUnloadNow()(), Rundial::S_FALSE);
    }
    QCOMPARE(host.canUnloadNow()(), Rundial::S_OK);

    // A server lock keeps it loaded without any knob.
    Library library;
    void *object = nullptr;
    QCOMPARE(library.entry<PFN_DllGetClassObject>("DllGetClassObject")(Rundial::CLSID_Knob, Rundial::IID_IClassFactory, &object),
             Rundial::S_OK);
    auto *factory = static_cast<KnobClassFactory *>(object);
    factory->LockServer(true);
    QCOMPARE(host.canUnloadNow()(), Rundial::S_FALSE);
    factory->LockServer(false);
    QCOMPARE(host.canUnloadNow()(), Rundial::S_OK);
}

void tst_KnobHost::registersPerUser()
{
    tonvista::KnobHost host;
    QVERIFY2(host.load(), qPrintable(host.errorString()));
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/componentregistry/components.ini"_s;
    QVERIFY(file.startsWith(QDir::homePath()));

    QCOMPARE(host.registerServer()(), Rundial::S_OK);
    {
        QSettings registry(file, QSettings::IniFormat);
        registry.beginGroup(u"Rundial.Knob"_s);
        QCOMPARE(registry.value(u"CLSID"_s).toString(), QLatin1StringView(Rundial::CLSID_Knob));
        QCOMPARE(registry.value(u"TypeLib"_s).toString(), QLatin1StringView(Rundial::LIBID_Rundial));
        QCOMPARE(registry.value(u"Version"_s).toString(), u"1.0"_s);
        QCOMPARE(QFileInfo(registry.value(u"Library"_s).toString()).canonicalFilePath(),
                 QFileInfo(libraryPath()).canonicalFilePath());
    }
    QCOMPARE(host.unregisterServer()(), Rundial::S_OK);
    QSettings registry(file, QSettings::IniFormat);
    QVERIFY(!registry.childGroups().contains(u"Rundial.Knob"_s));
}

void tst_KnobHost::classObjectErrors_data()
{
    QTest::addColumn<QByteArray>("clsid");
    QTest::addColumn<QByteArray>("iid");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("the factory") << QByteArray(Rundial::CLSID_Knob) << QByteArray(Rundial::IID_IClassFactory) << Rundial::S_OK;
    QTest::newRow("upper case ids") << QByteArray(Rundial::CLSID_Knob).toUpper()
                                    << QByteArray(Rundial::IID_IClassFactory).toUpper() << Rundial::S_OK;
    QTest::newRow("another class") << QByteArray(Rundial::LIBID_Rundial) << QByteArray(Rundial::IID_IClassFactory)
                                   << Rundial::CLASS_E_CLASSNOTAVAILABLE;
    QTest::newRow("another interface") << QByteArray(Rundial::CLSID_Knob) << QByteArray(Rundial::IID__Knob)
                                       << Rundial::E_NOINTERFACE;
}

void tst_KnobHost::classObjectErrors()
{
    QFETCH(QByteArray, clsid);
    QFETCH(QByteArray, iid);
    QFETCH(qint32, expected);
    Library library;
    QVERIFY(library.handle);
    const auto getClassObject = library.entry<PFN_DllGetClassObject>("DllGetClassObject");
    QVERIFY(getClassObject);
    void *object = reinterpret_cast<void *>(1);
    QCOMPARE(getClassObject(clsid.constData(), iid.constData(), &object), expected);
    QCOMPARE(object != nullptr, expected == Rundial::S_OK);
    QCOMPARE(getClassObject(clsid.constData(), iid.constData(), nullptr), Rundial::E_POINTER);
}

void tst_KnobHost::missingLibrary()
{
    const QString folder = QDir::homePath() + u"/nowhere"_s;
    tonvista::KnobHost host(folder);
    QWidget window;
    QCOMPARE(host.createKnob(&window, u"Knob1"_s, QRect(0, 0, 73, 73), knob1Stored), nullptr);
    QVERIFY(host.errorString().contains(u"libRundial.so.1"_s));
    QVERIFY(window.children().isEmpty());
}

void tst_KnobHost::bagFindsNamesInAnyCase()
{
    tonvista::StoredPropertyBag bag({{u"max"_s, 99}, {u"BACKCOLOR"_s, 0x404040}});
    QCOMPARE(bag.ReadProperty(u"Max"_s, 100).toInt(), 99);
    QCOMPARE(bag.ReadProperty(u"backColor"_s, 0).toInt(), 0x404040);
    QCOMPARE(bag.ReadProperty(u"Value"_s, 7).toInt(), 7);

    tonvista::StoredPropertyBag text({{u"BackColor"_s, u"&H8000000F&"_s}, {u"PointColor"_s, u"&Hzz"_s}});
    QCOMPARE(text.ReadProperty(u"BackColor"_s, 0).toLongLong(), 0x8000000FLL);
    QCOMPARE(text.ReadProperty(u"PointColor"_s, 0).toString(), u"&Hzz"_s);

    bag.WriteProperty(u"Max"_s, 98, 100);
    bag.WriteProperty(u"BackColor"_s, 5, 5);
    QCOMPARE(bag.values(), (QVariantMap{{u"Max"_s, 98}}));
}

QTEST_MAIN(tst_KnobHost)
#include "tst_knob_host.moc"
