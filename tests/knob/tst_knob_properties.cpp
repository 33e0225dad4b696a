// The knob's properties, persistence and late-bound access, from a host
// that links only the library.

#include "tests/knob/knobtesthost.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

// The values a knob restores from an empty bag.
const QVariantMap bagDefaults{
    {u"Max"_s, 100}, {u"Value"_s, 0}, {u"BackColor"_s, 0x8000000Fu}, {u"ButtonColor"_s, 0x808080u},
    {u"PointColor"_s, 0u}, {u"Sensitivity"_s, 1.0f}, {u"BorderColor"_s, 0u}};

QVariantMap readBack(const Knob &knob)
{
    return {{u"Max"_s, int(knob.Max())}, {u"Value"_s, int(knob.Value())}, {u"BackColor"_s, knob.BackColor()},
            {u"ButtonColor"_s, knob.ButtonColor()}, {u"PointColor"_s, knob.PointColor()},
            {u"Sensitivity"_s, knob.Sensitivity()}, {u"BorderColor"_s, knob.BorderColor()}};
}

} // namespace

class tst_KnobProperties : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valueClamps_data();
    void valueClamps();
    void sensitivityClamps_data();
    void sensitivityClamps();
    void settersMarkChangedAndRaiseNothing_data();
    void settersMarkChangedAndRaiseNothing();
    void lowerMaxKeepsValue();
    void newKnobTakesContainerColour_data();
    void newKnobTakesContainerColour();
    void restoresDefaultsForWhatWasNotStored();
    void bagValuesAreTakenAsStored();
    void roundTrip();
    void resizeKeepsAtLeast75Twips_data();
    void resizeKeepsAtLeast75Twips();
    void namesToDispatchIds_data();
    void namesToDispatchIds();
    void invokeByDispatchId();
    void invokeErrors_data();
    void invokeErrors();
};

void tst_KnobProperties::valueClamps_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("expected");
    QTest::newRow("above Max") << 99 << 150 << 99;
    QTest::newRow("below 0") << 99 << -5 << 0;
    QTest::newRow("inside") << 99 << 42 << 42;
    QTest::newRow("at Max") << 99 << 99 << 99;
    QTest::newRow("negative Max") << -3 << 10 << 0;
}

void tst_KnobProperties::valueClamps()
{
    QFETCH(int, max);
    QFETCH(int, set);
    QFETCH(int, expected);
    TestSite site;
    Knob knob(nullptr, &site);
    knob.setMax(qint16(max));
    QSignalSpy scrolls(&knob, &Knob::Scroll);
    knob.setValue(qint16(set));
    QCOMPARE(knob.Value(), expected);
    QCOMPARE(scrolls.count(), 0);
    QVERIFY(site.events.isEmpty());
}

void tst_KnobProperties::sensitivityClamps_data()
{
    QTest::addColumn<float>("set");
    QTest::addColumn<float>("expected");
    QTest::newRow("below 1") << 0.5f << 1.0f;
    QTest::newRow("above 10") << 25.0f << 10.0f;
    QTest::newRow("inside") << 4.5f << 4.5f;
    QTest::newRow("negative") << -2.0f << 1.0f;
}

void tst_KnobProperties::sensitivityClamps()
{
    QFETCH(float, set);
    QFETCH(float, expected);
    Knob knob;
    knob.setSensitivity(set);
    QCOMPARE(knob.Sensitivity(), expected);
}

void tst_KnobProperties::settersMarkChangedAndRaiseNothing_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("Max") << u"Max"_s << QVariant::fromValue(qint16(50));
    QTest::newRow("Value") << u"Value"_s << QVariant::fromValue(qint16(30));
    QTest::newRow("BackColor") << u"BackColor"_s << QVariant::fromValue(0x404040u);
    QTest::newRow("ButtonColor") << u"ButtonColor"_s << QVariant::fromValue(0u);
    QTest::newRow("PointColor") << u"PointColor"_s << QVariant::fromValue(0xE0E0E0u);
    QTest::newRow("Sensitivity") << u"Sensitivity"_s << QVariant::fromValue(2.0f);
    QTest::newRow("BorderColor") << u"BorderColor"_s << QVariant::fromValue(0xE0E0E0u);
}

void tst_KnobProperties::settersMarkChangedAndRaiseNothing()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    TestSite site;
    QWidget window;
    Knob knob(&window, &site);
    knob.resize(73, 73);
    window.show();
    QSignalSpy scrolls(&knob, &Knob::Scroll);
    site.changed.clear();

    QVERIFY(knob.setProperty(property.toLatin1().constData(), value));
    QCOMPARE(knob.property(property.toLatin1().constData()), value);
    QCOMPARE(site.changed, QStringList{property});
    QCOMPARE(scrolls.count(), 0);
    QVERIFY(site.events.isEmpty());
}

void tst_KnobProperties::lowerMaxKeepsValue()
{
    Knob knob;
    knob.setValue(80);
    knob.setMax(50);
    QCOMPARE(knob.Value(), 80);
    knob.setValue(knob.Value());
    QCOMPARE(knob.Value(), 50);
}

void tst_KnobProperties::newKnobTakesContainerColour_data()
{
    QTest::addColumn<std::optional<OLE_COLOR>>("container");
    QTest::addColumn<OLE_COLOR>("backColor");
    QTest::addColumn<QVariantMap>("written");
    QTest::newRow("dark container") << std::optional<OLE_COLOR>(0x404040u) << OLE_COLOR(0x404040u)
                                    << QVariantMap{{u"BackColor"_s, 0x404040u}};
    QTest::newRow("button face container") << std::optional<OLE_COLOR>(Rundial::ButtonFace) << Rundial::ButtonFace
                                           << QVariantMap{};
    QTest::newRow("no container colour") << std::optional<OLE_COLOR>() << Rundial::ButtonFace << QVariantMap{};
}

void tst_KnobProperties::newKnobTakesContainerColour()
{
    QFETCH(std::optional<OLE_COLOR>, container);
    QFETCH(OLE_COLOR, backColor);
    QFETCH(QVariantMap, written);
    TestSite site;
    site.container = container;
    Knob knob(nullptr, &site);
    knob.UserControl_InitProperties();

    QVariantMap expected = bagDefaults;
    expected[u"BackColor"_s] = backColor;
    QCOMPARE(readBack(knob), expected);
    QVERIFY2(site.changed.isEmpty(), "a new knob's starting values are not changes");
    MapBag bag;
    knob.UserControl_WriteProperties(bag);
    QCOMPARE(bag.m_values, written);
}

void tst_KnobProperties::restoresDefaultsForWhatWasNotStored()
{
    // A saved window holds its names in lower case.
    Knob knob;
    knob.UserControl_ReadProperties(MapBag({{u"max"_s, 99}, {u"value"_s, 50}}));
    QVariantMap expected = bagDefaults;
    expected[u"Max"_s] = 99;
    expected[u"Value"_s] = 50;
    QCOMPARE(readBack(knob), expected);
}

void tst_KnobProperties::bagValuesAreTakenAsStored()
{
    Knob knob;
    knob.UserControl_ReadProperties(
        MapBag({{u"Max"_s, 99}, {u"Value"_s, 150}, {u"Sensitivity"_s, 0.5}, {u"BackColor"_s, -2147483633}}));
    QCOMPARE(knob.Value(), 150);
    QCOMPARE(knob.Sensitivity(), 0.5f);
    QCOMPARE(knob.BackColor(), Rundial::ButtonFace);
}

void tst_KnobProperties::roundTrip()
{
    Knob first;
    first.setMax(99);
    first.setValue(37);
    first.setBackColor(0x404040);
    first.setButtonColor(0);
    first.setPointColor(0xE0E0E0);
    first.setSensitivity(2.5f);
    first.setBorderColor(0x123456);
    MapBag bag;
    first.UserControl_WriteProperties(bag);
    QCOMPARE(bag.m_values.value(u"Sensitivity"_s).metaType(), QMetaType::fromType<float>());

    Knob second;
    second.UserControl_ReadProperties(bag);
    QCOMPARE(readBack(second), readBack(first));
}

void tst_KnobProperties::resizeKeepsAtLeast75Twips_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("60 x 900 twips") << QSize(4, 60) << QSize(5, 60);
    QTest::newRow("900 x 60 twips") << QSize(60, 4) << QSize(60, 5);
    QTest::newRow("both too small") << QSize(1, 2) << QSize(5, 5);
    QTest::newRow("large enough") << QSize(5, 30) << QSize(5, 30);
}

void tst_KnobProperties::resizeKeepsAtLeast75Twips()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    Knob knob; // never shown, so nothing squares it
    knob.resize(requested);
    QCOMPARE(knob.size(), expected);
}

void tst_KnobProperties::namesToDispatchIds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint32>("id");
    QTest::newRow("Acerca") << u"Acerca"_s << Rundial::DispId::Acerca;
    QTest::newRow("hwnd") << u"HWND"_s << Rundial::DispId::hwnd;
    QTest::newRow("CreateKnob") << u"createknob"_s << Rundial::DispId::CreateKnob;
    QTest::newRow("PaintKnob") << u"PaintKnob"_s << Rundial::DispId::PaintKnob;
    QTest::newRow("Max") << u"max"_s << Rundial::DispId::Max;
    QTest::newRow("Value") << u"VALUE"_s << Rundial::DispId::Value;
    QTest::newRow("BackColor") << u"BackColor"_s << Rundial::DispId::BackColor;
    QTest::newRow("ButtonColor") << u"buttoncolor"_s << Rundial::DispId::ButtonColor;
    QTest::newRow("PointColor") << u"PointColor"_s << Rundial::DispId::PointColor;
    QTest::newRow("Sensitivity") << u"sensitivity"_s << Rundial::DispId::Sensitivity;
    QTest::newRow("BorderColor") << u"BorderColor"_s << Rundial::DispId::BorderColor;
    QTest::newRow("unknown") << u"Minimum"_s << Rundial::DISP_E_UNKNOWNNAME;
}

void tst_KnobProperties::namesToDispatchIds()
{
    QFETCH(QString, name);
    QFETCH(qint32, id);
    const Knob knob;
    QCOMPARE(knob.GetIDOfName(name), id);
}

void tst_KnobProperties::invokeByDispatchId()
{
    TestSite site;
    Knob knob(nullptr, &site);
    QSignalSpy scrolls(&knob, &Knob::Scroll);
    using Rundial::InvokeKind;

    QCOMPARE(knob.Invoke(Rundial::DispId::Max, InvokeKind::PropertyPut, {99}, nullptr), Rundial::S_OK);
    QCOMPARE(knob.Invoke(Rundial::DispId::Value, InvokeKind::PropertyPut, {150}, nullptr), Rundial::S_OK);
    QVariant result;
    QCOMPARE(knob.Invoke(Rundial::DispId::Value, InvokeKind::PropertyGet, {}, &result), Rundial::S_OK);
    QCOMPARE(result.toInt(), 99);
    QCOMPARE(knob.Invoke(Rundial::DispId::Sensitivity, InvokeKind::PropertyPut, {25.0}, nullptr), Rundial::S_OK);
    QCOMPARE(knob.Invoke(Rundial::DispId::Sensitivity, InvokeKind::PropertyGet, {}, &result), Rundial::S_OK);
    QCOMPARE(result.toFloat(), 10.0f);
    QCOMPARE(knob.Invoke(Rundial::DispId::BorderColor, InvokeKind::PropertyPut, {0xE0E0E0}, nullptr), Rundial::S_OK);
    QCOMPARE(knob.BorderColor(), 0xE0E0E0u);
    QCOMPARE(knob.Invoke(Rundial::DispId::PaintKnob, InvokeKind::Method, {10}, nullptr), Rundial::S_OK);
    QCOMPARE(knob.Invoke(Rundial::DispId::hwnd, InvokeKind::PropertyGet, {}, &result), Rundial::S_OK);
    QCOMPARE(result.toInt(), knob.hwnd());

    QCOMPARE(site.changed, (QStringList{u"Max"_s, u"Value"_s, u"Sensitivity"_s, u"BorderColor"_s}));
    QCOMPARE(scrolls.count(), 0);
}

void tst_KnobProperties::invokeErrors_data()
{
    QTest::addColumn<qint32>("id");
    QTest::addColumn<Rundial::InvokeKind>("kind");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<qint32>("expected");
    using Rundial::InvokeKind;
    namespace Id = Rundial::DispId;
    QTest::newRow("unknown id") << qint32(0x12345) << InvokeKind::Method << QVariantList{} << Rundial::DISP_E_MEMBERNOTFOUND;
    QTest::newRow("put without value") << Id::Value << InvokeKind::PropertyPut << QVariantList{} << Rundial::DISP_E_BADPARAMCOUNT;
    QTest::newRow("get with argument") << Id::Max << InvokeKind::PropertyGet << QVariantList{1} << Rundial::DISP_E_BADPARAMCOUNT;
    QTest::newRow("not a number") << Id::Value << InvokeKind::PropertyPut << QVariantList{u"viel"_s} << Rundial::DISP_E_TYPEMISMATCH;
    QTest::newRow("beyond 16 bits") << Id::Max << InvokeKind::PropertyPut << QVariantList{40000} << Rundial::DISP_E_TYPEMISMATCH;
    QTest::newRow("put of read-only") << Id::hwnd << InvokeKind::PropertyPut << QVariantList{1} << Rundial::DISP_E_MEMBERNOTFOUND;
    QTest::newRow("method as property") << Id::CreateKnob << InvokeKind::PropertyGet << QVariantList{} << Rundial::DISP_E_MEMBERNOTFOUND;
    QTest::newRow("PaintKnob without value") << Id::PaintKnob << InvokeKind::Method << QVariantList{} << Rundial::DISP_E_BADPARAMCOUNT;
}

void tst_KnobProperties::invokeErrors()
{
    QFETCH(qint32, id);
    QFETCH(Rundial::InvokeKind, kind);
    QFETCH(QVariantList, args);
    QFETCH(qint32, expected);
    TestSite site;
    Knob knob(nullptr, &site);
    QVariant result;
    QCOMPARE(knob.Invoke(id, kind, args, &result), expected);
    QVERIFY(site.changed.isEmpty());
    QCOMPARE(knob.Value(), 0);
    QCOMPARE(knob.Max(), 100);
}

QTEST_MAIN(tst_KnobProperties)
#include "tst_knob_properties.moc"
