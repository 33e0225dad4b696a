#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tonvista {

// The picture store: a window that is never shown and holds the flags and
// the small pictures other windows take at run time, each under the name of
// its image control ("imgLand(3)", "imgYes", "imgFestsender(0)").
class frmBilder final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int LandCount = 17;
    static constexpr int FestsenderCount = 7;

    // Loaded on first use; stays until unload() (the main window's shut-down).
    [[nodiscard]] static frmBilder &instance();
    [[nodiscard]] static bool isLoaded();
    static void unload();

    // Where the pictures lie beside the executable.
    [[nodiscard]] static QString pictureFolder();
    // Every control name, in the order of the store's table.
    [[nodiscard]] static QStringList controlNames();

    // A null pixmap for a name or index the store does not have.
    [[nodiscard]] QPixmap picture(const QString &controlName) const;

    [[nodiscard]] QPixmap imgLand(int index) const;
    [[nodiscard]] QPixmap imgSprache() const { return picture(QStringLiteral("imgSprache")); }
    [[nodiscard]] QPixmap imgYes() const { return picture(QStringLiteral("imgYes")); }
    [[nodiscard]] QPixmap imgNo() const { return picture(QStringLiteral("imgNo")); }
    [[nodiscard]] QPixmap imgUp() const { return picture(QStringLiteral("imgUp")); }
    [[nodiscard]] QPixmap imgDown() const { return picture(QStringLiteral("imgDown")); }
    [[nodiscard]] QPixmap imgEdit() const { return picture(QStringLiteral("imgEdit")); }
    [[nodiscard]] QPixmap imgDel() const { return picture(QStringLiteral("imgDel")); }
    [[nodiscard]] QPixmap imgSync() const { return picture(QStringLiteral("imgSync")); }
    [[nodiscard]] QPixmap imgPlay() const { return picture(QStringLiteral("imgPlay")); }
    [[nodiscard]] QPixmap imgStop() const { return picture(QStringLiteral("imgStop")); }
    [[nodiscard]] QPixmap imgRecIn() const { return picture(QStringLiteral("imgRecIn")); }
    [[nodiscard]] QPixmap imgRecAkt() const { return picture(QStringLiteral("imgRecAkt")); }
    [[nodiscard]] QPixmap imgBewertung(int index) const;
    [[nodiscard]] QPixmap imgFestsender(int index) const;

    // The station context menu (Menue) and Zufallszahl belong to the list
    // interaction and are added there.

private:
    frmBilder();

    QHash<QString, QPixmap> m_pictures;
};

} // namespace tonvista
