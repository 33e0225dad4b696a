#pragma once

// The add-own-station dialog frmAddSender: finds the free own-station row
// with the lowest number, tests a typed stream address by playing it for
// nine seconds beside the muted main stream, and writes the station into
// that row.

#include "services/stationeditorform.h"

#include <QPointer>

#include <optional>

class QColor;
class QTimer;

namespace tonvista {

class StationTest;

class frmAddSender final : public StationFormDialog
{
    Q_OBJECT

public:
    frmAddSender(frmNetRadio *mainWindow, StationTest *test, const QString &definitionPath = {});

    // A stream was found and started at the address as it stands.
    [[nodiscard]] bool stationTested() const { return m_stationTested; }

protected:
    void loadStep() override;
    bool closeRequest() override;
    void activateStep() override;

private:
    enum class TestState { Idle, Running, Found };

    void findFreeSlot();
    void tellNoFreeSlot();
    void startTest();
    void bufferWait();
    void timeLimit();
    void addressEdited();
    void add();
    [[nodiscard]] bool writeStation(qint16 nr);
    void openWebLink();
    void openHelp();

    void setStatus(const QString &text);
    void setStatus(const QString &text, const QColor &back, const QColor &fore);
    void showNoConnection();
    void refuse(const QString &text, const QString &title, QStringView focusField);

    QPointer<StationTest> m_test;
    QTimer *m_timeLimit = nullptr;
    QTimer *m_bufferWait = nullptr;
    std::optional<qint16> m_freeSlot;
    TestState m_testState = TestState::Idle;
    bool m_stationTested = false;
};

} // namespace tonvista
