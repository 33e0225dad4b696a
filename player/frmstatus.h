#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace tonvista {

// The status popup: a small borderless window over the middle of the main
// window that shows one short message. Closing it unloads it; the next use
// loads it afresh.
//
// A caller sets the text of lblStatus(), starts Timer1() (the popup then
// closes itself four seconds later) or leaves it off (the popup stays until
// the caller closes it or starts the timer), and shows it modeless without
// owner or modal with the main window as owner. showMessage() does all three.
//
// Shown again while it is visible, the popup keeps its place in the
// stacking, shows the newest text and, when the caller starts the timer
// again, counts its four seconds afresh.
class frmStatus final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int CloseDelayMs = 4000;

    enum class Timer { Off, On };
    enum class Modality { Modeless, Modal };

    // Loads the popup when it is not loaded.
    [[nodiscard]] static frmStatus &instance();
    // The loaded popup, nullptr when there is none.
    [[nodiscard]] static frmStatus *loaded();

    // Text, timer and show in the order callers use them; Modal waits until
    // the popup has closed.
    static void showMessage(QWidget *mainWindow, const QString &text, Timer timer,
                            Modality modality = Modality::Modeless);

    [[nodiscard]] QLabel *lblStatus() const { return m_lblStatus; }
    [[nodiscard]] QTimer *Timer1() const { return m_timer1; }

    // Without owner; mainWindow only gives the place to centre over.
    void showModeless(QWidget *mainWindow);
    // With mainWindow as owner; returns once the popup has closed.
    void showModal(QWidget *mainWindow);

    ~frmStatus() override;

Q_SIGNALS:
    void closed();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    frmStatus();
    void centreOverMainWindow();

    QLabel *m_lblStatus = nullptr;
    QTimer *m_timer1 = nullptr;
    QPointer<QWidget> m_mainWindow;
};

} // namespace tonvista
