// Time per call of the knob's two drawing members on a 73-pixel knob
// (the main window's master volume knob).

#include "knob/knob.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>

namespace {

template<typename F>
double microsecondsPerCall(int calls, F &&call)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        call(i);
    return double(timer.nsecsElapsed()) / 1000.0 / calls;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QWidget window;
    Knob knob(&window);
    knob.resize(73, 73);
    window.show();
    knob.setMax(99);
    knob.setBackColor(0x404040);
    knob.setButtonColor(0);
    knob.setPointColor(0xE0E0E0);
    knob.setBorderColor(0xE0E0E0);

    const double create = microsecondsPerCall(500, [&](int) { knob.CreateKnob(); });
    const double paint = microsecondsPerCall(100000, [&](int i) { knob.PaintKnob(qint16(i % 100)); });
    std::printf("CreateKnob (73 px): %8.1f us per call (target under 5000 us)\n", create);
    std::printf("PaintKnob  (73 px): %8.2f us per call (target under 50 us)\n", paint);
    return 0;
}
