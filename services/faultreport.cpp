/*
 * Builds the fault-report address for a catalogue station and opens it in the browser, after two
 * checks that each end in a message box. FaultReportText joins the e-mail address, the station's
 * name and number, and its stream address with "§". FaultReportAddress percent-encodes that
 * through one shared URLUtility and appends it to the site's fault page.
 */
#include "services/faultreport.h"

#include "platform/shell/messagebox.h"
#include "player/paths.h"
#include "player/weblinks.h"
#include "services/settingsrow.h"
#include "services/urlutility.h"

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// The one instance the report uses, kept for the program run.
const URLUtility &urlUtility()
{
    // A function-local static, built on the first call and reused afterwards.
    static const URLUtility utility;
    return utility;
}

} // namespace

QString FaultReportText(const QString &emailAddress, const StationRecord &station)
{
    QString name = station.SenderName;
    // Removing "§" stops the name from adding a field to the "§"-joined report: name "A§B", nr 7
    // gives "mail§AB (Nr 7)§url".
    name.remove(u'\u00A7');
    name.remove(u'"');
    return emailAddress + u'\u00A7' + name + u" (Nr "_s + QString::number(station.nr) + u')' + u'\u00A7'
           + station.SenderUrl;
}

QString FaultReportAddress(const QString &emailAddress, const StationRecord &station)
{
    return productSiteBase() + u"/sender/fehler.html?"_s
           + urlUtility().encodeURL_UTF8(FaultReportText(emailAddress, station));
}

void ReportFaultyStation(const StationRecord &station, QWidget *owner)
{
    // Only catalogue stations (standard true) can be reported.
    if (!station.standard) {
        (void)shell::MsgBox(owner,
                            u"Da es sich um einen 'Eigenen Sender' handelt, kann f\u00fcr diesen Radiosender keine "
                            u"Fehlermeldung gesendet werden"_s,
                            u"Abbruch"_s, shell::MessageIcon::Information);
        return;
    }
    // A settings row that cannot be read counts as an empty address and stops here.
    const QString address = readSettingsField(QLatin1String(EmailAddressField)).value_or(QString());
    if (address.isEmpty()) {
        (void)shell::MsgBox(owner, u"Deine E-Mail-Adresse konnte nicht ausgelesen werden!"_s, u"Fehler!"_s,
                            shell::MessageIcon::Warning);
        return;
    }
    // Any failure to open the address is reported as a failed connection.
    if (!openAddress(FaultReportAddress(address, station)))
        (void)shell::MsgBox(owner, u"Internetverbindung fehlgeschlagen!"_s, u"Fehler!"_s,
                            shell::MessageIcon::Warning);
}

} // namespace tonvista
