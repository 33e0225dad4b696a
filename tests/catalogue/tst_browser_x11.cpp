// The boxes above the station list as a user works them on a real display:
// the program started as it starts (its window shown, not activated), the
// pointer and the keys sent through the X server, so the window system's
// own focus, activation and popup grabs decide what reaches the boxes.

#include "browserFixture.h"
#include "catalogue/listboxes.h"
#include "catalogue/stationbrowser.h"
#include "platform/controls/mybutton.h"
#include "platform/controls/olecolor.h"
#include "tests/support/fakeinput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace tonvista;
using browserfixture::listed;
using testsupport::FakeInput;

namespace {

const QColor Green = oleColor(0x00FF00);
const QColor Grey = oleColor(0xE0E0E0);
const QString FullList = u"1,2,8,4,3,5"_s;

// Counts the paint events of one widget.
class PaintCount final : public QObject
{
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestBrowserX11 : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainProgram> m_program;
    QStringList m_messages;
    FakeInput m_input;

    frmNetRadio &window() const { return m_program->window(); }
    sevText *box(QStringView name) const { return window().ctl<sevText>(name); }
    sevText *suche() const { return box(u"txtSuche"); }
    QLineEdit *searchLine() const { return suche()->lineEdit(); }
    QString activeFilter() const { return m_program->browser()->boxes().ActiveFilter(); }

    // As the program's main starts it: shown, and nobody activates it.
    void start()
    {
        browserfixture::makeWorkingCatalogue();
        m_program = std::make_unique<MainProgram>();
        QCOMPARE(m_program->InitMainWindow(), MainProgram::Outcome::Running);
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        QCOMPARE(activeFilter(), u"sortieren"_s);
    }

    static QPoint centreOf(const QWidget *w) { return w->mapToGlobal(w->rect().center()); }

    // A click on the box's text opens its list.
    QAbstractItemView *openList(sevText *b)
    {
        m_input.click(centreOf(b->comboBox()->lineEdit()));
        QAbstractItemView *popup = b->comboBox()->view();
        if (!QTest::qWaitFor([popup] { return popup->isVisible(); }, 5000)
            || !QTest::qWaitForWindowExposed(popup->window()->windowHandle()))
            return nullptr;
        return popup;
    }

    void clickIntoSearchBox()
    {
        m_input.click(centreOf(searchLine()));
        QTRY_COMPARE(activeFilter(), u"suche"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_input.isOpen(), "no display with XTest");
        shell::setMessageHandler([this](const shell::MessageRequest &r) {
            m_messages.append(r.text);
            return shell::MessageResult::Ok;
        });
    }

    void init() { m_messages.clear(); }

    void cleanup()
    {
        m_program.reset();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
    }

    void firstPickAfterStartActs_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed"); // keys that pick in the open list; none: the mouse picks
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("rows");
        QTest::newRow("filter by mouse") << u"cboFiltern"_s << u"Favoriten"_s << QString() << u"filtern"_s
                                         << u"6,2,4"_s;
        QTest::newRow("filter by keys") << u"cboFiltern"_s << u"Favoriten"_s << u"f"_s << u"filtern"_s
                                        << u"6,2,4"_s;
        QTest::newRow("genre") << u"cboGenre"_s << u"Rock"_s << QString() << u"genre"_s << u"1,2,4,3"_s;
        QTest::newRow("country") << u"cboLand"_s << u"AUT"_s << QString() << u"land"_s << u"4"_s;
        QTest::newRow("order") << u"cboSortieren"_s << u"Bewertung"_s << QString() << u"sortieren"_s
                               << u"4,2,5,1,8,3"_s;
    }

    void firstPickAfterStartActs()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(QString, active);
        QFETCH(QString, rows);
        start();
        sevText *b = box(boxName);
        QAbstractItemView *popup = openList(b);
        QVERIFY(popup);
        if (typed.isEmpty()) {
            const QModelIndex at = popup->model()->index(b->comboBox()->findText(entry), 0);
            QVERIFY(at.isValid());
            popup->scrollTo(at);
            m_input.click(popup->viewport()->mapToGlobal(popup->visualRect(at).center()));
        } else {
            m_input.type(typed);
            m_input.tap(u"Return"_s);
        }
        QTRY_COMPARE(listed(), rows);
        QCOMPARE(b->text(), entry);
        QCOMPARE(b->markerColor(), Green);
        QCOMPARE(activeFilter(), active);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_program->knob1()));
    }

    // Keys typed while a search rebuilds the list wait for it and come in
    // their order; the field keeps its focus and what the user selected.
    void searchKeepsFocusAndSelection_data()
    {
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<QString>("selectKey");
        QTest::newRow("End, Shift+Home") << u"Shift_L"_s << u"Home"_s;
        QTest::newRow("Ctrl+A") << u"Control_L"_s << u"a"_s;
    }

    void searchKeepsFocusAndSelection()
    {
        QFETCH(QString, modifier);
        QFETCH(QString, selectKey);
        start();
        clickIntoSearchBox();
        m_input.type(u"jazz"_s);
        m_input.tap(u"End"_s);
        m_input.tapWith(modifier, selectKey);
        QTRY_COMPARE(searchLine()->selectedText(), u"jazz"_s);
        QCOMPARE(listed(), u"5"_s);
        m_input.tap(u"BackSpace"_s);
        QTRY_COMPARE(listed(), FullList);
        QCOMPARE(suche()->text(), QString());
        QCOMPARE(suche()->markerColor(), Grey);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(searchLine()));
    }

    // While a search rebuilds the list the window stays as it is drawn: it
    // is not disabled, and no control outside the boxes and the list is
    // painted for the rebuild.
    void searchRepaintsOnlyWhatChanged()
    {
        start();
        clickIntoSearchBox();
        QWidget *play = window().ctl<MyButton>(u"MyButton2");
        QVERIFY(play);
        PaintCount playPaints(play);
        PaintCount listPaints(stationList()->view()->viewport());
        bool enabledDuringFill = false;
        QWidget *focusDuringFill = nullptr;
        // The window paints all it has to in one pass: once the list is
        // painted after the last fill, so is every control the fill touched.
        connect(stationList()->model(), &QAbstractItemModel::rowsInserted, this, [&] {
            enabledDuringFill = window().isEnabled();
            focusDuringFill = QApplication::focusWidget();
            listPaints.paints = 0;
        });
        m_input.type(u"ro"_s);
        QTRY_COMPARE(listed(), u"1,2,4,3"_s);
        QTRY_VERIFY(listPaints.paints > 0);
        QVERIFY(enabledDuringFill);
        QCOMPARE(focusDuringFill, static_cast<QWidget *>(searchLine()));
        QCOMPARE(playPaints.paints, 0);
    }
};

QTEST_MAIN(TestBrowserX11)
#include "tst_browser_x11.moc"
