#include "knob/frmaboutknob.h"

#include "knob/aacircle.h"
#include "knob/knob.h"

#include <QtCore/QEvent>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The author is the project itself.
constexpr auto AuthorName = "Tonvista"_L1;
constexpr auto AuthorMail = "info@tonvista.invalid"_L1;
constexpr auto AuthorWeb = "https://tonvista.invalid/"_L1;
constexpr auto AuthorPlace = "Deutschland"_L1;

constexpr int Twips = 15;

QRect place(int left, int top, int width, int height)
{
    const auto px = [](int twips) { return Rundial::RoundHalfEven(double(twips) / Twips); };
    return {px(left), px(top), px(width), px(height)};
}

QFont sansSerif(qreal points, bool bold)
{
    QFont font(u"MS Sans Serif"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// A grey knob with its dot at the start position.
QPixmap knobPicture()
{
    const OLE_COLOR face = Rundial::TranslateColor(Rundial::ButtonFace, QGuiApplication::palette());
    Rundial::Picture picture{QImage(32, 32, QImage::Format_RGB32), 0, 0};
    picture.image.fill(Rundial::OleToRgb(face));
    Rundial::FillCircle(picture, 16, 16, 14, 0x808080);
    Rundial::DrawAntialiasedCircle(picture, 16, 16, 14, 1, 0x404040);
    const float a = -45.0f * 3.14159f / 180.0f;
    const float length = 16 * 0.8f - 3;
    const int x = Rundial::RoundHalfEven(16 - std::cos(a) * length);
    const int y = Rundial::RoundHalfEven(16 - std::sin(a) * length);
    Rundial::DrawAntialiasedCircle(picture, float(x), float(y), 1, 2, 0);
    Rundial::FillCircle(picture, x, y, 1, 0);
    return QPixmap::fromImage(picture.image);
}

} // namespace

frmAboutKnob::frmAboutKnob(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmAboutKnob"_s);
    setWindowTitle(u" Acerca de"_s);
    setFixedSize(place(0, 0, 5250, 4125).size());

    const QFont caption = sansSerif(8.25, true);
    const auto label = [&](const char *name, const QRect &at) {
        auto *widget = new QLabel(this);
        widget->setObjectName(QLatin1StringView(name));
        widget->setGeometry(at);
        return widget;
    };
    const auto captionLabel = [&](const char *name, int top) {
        QLabel *widget = label(name, place(248, top, 1230, 225));
        widget->setFont(caption);
        return widget;
    };
    const auto text = [&](const char *name, int top) {
        auto *widget = new QPlainTextEdit(this);
        widget->setObjectName(QLatin1StringView(name));
        widget->setGeometry(place(1643, top, 3345, 195));
        widget->setReadOnly(true);
        widget->setFrameShape(QFrame::NoFrame);
        widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget->document()->setDocumentMargin(0);
        QPalette colours = widget->palette();
        colours.setColor(QPalette::Base, colours.color(QPalette::Button));
        widget->setPalette(colours);
        widget->viewport()->installEventFilter(this);
        return widget;
    };

    LabelAplicacion = label("LabelAplicacion", place(248, 225, 4065, 480));
    LabelAplicacion->setFont(sansSerif(18, true));
    picIcon = label("picIcon", place(4500, 180, 540, 540));
    picIcon->setPixmap(knobPicture());
    picIcon->resize(picIcon->pixmap().size());
    LabelVersion = captionLabel("LabelVersion", 900);
    LabelNumVersion = label("LabelNumVersion", place(1643, 900, 1230, 225));
    LabelAutor = captionLabel("LabelAutor", 1215);
    LabelMail = captionLabel("LabelMail", 1530);
    LabelWEB = captionLabel("LabelWEB", 1845);
    LabelPais = captionLabel("LabelPais", 2160);
    TextAutor = text("TextAutor", 1215);
    TextMail = text("TextMail", 1530);
    TextWEB = text("TextWEB", 1845);
    TextPais = text("TextPais", 2160);
    {
        QPalette colours = TextMail->palette();
        colours.setColor(QPalette::Text, QColor(Rundial::OleToRgb(0x00C00000)));
        TextMail->setPalette(colours);
    }
    LabelDescripcion = label("LabelDescripcion", place(233, 2520, 4740, 855));
    LabelDescripcion->setText(u"Descripción de la aplicación"_s);
    LabelDescripcion->setWordWrap(true);
    for (QLabel *black : {LabelAplicacion, LabelDescripcion}) {
        QPalette colours = black->palette();
        colours.setColor(QPalette::WindowText, Qt::black);
        black->setPalette(colours);
    }

    cmdOK = new QPushButton(u"Aceptar"_s, this);
    cmdOK->setObjectName(u"cmdOK"_s);
    cmdOK->setGeometry(place(1980, 3600, 1245, 345));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAboutKnob::cmdOK_Click);
    cmdOK->setFocus();

    Form_Load();
}

void frmAboutKnob::Form_Load()
{
    const QString version = u"%1.%2"_s.arg(Rundial::VersionMajor).arg(Rundial::VersionMinor);
    setWindowTitle(u" Rundial "_s + version);
    LabelAplicacion->setText(u"Knob"_s);
    LabelVersion->setText(u"Versión"_s);
    LabelNumVersion->setText(version);
    LabelAutor->setText(u"Autor"_s);
    TextAutor->setPlainText(AuthorName);
    LabelMail->setText(u"Mail"_s);
    TextMail->setPlainText(AuthorMail);
    LabelWEB->setText(u"WEB"_s);
    TextWEB->setPlainText(AuthorWeb);
    LabelPais->setText(u"País"_s);
    TextPais->setPlainText(AuthorPlace);
    LabelDescripcion->clear();
}

void frmAboutKnob::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmAboutKnob::keyPressEvent(QKeyEvent *event)
{
    // OK is the cancel button too: Escape presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmAboutKnob::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == TextMail->viewport())
            TextMail_Click();
        else if (watched == TextWEB->viewport())
            TextWEB_Click();
    }
    return QDialog::eventFilter(watched, event);
}

void frmAboutKnob::cmdOK_Click()
{
    accept();
}

void frmAboutKnob::TextMail_Click()
{
    // A failing shell call is not looked at.
    QDesktopServices::openUrl(QUrl(u"mailto:"_s + AuthorMail));
}

void frmAboutKnob::TextWEB_Click()
{
    QDesktopServices::openUrl(QUrl(AuthorWeb));
}
