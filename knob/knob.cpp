#include "knob/knob.h"

#include "knob/aacircle.h"
#include "knob/frmaboutknob.h"
#include "knob/server.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr float Pi = 3.14159f;
constexpr int MinimumSidePixels = 5; // 75 twips at 15 twips per pixel

// The names in the property bag, in the order they are read and written.
constexpr auto MaxName = "Max"_L1;
constexpr auto ValueName = "Value"_L1;
constexpr auto BackColorName = "BackColor"_L1;
constexpr auto ButtonColorName = "ButtonColor"_L1;
constexpr auto PointColorName = "PointColor"_L1;
constexpr auto SensitivityName = "Sensitivity"_L1;
constexpr auto BorderColorName = "BorderColor"_L1;

constexpr qint16 MaxDefault = 100;
constexpr qint16 ValueDefault = 0;
constexpr OLE_COLOR BackColorDefault = Rundial::ButtonFace;
constexpr OLE_COLOR ButtonColorDefault = 0x808080;
constexpr OLE_COLOR PointColorDefault = 0;
constexpr float SensitivityDefault = 1;
constexpr OLE_COLOR BorderColorDefault = 0;

qint16 ToInt16(double value)
{
    return qint16(std::clamp<qint32>(Rundial::RoundHalfEven(value), -32768, 32767));
}

// Bag values come from a saved window: take what converts, else the default.
qint16 ReadInt16(const Rundial::PropertyBag &bag, QLatin1StringView name, qint16 fallback)
{
    bool ok = false;
    const double value = bag.ReadProperty(name, QVariant::fromValue(fallback)).toDouble(&ok);
    return ok ? ToInt16(value) : fallback;
}

OLE_COLOR ReadColour(const Rundial::PropertyBag &bag, QLatin1StringView name, OLE_COLOR fallback)
{
    bool ok = false;
    const qlonglong value = bag.ReadProperty(name, QVariant::fromValue(fallback)).toLongLong(&ok);
    return ok ? OLE_COLOR(quint64(value) & 0xFFFFFFFFu) : fallback;
}

float ReadSingle(const Rundial::PropertyBag &bag, QLatin1StringView name, float fallback)
{
    bool ok = false;
    const float value = bag.ReadProperty(name, QVariant::fromValue(fallback)).toFloat(&ok);
    return ok ? value : fallback;
}

OLE_COLOR Plain(OLE_COLOR colour)
{
    return Rundial::TranslateColor(colour, QGuiApplication::palette());
}

qint16 ButtonsOf(Qt::MouseButtons buttons)
{
    qint16 result = 0;
    if (buttons & Qt::LeftButton)
        result |= 1;
    if (buttons & Qt::RightButton)
        result |= 2;
    if (buttons & Qt::MiddleButton)
        result |= 4;
    return result;
}

qint16 ShiftOf(Qt::KeyboardModifiers modifiers)
{
    qint16 result = 0;
    if (modifiers & Qt::ShiftModifier)
        result |= 1;
    if (modifiers & Qt::ControlModifier)
        result |= 2;
    if (modifiers & Qt::AltModifier)
        result |= 4;
    return result;
}

} // namespace

Knob::Knob(QWidget *parent, Rundial::ControlSite *site)
    : QWidget(parent)
    , m_site(site)
{
    Rundial::Server::instanceCreated();
    UserControl_Initialize();
}

Knob::~Knob()
{
    Rundial::Server::instanceDestroyed();
}

void Knob::UserControl_Initialize()
{
    // Drawing goes straight to the window; every paint draws again.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::SizeVerCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The 75-twip rule holds for hidden knobs too, which get no resize event.
    setMinimumSize(MinimumSidePixels, MinimumSidePixels);
    resize(42, 42);
}

// --- the interface -------------------------------------------------------

void Knob::Acerca()
{
    frmAboutKnob box;
    box.exec();
}

qint32 Knob::hwnd() const
{
    return qint32(quint32(winId()));
}

void Knob::CreateKnob()
{
    const OLE_COLOR back = Plain(m_backColor);
    const OLE_COLOR button = Plain(m_buttonColor);
    const OLE_COLOR point = Plain(m_pointColor);
    const OLE_COLOR border = Plain(m_borderColor);

    int N = width();
    if (N % 2 == 0)
        ++N;
    N = std::max(N, 19);
    if (size() != QSize(N, N))
        resize(N, N);
    // Cut after squaring, so the region always matches the knob's size.
    const QRegion region(0, 0, N + 1, N + 1, QRegion::Ellipse);
    if (mask() != region)
        setMask(region);

    DiscHalfWidth = float(N / 2);
    DiscCenterX = DiscHalfWidth;
    DiscCenterY = DiscHalfWidth;
    DiscRadius = DiscHalfWidth;
    const int c = N / 2;

    Rundial::Picture base{QImage(N, N, QImage::Format_RGB32), border, button};
    base.image.fill(Rundial::OleToRgb(back));
    m_surfaceBackColor = back;
    m_surface = QImage();

    const auto disc = [&] { Rundial::FillCircle(base, c, c, c - 2, base.FillColor); };
    const auto rim = [&] { Rundial::DrawAntialiasedCircle(base, float(c), float(c), float(c - 2), 2, float(base.ForeColor)); };
    if (border == button) {
        rim();
        disc();
    } else {
        disc();
        rim();
    }
    BaseKnob = base.image;

    int M = int(std::floor(float(N) * 0.1f));
    if (M % 2 == 0)
        ++M;
    M = std::max(M, 3);
    const int m = M / 2;
    Rundial::Picture dot{QImage(M, M, QImage::Format_RGB32), point, point};
    dot.image.fill(Rundial::OleToRgb(button));
    Rundial::DrawAntialiasedCircle(dot, float(m), float(m), float(m - 1), 2, float(point));
    Rundial::FillCircle(dot, m, m, m - 1, point);
    PointKnob = dot.image;

    DragStartValue = m_value;
    PaintKnob(m_value);
}

void Knob::PaintKnob(qint16 ValueKnob)
{
    // A knob with no range has no sweep: show the start position.
    const float step = m_max != 0 ? 270.0f / float(m_max) : 0.0f;
    PointerAngle = float(ValueKnob) * step - 45.0f;
    DiscRadius = float(BaseKnob.width()) / 2.0f;
    const float L = DiscRadius * 0.8f - 3.0f;
    const float a = PointerAngle * Pi / 180.0f;
    PointerDX = -std::cos(a) * L;
    PointerDY = -std::sin(a) * L;

    if (BaseKnob.isNull())
        return;
    m_surface = BaseKnob.copy();
    const int half = PointKnob.width() / 2;
    const int left = Rundial::RoundHalfEven(double(DiscCenterX + PointerDX - float(half)));
    const int top = Rundial::RoundHalfEven(double(DiscCenterY + PointerDY - float(half)));
    const QRect target = QRect(left, top, PointKnob.width(), PointKnob.height()) & m_surface.rect();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(PointKnob.constScanLine(y - top)) + (target.left() - left);
        auto *to = reinterpret_cast<QRgb *>(m_surface.scanLine(y)) + target.left();
        std::memcpy(to, from, size_t(target.width()) * sizeof(QRgb));
    }
    ShowSurface();
}

qint16 Knob::Max() const
{
    return m_max;
}

void Knob::setMax(qint16 New_Max)
{
    m_max = New_Max;
    MarkChanged(MaxName);
    PaintKnob(m_value);
}

qint16 Knob::Value() const
{
    return m_value;
}

void Knob::setValue(qint16 New_Value)
{
    m_value = New_Value;
    MarkChanged(ValueName);
    if (m_value >= m_max)
        m_value = m_max;
    if (m_value <= 0)
        m_value = 0;
    PaintKnob(m_value);
}

OLE_COLOR Knob::BackColor() const
{
    return m_backColor;
}

void Knob::setBackColor(OLE_COLOR New_BackColor)
{
    m_backColor = New_BackColor;
    MarkChanged(BackColorName);
    CreateKnob();
}

OLE_COLOR Knob::ButtonColor() const
{
    return m_buttonColor;
}

void Knob::setButtonColor(OLE_COLOR New_ButtonColor)
{
    m_buttonColor = New_ButtonColor;
    MarkChanged(ButtonColorName);
    CreateKnob();
}

OLE_COLOR Knob::PointColor() const
{
    return m_pointColor;
}

void Knob::setPointColor(OLE_COLOR New_PointColor)
{
    m_pointColor = New_PointColor;
    MarkChanged(PointColorName);
    CreateKnob();
}

float Knob::Sensitivity() const
{
    return m_sensitivity;
}

void Knob::setSensitivity(float New_Sensitivity)
{
    if (New_Sensitivity > 10)
        New_Sensitivity = 10;
    if (New_Sensitivity < 1)
        New_Sensitivity = 1;
    m_sensitivity = New_Sensitivity;
    MarkChanged(SensitivityName);
}

OLE_COLOR Knob::BorderColor() const
{
    return m_borderColor;
}

void Knob::setBorderColor(OLE_COLOR New_BorderColor)
{
    m_borderColor = New_BorderColor;
    MarkChanged(BorderColorName);
    CreateKnob();
}

// --- late binding ---------------------------------------------------------

qint32 Knob::GetIDOfName(const QString &name) const
{
    static constexpr struct { QLatin1StringView name; qint32 id; } members[] = {
        {"Acerca"_L1, Rundial::DispId::Acerca},
        {"hwnd"_L1, Rundial::DispId::hwnd},
        {"CreateKnob"_L1, Rundial::DispId::CreateKnob},
        {"PaintKnob"_L1, Rundial::DispId::PaintKnob},
        {MaxName, Rundial::DispId::Max},
        {ValueName, Rundial::DispId::Value},
        {BackColorName, Rundial::DispId::BackColor},
        {ButtonColorName, Rundial::DispId::ButtonColor},
        {PointColorName, Rundial::DispId::PointColor},
        {SensitivityName, Rundial::DispId::Sensitivity},
        {BorderColorName, Rundial::DispId::BorderColor},
    };
    for (const auto &member : members) {
        if (name.compare(member.name, Qt::CaseInsensitive) == 0)
            return member.id;
    }
    return Rundial::DISP_E_UNKNOWNNAME;
}

qint32 Knob::Invoke(qint32 dispId, Rundial::InvokeKind kind, const QVariantList &args, QVariant *result)
{
    using Rundial::InvokeKind;
    namespace Id = Rundial::DispId;

    const auto argument = [&args](auto &out) -> qint32 {
        using T = std::remove_reference_t<decltype(out)>;
        if (args.size() != 1)
            return Rundial::DISP_E_BADPARAMCOUNT;
        bool ok = false;
        if constexpr (std::is_same_v<T, float>) {
            out = args.front().toFloat(&ok);
        } else if constexpr (std::is_same_v<T, OLE_COLOR>) {
            out = OLE_COLOR(quint64(args.front().toLongLong(&ok)) & 0xFFFFFFFFu);
        } else {
            const double value = args.front().toDouble(&ok);
            ok = ok && value >= -32768.5 && value < 32767.5;
            if (ok)
                out = ToInt16(value);
        }
        return ok ? Rundial::S_OK : Rundial::DISP_E_TYPEMISMATCH;
    };
    const auto method = [&](auto &&call) -> qint32 {
        if (kind != InvokeKind::Method)
            return Rundial::DISP_E_MEMBERNOTFOUND;
        return call();
    };
    const auto property = [&](auto get, auto put) -> qint32 {
        if (kind == InvokeKind::PropertyGet) {
            if (!args.isEmpty())
                return Rundial::DISP_E_BADPARAMCOUNT;
            if (!result)
                return Rundial::E_POINTER;
            *result = QVariant::fromValue((this->*get)());
            return Rundial::S_OK;
        }
        if (kind == InvokeKind::PropertyPut) {
            std::remove_cvref_t<decltype((this->*get)())> value{};
            if (const qint32 hr = argument(value); hr != Rundial::S_OK)
                return hr;
            (this->*put)(value);
            return Rundial::S_OK;
        }
        return Rundial::DISP_E_MEMBERNOTFOUND;
    };

    switch (dispId) {
    case Id::Acerca:
        return method([&] {
            if (!args.isEmpty())
                return Rundial::DISP_E_BADPARAMCOUNT;
            Acerca();
            return Rundial::S_OK;
        });
    case Id::hwnd:
        if (kind != InvokeKind::PropertyGet)
            return Rundial::DISP_E_MEMBERNOTFOUND;
        if (!result)
            return Rundial::E_POINTER;
        *result = QVariant::fromValue(hwnd());
        return Rundial::S_OK;
    case Id::CreateKnob:
        return method([&] {
            if (!args.isEmpty())
                return Rundial::DISP_E_BADPARAMCOUNT;
            CreateKnob();
            return Rundial::S_OK;
        });
    case Id::PaintKnob:
        return method([&] {
            qint16 valueKnob = 0;
            if (const qint32 hr = argument(valueKnob); hr != Rundial::S_OK)
                return hr;
            PaintKnob(valueKnob);
            return Rundial::S_OK;
        });
    case Id::Max:
        return property(&Knob::Max, &Knob::setMax);
    case Id::Value:
        return property(&Knob::Value, &Knob::setValue);
    case Id::BackColor:
        return property(&Knob::BackColor, &Knob::setBackColor);
    case Id::ButtonColor:
        return property(&Knob::ButtonColor, &Knob::setButtonColor);
    case Id::PointColor:
        return property(&Knob::PointColor, &Knob::setPointColor);
    case Id::Sensitivity:
        return property(&Knob::Sensitivity, &Knob::setSensitivity);
    case Id::BorderColor:
        return property(&Knob::BorderColor, &Knob::setBorderColor);
    default:
        return Rundial::DISP_E_MEMBERNOTFOUND;
    }
}

// --- the host's life cycle ------------------------------------------------

void Knob::setControlSite(Rundial::ControlSite *site)
{
    m_site = site;
}

void Knob::UserControl_InitProperties()
{
    m_max = MaxDefault;
    m_value = ValueDefault;
    const std::optional<OLE_COLOR> container = m_site ? m_site->ContainerBackColor() : std::nullopt;
    m_backColor = container.value_or(Rundial::ButtonFace);
    m_buttonColor = ButtonColorDefault;
    m_pointColor = PointColorDefault;
    m_sensitivity = SensitivityDefault;
    m_borderColor = BorderColorDefault;
}

void Knob::UserControl_ReadProperties(const Rundial::PropertyBag &PropBag)
{
    m_max = ReadInt16(PropBag, MaxName, MaxDefault);
    m_value = ReadInt16(PropBag, ValueName, ValueDefault);
    m_backColor = ReadColour(PropBag, BackColorName, BackColorDefault);
    m_buttonColor = ReadColour(PropBag, ButtonColorName, ButtonColorDefault);
    m_pointColor = ReadColour(PropBag, PointColorName, PointColorDefault);
    m_sensitivity = ReadSingle(PropBag, SensitivityName, SensitivityDefault);
    m_borderColor = ReadColour(PropBag, BorderColorName, BorderColorDefault);
}

void Knob::UserControl_WriteProperties(Rundial::PropertyBag &PropBag) const
{
    PropBag.WriteProperty(MaxName, QVariant::fromValue(m_max), QVariant::fromValue(MaxDefault));
    PropBag.WriteProperty(ValueName, QVariant::fromValue(m_value), QVariant::fromValue(ValueDefault));
    PropBag.WriteProperty(BackColorName, QVariant::fromValue(m_backColor), QVariant::fromValue(BackColorDefault));
    PropBag.WriteProperty(ButtonColorName, QVariant::fromValue(m_buttonColor), QVariant::fromValue(ButtonColorDefault));
    PropBag.WriteProperty(PointColorName, QVariant::fromValue(m_pointColor), QVariant::fromValue(PointColorDefault));
    PropBag.WriteProperty(SensitivityName, QVariant::fromValue(m_sensitivity), QVariant::fromValue(SensitivityDefault));
    PropBag.WriteProperty(BorderColorName, QVariant::fromValue(m_borderColor), QVariant::fromValue(BorderColorDefault));
}

// --- platform events --------------------------------------------------------

void Knob::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UserControl_Resize();
}

void Knob::UserControl_Resize()
{
    const QSize wanted(std::max(width(), MinimumSidePixels), std::max(height(), MinimumSidePixels));
    if (wanted != size())
        resize(wanted);
}

void Knob::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    UserControl_Show();
}

void Knob::UserControl_Show()
{
    m_surface = QImage();
    CreateKnob();
}

void Knob::paintEvent(QPaintEvent *)
{
    m_inPaint = true;
    UserControl_Paint();
    m_inPaint = false;

    QPainter painter(this);
    painter.fillRect(rect(), QColor(Rundial::OleToRgb(m_surfaceBackColor)));
    if (!m_surface.isNull())
        painter.drawImage(0, 0, m_surface);
}

void Knob::UserControl_Paint()
{
    if (UserMode())
        PaintKnob(m_value);
    else
        CreateKnob();
}

void Knob::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    UserControl_MouseDown(ButtonsOf(event->buttons()), ShiftOf(event->modifiers()), float(at.x()), float(at.y()));
}

void Knob::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    UserControl_MouseMove(ButtonsOf(event->buttons()), ShiftOf(event->modifiers()), float(at.x()), float(at.y()));
}

void Knob::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is the double click, not a press.
    if (event->button() == Qt::LeftButton)
        UserControl_DblClick();
}

void Knob::UserControl_MouseDown(qint16, qint16, float X, float Y)
{
    DragStartX = X;
    DragStartY = Y;
    DragStartValue = m_value;
}

void Knob::UserControl_MouseMove(qint16 Button, qint16, float, float Y)
{
    if (Button != 1)
        return;
    // Only a bag this control did not write can hold a step of 0 or less.
    const float sensitivity = m_sensitivity > 0 ? m_sensitivity : 1.0f;
    float v = DragStartValue - (Y - DragStartY) / sensitivity;
    if (v <= 0)
        v = 0;
    if (v >= float(m_max))
        v = float(m_max);
    const qint16 rounded = ToInt16(double(v));
    setValue(rounded);
    PaintKnob(rounded);
    RaiseScroll();
}

void Knob::UserControl_DblClick()
{
    setValue(ToInt16(double(m_max) / 2.0));
    PaintKnob(m_value);
    RaiseScroll();
}

// --- helpers --------------------------------------------------------------

void Knob::MarkChanged(const QString &name)
{
    if (m_site)
        m_site->PropertyChanged(name);
}

void Knob::RaiseScroll()
{
    Q_EMIT Scroll();
    if (m_site)
        m_site->RaiseEvent(Rundial::DispId::Scroll);
}

bool Knob::UserMode() const
{
    return m_site ? m_site->AmbientUserMode() : true;
}

void Knob::ShowSurface()
{
    // Inside a paint the surface is drawn right after; asking again would loop.
    if (!m_inPaint)
        update();
}
