#pragma once

// One row of table liste, with the field names, types and widths of the
// table. The defaults are the ones every read starts from.

#include <QString>
#include <QtGlobal>

namespace tonvista {

struct StationRecord {
    qint16 nr = 0;
    QString SenderName;
    QString SenderUrl; // empty marks a free row
    QString Genre;     // up to four genres joined by ","
    QString Bitrate;   // stored as three digits; CurrentStation holds "96" for "096"
    QString Land;      // country code or "?"
    QString Ort;
    QString Sprache;   // language code or "?"
    QString beschreibung;
    bool standard = true; // a station of the catalogue, not an own one
    qint32 Counter = 0;
    qint32 bewertung = 0; // rating 0 to 5
    QString zuletzt;      // "yyyy.mm.dd hh:nn:ss", empty when never played
    bool Favorit = false;
    float Absenkung = 50.0f; // channel volume in percent, 50 is neutral
    QString SenderLink;      // "?" or empty: none
    QString SenderBild;
    QString extra1;
    QString extra2;
    QString Extra3;
    QString Extra4;
    QString Extra5;

    // Every field but nr back to its default.
    void resetKeepingNumber()
    {
        const qint16 keep = nr;
        *this = StationRecord();
        nr = keep;
    }
};

} // namespace tonvista
