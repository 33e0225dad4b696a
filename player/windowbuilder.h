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
// The first row is the window itself (kind "window"); its size is the size of
// the window's inside (without title bar and border).
//
// Kind         -> what the builder makes
//   label         QLabel (transparent ground unless back=, fore colour the
//                 window's fore= or &HE0E0E0 unless fore=)
//   picture       QLabel showing picture= (stretch: scaled to the box)
//   button        tonvista::MyButton
//   togglebutton  tonvista::MyButton in toggle mode (down: toggled down)
//   command       QPushButton, a plain command button (no default button)
//   text          tonvista::sevText, style 0 unless style=
//   dropdown      tonvista::sevText, style 2 unless style=
//   textbox       QLineEdit, a plain text box
//   listbox       QListWidget, a plain list box (sorted: kept in order)
//   progress      QProgressBar, 0 to 100
//   list          QTreeView; with columns= a report view with a
//                 QStandardItemModel of those columns, else no model (its
//                 owner sets one)
//   frame         QFrame, a container for parent= rows (framed: a border)
//   group         QGroupBox with caption=, a container
//   checkbox      QCheckBox (checked: ticked)
//   line          QFrame filled with fore=
//   shape         QFrame drawn as a rounded rectangle in back=
//   timer         QTimer (interval=, running: started)
//   knob          nothing: a KnobPlace with its rect and stored properties
//   imagelist     nothing: the pictures= list (";"-separated)
//
// Keys and flags of the window row:
//   caption= font= picture= key=   title, font of every control, skin, key colour
//   back= fore=                    ground colour; default fore colour of labels
//   border=none|fixedsingle|fixeddialog|sizable   the frame (default sizable);
//                                  the fixed ones cannot be resized
//   nocontrolbox                   no close box and no window menu
//   minbutton maxbutton            minimise and maximise boxes (default none)
//   modal                          shown modally unless its opener says
// Keys of every control: font="Arial,9.75,bold" (family, points, bold, italic,
//   underline), tooltip=, cursor=hand, parent=, and the flags hidden,
//   disabled, bold, autosize.
// Keys by kind:
//   label         caption= align=left|center|right wrap fore= back=
//   picture       picture= stretch back=
//   button        caption= picture= tag= back= backover= backfocus= backdown=
//                 backdisabled= forecolor= forecolorover= forecolorfocus=
//                 forecolordown= forecolordisabled= border=
//   command       caption=
//   text/dropdown caption= captionwidth= (twips) captionfore= captionfrom=
//                 captionto= (the caption's gradient, left to right)
//                 maxlength= align= text= style=0|2|3 back= fore= border=
//                 marker= unit= (a unit text at the field's right end), flags
//                 readonly, sorted, editable (a drop-down that takes typed
//                 text), multiline (a text field of several lines)
//   textbox       text= maxlength= align= back= fore= readonly
//   listbox       back= fore= sorted
//   list          columns="Button-Nr.:980;Sender-Name:6000;:0" (header text
//                 and width in twips; a width of 0 is a hidden column)
//                 back= fore= headerhidden
//   frame         back= framed
//   group         caption= back= fore= (the caption's colour)
//   checkbox      caption= back= fore= checked
//   line          fore=
//   shape         back=
//   timer         interval= running
//   knob          its stored properties, as they are
//   imagelist     pictures=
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

// The window row's frame and boxes.
struct WindowStyle {
    enum class Border { None, FixedSingle, FixedDialog, Sizable };
    Border border = Border::Sizable;
    bool controlBox = true;
    bool minButton = false;
    bool maxButton = false;
    bool modal = false;
};

// One column of a report list view.
struct ListColumn {
    QString text;
    int width = 0; // twips; 0 is a hidden column
};

struct BuiltWindow {
    QHash<QString, QObject *> controls;
    QHash<QString, KnobPlace> knobs;
    QHash<QString, QList<QPixmap>> imageLists;
    QPixmap picture;
    QColor keyColour;
    WindowStyle style;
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

// The window row's border=, nocontrolbox, minbutton, maxbutton and modal;
// nothing for an unknown border.
[[nodiscard]] std::optional<WindowStyle> parseWindowStyle(const ControlRow &window);
// Gives a top-level window the frame, boxes and (fixed borders) the fixed
// inside size of the style. The main window keeps its own frameless look and
// does not call this.
void applyWindowStyle(QWidget *window, const WindowStyle &style, const QSize &insideSize);

// columns="text:width;..." of a list row; nothing when a column has no
// whole number of twips after its last ":".
[[nodiscard]] std::optional<QList<ListColumn>> parseListColumns(const QString &text);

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
