#pragma once

#include <QDateTime>
#include <QString>

// What the start-up needs to know about a catalogue file it could not load,
// and where it keeps a damaged working copy.
namespace tonvista {

struct CatalogueCheck
{
    enum class Verdict {
        Usable,     // a file with a station list to show
        Missing,    // nothing there to look at
        Unreadable, // the file may be whole, the program may not read it
        Damaged,    // read, but no station list comes out of it
    };
    Verdict verdict = Verdict::Usable;
    QString cause; // in the program's words, "" while usable
};

// Opens the file read-only and checks it through: the database's own check
// and a named station in its station table.
[[nodiscard]] CatalogueCheck checkCatalogueFile(const QString &path);

// A name in the folder of path for keeping a damaged copy, taken by no file:
// "list-beschaedigt-20240307-180509.tvl" for "list.tvl", with "-2", "-3" ...
// added while the name is taken.
[[nodiscard]] QString nameForDamagedCopy(const QString &path, const QDateTime &now);

} // namespace tonvista
