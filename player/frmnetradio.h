#pragma once

#include "player/mainwindowcontrols.h"
#include "player/windowbuilder.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QWidget>

class QImage;
class QLabel;

namespace tonvista {

class frmMain;

// Where a window drag puts the window, in twips on the screen that holds it
// (origin at the screen's top-left): the window's place moved by the mouse's
// way from the grab point, flush to an edge once within 350 twips of it and
// never partly off the screen.
[[nodiscard]] int snapWindowEdge(int proposed, int screenExtent, int windowExtent);
[[nodiscard]] QPoint dragTarget(QPoint windowPos, QPoint mouse, QPoint grab, QSize screen,
                                QSize window);

// Where the window first shows: centred on the screen's available area.
// A window larger than the area is moved the least that brings its title
// row (the clock and the help, minimise and close buttons; titleRow, in the
// window's coordinates) inside it; a row wider than the area keeps its
// right end, the close button, inside.
[[nodiscard]] QPoint startPlace(const QRect &area, const QSize &window, const QRect &titleRow);

// The region of an image without the pixels of one colour: each row's runs
// of other pixels, united.
[[nodiscard]] QRegion CreateRegionFromImage(const QImage &image, const QColor &colour);
// The same from the window's current look (its background, skin and
// controls), in its client coordinates.
[[nodiscard]] QRegion CreateRegionFromForm(QWidget *form, const QColor &colour);
// Makes every pixel of colour see-through: the window's mask becomes the
// region of the other pixels (the whole window when no pixel is left out).
void ApplyTransparentColor(QWidget *form, const QColor &colour);

// The player's main window: frameless, shaped by its skin, every control of
// resources/windows/frmNetRadio.form at its place.
//
// Other modules reach the controls typed through controls(), by definition
// name (controls().btnWeb, controls().Timer2); ctl<T>(name) stays for tests.
// The classes by kind (see windowbuilder.h):
//   label, picture      QLabel           (Label1(0), lblName, Image1, picVUMeter(0) ...)
//   button, togglebutton tonvista::MyButton (MyButton2, btnMemo(1), Command1 ...)
//   text, dropdown      tonvista::sevText  (txtSuche, txtCount, cboLand ...)
//   progress            QProgressBar     (ProgressBar1)
//   list                QTreeView        (ListView1; no model until its owner sets one)
//   frame, line, shape  QFrame           (fraToolTip, Line1, Shape1)
//   group               QGroupBox        (frameProxy)
//   checkbox            QCheckBox        (chkDirectConnect)
//   timer               QTimer           (Timer1 ... tmrSavePegel)
// Knob1 and Knob2 are no widgets here: knobPlace() gives their rect and the
// stored properties for the knob host; ImageList1 is imageList().
class frmNetRadio final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TwipsPerPixel = 15;

    // Reads resources/windows/frmNetRadio.form beside the executable, or the
    // definition file given.
    explicit frmNetRadio(const QString &definitionPath = {}, QWidget *parent = nullptr);
    ~frmNetRadio() override;

    // Empty when the definition was read; else what went wrong.
    [[nodiscard]] QString definitionError() const { return m_error; }

    // The controls, typed; all null when the definition could not be read.
    [[nodiscard]] const MainWindowControls &controls() const { return m_controls; }

    [[nodiscard]] QObject *control(QStringView name) const;
    template<class T>
    [[nodiscard]] T *ctl(QStringView name) const
    {
        return qobject_cast<T *>(control(name));
    }
    [[nodiscard]] const KnobPlace *knobPlace(QStringView name) const;
    [[nodiscard]] QList<QPixmap> imageList(QStringView name) const;

    [[nodiscard]] QPixmap skinPicture() const { return m_built.picture; }
    // RGB(0,0,13): the see-through colour of the transparent view.
    [[nodiscard]] static QColor keyColour() { return QColor(0, 0, 13); }
    // RGB(200,132,229): no skin pixel has it, so this view shows everything.
    [[nodiscard]] static QColor opaqueKeyColour() { return QColor(200, 132, 229); }

    // The product caption on both Label1 elements, the light one laid one
    // pixel right of and below the dark one.
    void setProductCaption(const QString &caption);
    // The window takes the size of its picture.
    void sizeToPicture();
    // The pictures btnRunter shows for the large and the small list; the
    // definition's arrow until the picture store sets them.
    void setListSizePictures(const QPixmap &up, const QPixmap &down);

    // The shell behaviours of the window.
    void ToggleTransparency();
    void ToggleListSize();
    void OpenProductSite();
    void OpenStationWebsite();
    void OpenHelpPage();
    void UpdateClock();
    void CloseMainWindow();
    void MinimiseMainWindow();
    void ApplyTransparentColor(const QColor &colour);

    // The drag by the window's face; X and Y in twips from its top-left.
    void BeginWindowDrag(Qt::MouseButtons buttons, int x, int y);
    void DragWindow(Qt::MouseButtons buttons, int x, int y);
    void EndWindowDrag();
    [[nodiscard]] int grabX() const { return m_grabX; }
    [[nodiscard]] int grabY() const { return m_grabY; }

    // The backdrop window, nullptr until the first minimise; closeBackdrop
    // unloads it (shut-down).
    [[nodiscard]] frmMain *backdrop() const;
    void closeBackdrop();

    // The label's text colour (QPalette::WindowText) by name.
    [[nodiscard]] QColor foreColour(QStringView name) const;
    void setForeColour(QStringView name, const QColor &colour);

Q_SIGNALS:
    // The window is about to close, for any reason: the session settings
    // are written here. It never refuses.
    void aboutToClose();
    // Then the window unloads: the audio library is freed and the other
    // windows close.
    void unloading();
    // A mouse button went up over a label or picture of the window.
    void labelClicked(const QString &name, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wireControls();
    void hoverOver(const QString &name);
    void resetHoverColours();
    // The clock and the help, minimise and close buttons, in the window's
    // coordinates.
    [[nodiscard]] QRect titleRow() const;

    BuiltWindow m_built;
    MainWindowControls m_controls;
    QHash<QObject *, QString> m_names;
    QString m_error;
    QPixmap m_imgUp;
    QPixmap m_imgDown;
    QPointer<frmMain> m_backdrop;
    int m_grabX = 0;
    int m_grabY = 0;
    bool m_dragging = false;
    bool m_shownOnce = false;
    // What the clock shows, and its label, found once.
    QPointer<QLabel> m_clockTime;
    QTime m_shownTime;
    QDate m_shownDate;
    QString m_timeFormat;
};

} // namespace tonvista
