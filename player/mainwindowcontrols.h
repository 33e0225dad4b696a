#pragma once

#include <array>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QTimer;
class QTreeView;

namespace tonvista {

class MyButton;
class frmNetRadio;
class sevText;

// Every single control of resources/windows/frmNetRadio.form, by kind and
// definition name; the one place these names are written.
#define TONVISTA_MAIN_WINDOW_CONTROLS(X) \
    X(MyButton, MyButton8) \
    X(QLabel, lblZeit) \
    X(QLabel, lblDatum) \
    X(MyButton, MyButton7) \
    X(MyButton, Command4) \
    X(MyButton, Command2) \
    X(QLabel, Image1) \
    X(MyButton, MyButton2) \
    X(MyButton, btnStop) \
    X(QLabel, Label5) \
    X(MyButton, btnRecord) \
    X(QLabel, Label4) \
    X(MyButton, Command1) \
    X(MyButton, btnExplorer) \
    X(MyButton, MyButton3) \
    X(QLabel, Label7) \
    X(MyButton, btnMekzettel) \
    X(QLabel, Label6) \
    X(MyButton, MyButton6) \
    X(QLabel, Label8) \
    X(MyButton, btnWeb) \
    X(QProgressBar, ProgressBar1) \
    X(QLabel, lblProgress) \
    X(QLabel, Image3) \
    X(QLabel, imgSprache) \
    X(QLabel, Image2) \
    X(QLabel, imgLand) \
    X(QLabel, lblOrt) \
    X(QLabel, lblName) \
    X(QLabel, lblSong) \
    X(QLabel, lblBPS) \
    X(QLabel, lblGenre) \
    X(QLabel, lblVol) \
    X(QLabel, Label3) \
    X(QLabel, lblVolChan) \
    X(QLabel, Label2) \
    X(MyButton, btnMemoB) \
    X(sevText, cboSortieren) \
    X(sevText, cboFiltern) \
    X(sevText, cboGenre) \
    X(sevText, cboLand) \
    X(QFrame, Line1) \
    X(MyButton, MyButton5) \
    X(MyButton, MyButton4) \
    X(MyButton, btnFavorit) \
    X(MyButton, btnFestsender) \
    X(sevText, txtSuche) \
    X(sevText, txtCount) \
    X(QTreeView, ListView1) \
    X(MyButton, btnRunter) \
    X(QFrame, Shape1) \
    X(QFrame, fraToolTip) \
    X(QLabel, Label9) \
    X(QLabel, Image4) \
    X(QLabel, lblSendername) \
    X(QLabel, Label10) \
    X(QLabel, lblBitrateX) \
    X(QLabel, Label11) \
    X(QLabel, lblGenreX) \
    X(QLabel, Label12) \
    X(QLabel, imgLandX) \
    X(QLabel, Label13) \
    X(QLabel, imgFavoritX) \
    X(QLabel, Label14) \
    X(QLabel, lblBeschreibungX) \
    X(QGroupBox, frameProxy) \
    X(sevText, txtProxy) \
    X(QCheckBox, chkDirectConnect) \
    X(QLabel, Label15) \
    X(QTimer, Timer1) \
    X(QTimer, Timer2) \
    X(QTimer, Timer3) \
    X(QTimer, tmrUpdate) \
    X(QTimer, tmrNetRadio) \
    X(QTimer, tmrProgress) \
    X(QTimer, tmrChart) \
    X(QTimer, tmrRecord) \
    X(QTimer, tmrSavePegel)

// The main window's controls, typed, found once when the window is built.
// Each is there whenever the definition was read (a missing one stops the
// program at start); all are null only for a window whose definition could
// not be read.
struct MainWindowControls
{
#define TONVISTA_CONTROL_MEMBER(Type, name) Type *name = nullptr;
    TONVISTA_MAIN_WINDOW_CONTROLS(TONVISTA_CONTROL_MEMBER)
#undef TONVISTA_CONTROL_MEMBER

    // The indexed ones: Label1(0) and (1), btnMemo(1) to (6) at [0] to [5],
    // picVUMeter(0) and (1).
    std::array<QLabel *, 2> Label1{};
    std::array<MyButton *, 6> btnMemo{};
    std::array<QLabel *, 2> picVUMeter{};
};

// Looks every control up in the built window; a control the definition
// lacks, or of another kind, is fatal with its name.
[[nodiscard]] MainWindowControls findMainWindowControls(const frmNetRadio &window);

} // namespace tonvista
