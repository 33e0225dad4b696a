#pragma once

#include <QString>

#include <functional>

// File operations that never replace what is there and say why they failed.
namespace tonvista::shell {

struct FileResult
{
    int error = 0; // the system's error number; 0: done

    [[nodiscard]] bool ok() const { return error == 0; }
    // Why it failed, in the program's words ("Kein Speicherplatz mehr frei.").
    [[nodiscard]] QString cause() const;
};

// Makes the folder and every missing folder above it. An existing folder is
// fine; a file in the way is not.
[[nodiscard]] FileResult makeFolders(const QString &path);

// Copies from into a new file to, which must not exist yet; an existing to
// is never replaced. The copy is on the disk when this returns; after a
// failure nothing is left at to or beside it.
[[nodiscard]] FileResult copyToNewFile(const QString &from, const QString &to);

// Gives the file from the name to, which must not be taken yet.
[[nodiscard]] FileResult renameToNewName(const QString &from, const QString &to);

// For tests of a full or read-only disk: every step that changes the disk
// first asks the handler, and fails with the error number it returns (0 to
// go on). An empty handler takes the disk as it is.
enum class FileStep { MakeFolder, CreateFile, Write, Rename };
using FileFaultHandler = std::function<int(FileStep step, const QString &path)>;
void setFileFaultHandler(FileFaultHandler handler);

} // namespace tonvista::shell
