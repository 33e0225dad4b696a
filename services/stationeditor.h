#pragma once

// The station editor frmBearbeiten: every property of CurrentStation, the
// whole of it editable for an own station, rating, favourite mark and
// comment for a catalogue station; an own station can be deleted.

#include "engine/stationrecord.h"
#include "services/stationeditorform.h"

namespace tonvista {

class frmBearbeiten final : public StationFormDialog
{
    Q_OBJECT

public:
    explicit frmBearbeiten(frmNetRadio *mainWindow, Owner owner = Owner::MainWindow,
                           const QString &definitionPath = {});

protected:
    void loadStep() override;
    bool closeRequest() override;
    void activateStep() override;

private:
    void setRights(bool catalogueStation);
    void showValues(const StationRecord &station);
    // CurrentStation with the fields' values, as the save stores them but
    // with the bit rate as typed.
    [[nodiscard]] StationRecord editedStation() const;
    void save();
    void deleteStation();
    void openWebPage();
    void showSavedRow(const StationRecord &station);
    void tellDatabaseFailure(const QString &text);

};

} // namespace tonvista
