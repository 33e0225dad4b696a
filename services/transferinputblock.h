#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tonvista {

// While a transfer runs that the user waits for (the catalogue update's
// download, the memo mailing), the program's windows keep painting but take
// no input: keys and mouse actions meanwhile are dropped, not kept for
// later. Only the main window's close button (and its close by the window
// system) still acts, so the user can always end the program.
class TransferInputBlock final : public QObject
{
    Q_OBJECT

public:
    explicit TransferInputBlock(QWidget *mainWindow);
    ~TransferInputBlock() override;
    TransferInputBlock(const TransferInputBlock &) = delete;
    TransferInputBlock &operator=(const TransferInputBlock &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_closeButton;
};

} // namespace tonvista
