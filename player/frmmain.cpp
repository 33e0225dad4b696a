#include "player/frmmain.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace tonvista {

frmMain::frmMain(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::Tool | Qt::FramelessWindowHint)
    , m_timer1(new QTimer(this))
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(u"Form1"_s);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setWindowState(Qt::WindowMaximized);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(100);
    // Its one event only switches itself off; nothing switches it on.
    connect(m_timer1, &QTimer::timeout, m_timer1, &QTimer::stop);
    setEnabled(false);
}

frmMain::~frmMain() = default;

} // namespace tonvista
