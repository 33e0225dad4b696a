#include "player/mainwindowcontrols.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "player/frmnetradio.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

template<class T>
T *required(const frmNetRadio &window, const QString &name)
{
    auto *found = window.ctl<T>(name);
    if (!found)
        qFatal("The main window's definition has no control %s of the expected kind",
               qPrintable(name));
    return found;
}

template<class T, std::size_t N>
void requiredRow(const frmNetRadio &window, const char *name, int first, std::array<T *, N> &row)
{
    for (std::size_t i = 0; i < N; ++i)
        row[i] = required<T>(window, u"%1(%2)"_s.arg(QLatin1StringView(name)).arg(first + int(i)));
}

} // namespace

MainWindowControls findMainWindowControls(const frmNetRadio &window)
{
    MainWindowControls c;
    if (!window.definitionError().isEmpty())
        return c;
#define TONVISTA_CONTROL_FIND(Type, name) c.name = required<Type>(window, QStringLiteral(#name));
    TONVISTA_MAIN_WINDOW_CONTROLS(TONVISTA_CONTROL_FIND)
#undef TONVISTA_CONTROL_FIND
    requiredRow(window, "Label1", 0, c.Label1);
    requiredRow(window, "btnMemo", 1, c.btnMemo);
    requiredRow(window, "picVUMeter", 0, c.picVUMeter);
    return c;
}

} // namespace tonvista
