// The playing bench's Qt peers: the least a Qt Widgets program does for what
// the program's window thread does while it plays. A shown window of the
// main window's size with one 10 ms timer, and either nothing in its slot
// ("timer") or two meter-sized pictures at the meters' places repainted on
// every second tick, 50 times a second, as the meters follow a level that
// changes every 20 ms ("meters").
//
//     bench_live_qtpeer timer|meters

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// The main window's picture and the meters' places, in pixels
// (resources/windows/frmNetRadio.form: twips / 15).
constexpr QSize WindowSize(762, 665);
constexpr std::array<QRect, 2> MeterPlaces{QRect(77, 424, 19, 93), QRect(664, 424, 19, 93)};

class Meter final : public QWidget
{
public:
    explicit Meter(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void setBar(int bar)
    {
        m_bar = bar;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.fillRect(0, height() - m_bar, width(), m_bar, Qt::blue);
    }

private:
    int m_bar = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    const bool meters = argc == 2 && std::strcmp(argv[1], "meters") == 0;
    if (argc != 2 || (!meters && std::strcmp(argv[1], "timer") != 0)) {
        std::fprintf(stderr, "usage: bench_live_qtpeer timer|meters\n");
        return 2;
    }
    // As the program sets it.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setWindowTitle(meters ? QStringLiteral("Qt peer meters") : QStringLiteral("Qt peer timer"));
    window.setFixedSize(WindowSize);
    std::array<Meter *, 2> bars{};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        bars[i] = new Meter(&window);
        bars[i]->setGeometry(MeterPlaces[i]);
    }
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    int tick = 0;
    if (meters) {
        QObject::connect(&timer, &QTimer::timeout, &window, [&] {
            if (++tick % 2)
                return;
            // Two bars that move on every repaint, as noise under a tone does.
            const int step = tick / 2;
            bars[0]->setBar(40 + step * 7 % 50);
            bars[1]->setBar(40 + step * 11 % 50);
        });
    } else {
        QObject::connect(&timer, &QTimer::timeout, &window, [] {});
    }
    timer.start();
    window.show();
    return QApplication::exec();
}
