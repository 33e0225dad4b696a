#pragma once

#include "engine/stationrecord.h"

#include <QString>

class QWidget;

// A broken catalogue station reported on the product site's fault-report
// page, opened in the browser with the report in its address.
namespace tonvista {

// The report before encoding: the e-mail address, "§", the station's name
// without "§" and double quotes, " (Nr ", its number, ")", "§", its stream
// address.
[[nodiscard]] QString FaultReportText(const QString &emailAddress, const StationRecord &station);

// The page "/sender/fehler.html?" on the site's host, followed by the
// report in encodeURL_UTF8.
[[nodiscard]] QString FaultReportAddress(const QString &emailAddress, const StationRecord &station);

// The context menu's "Markierten Radiosender als fehlerhaft melden" on the
// station: refuses own stations and a missing e-mail address with a
// message, else opens the page.
void ReportFaultyStation(const StationRecord &station, QWidget *owner);

} // namespace tonvista
