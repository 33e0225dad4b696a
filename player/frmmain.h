#pragma once

#include <QWidget>

class QTimer;

namespace tonvista {

// The hidden backdrop window: loaded the first time the main window is
// minimised, minimised with it, never shown, closed at shut-down.
class frmMain final : public QWidget
{
    Q_OBJECT

public:
    explicit frmMain(QWidget *owner = nullptr);
    ~frmMain() override;

    [[nodiscard]] QTimer *timer1() const { return m_timer1; }

private:
    QTimer *m_timer1 = nullptr;
};

} // namespace tonvista
