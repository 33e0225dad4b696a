#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QSet>
#include <QString>

#include <optional>

class QObject;
class QWidget;

namespace tonvista {

// Window definitions are text files, one row per control:
//
//   kind  name  left top width height  key=value ... flag ...
//
// Places in twips (15 to the pixel), relative to the window or to the row's
// parent=. Values may be quoted ("a b", \" for a quote); colours are &HBBGGRR.
// The first row is the window itself (kind "window").
//
// Kind         -> what the builder makes
//   label         QLabel (transparent ground, fore colour &HE0E0E0 unless fore=)
//   picture       QLabel showing picture= (stretch: scaled to the box)
//   button        tonvista::MyButton
//   togglebutton  tonvista::MyButton in toggle mode (down: toggled down)
//   text          tonvista::sevText, style 0 unless style=
//   dropdown      tonvista::sevText, style 2 unless style=
//   progress      QProgressBar, 0 to 100
//   list          QTreeView (no model; its owner sets one)
//   frame         QFrame, a container for parent= rows
//   group         QGroupBox with caption=, a container
//   checkbox      QCheckBox
//   line          QFrame filled with fore=
//   shape         QFrame drawn as a rounded rectangle in back=
//   timer         QTimer (interval=, running: started)
//   knob          nothing: a KnobPlace with its rect and stored properties
//   imagelist     nothing: the pictures= list (";"-separated)
//
// Stored values without a Qt property are kept as dynamic properties of the
// widget: "foreColor", "fillColor" (QColor) and "autoSize" (bool).
struct ControlRow {
    QString kind;
    QString name;
    QRect twips;
    QHash<QString, QString> values;
    QSet<QString> flags;
    int line = 0;

    [[nodiscard]] QString value(const QString &key, const QString &fallback = {}) const
    {
        return values.value(key, fallback);
    }
    [[nodiscard]] bool has(const QString &flag) const { return flags.contains(flag); }
};

struct WindowDefinition {
    ControlRow window;
    QList<ControlRow> controls;
};

// A knob's place: the integrator's knob host creates the control there.
struct KnobPlace {
    QString name;
    QRect rect; // pixels, in the window
    QHash<QString, QString> properties;
};

struct BuiltWindow {
    QHash<QString, QObject *> controls;
    QHash<QString, KnobPlace> knobs;
    QHash<QString, QList<QPixmap>> imageLists;
    QPixmap picture;
    QColor keyColour;
};

[[nodiscard]] constexpr int twipsToPixels(int twips)
{
    return twips >= 0 ? (twips + 7) / 15 : -((-twips + 7) / 15);
}
[[nodiscard]] QRect twipsToPixels(const QRect &twips);

// Parses a definition; on failure returns nothing and sets error to the line
// and what is wrong with it.
[[nodiscard]] std::optional<WindowDefinition> parseWindowDefinition(const QString &text,
                                                                    QString *error = nullptr);
[[nodiscard]] std::optional<WindowDefinition> loadWindowDefinition(const QString &path,
                                                                   QString *error = nullptr);

// "&H404040" and plain decimal numbers; nothing for anything else.
[[nodiscard]] std::optional<QColor> parseOleColour(const QString &text);

// The folder the running program reads its window definitions and pictures
// from: resources/ beside the executable.
[[nodiscard]] QString resourcesFolder();

// Creates the controls of the definition on form (caption, size, font and
// picture of the window row included) and returns what it made, by name.
// Pictures are looked up under resourceFolder.
BuiltWindow buildWindow(QWidget *form, const WindowDefinition &definition,
                        const QString &resourceFolder);

} // namespace tonvista
