#pragma once

// The public header of the control library Rundial: the rotary knob `Knob`,
// its dispatch identifiers, its class factory and the library's entry points.
//
// Every member a host calls is virtual, in the order of the control's
// interface, so a host that loads the library at run time (dlopen and
// DllGetClassObject) calls them through the object without linking against
// the library.

#include "knob/controlhost.h"

#include <QtCore/QVariantList>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#if defined(RUNDIAL_BUILD)
#define RUNDIAL_EXPORT __attribute__((visibility("default")))
#else
#define RUNDIAL_EXPORT
#endif

namespace Rundial {

inline constexpr int VersionMajor = 1;
inline constexpr int VersionMinor = 0;

// Fixed identifiers, chosen once; saved windows refer to them.
inline constexpr char ProgId[] = "Rundial.Knob";
inline constexpr char LIBID_Rundial[] = "{afe62ed1-73a1-40bd-994f-804c68e972b1}";
inline constexpr char CLSID_Knob[] = "{ab6bb27c-ff67-46e7-9f8f-bbd09ec8fd44}";
inline constexpr char IID__Knob[] = "{2b3e4fee-2814-4c37-99c8-32cb670c082a}";
inline constexpr char DIID___Knob[] = "{5e4c5c0d-20ea-4030-b2c2-ad364ac1a6d0}";
inline constexpr char IID_IClassFactory[] = "{00000001-0000-0000-c000-000000000046}";

// Dispatch identifiers of the knob's interface and of its event.
namespace DispId {
inline constexpr qint32 Acerca = -552;
inline constexpr qint32 hwnd = 0x68030007;
inline constexpr qint32 CreateKnob = 0x6003000D;
inline constexpr qint32 PaintKnob = 0x6003000E;
inline constexpr qint32 Max = 0x68030006;
inline constexpr qint32 Value = 0x68030005;
inline constexpr qint32 BackColor = 0x68030004;
inline constexpr qint32 ButtonColor = 0x68030003;
inline constexpr qint32 PointColor = 0x68030002;
inline constexpr qint32 Sensitivity = 0x68030001;
inline constexpr qint32 BorderColor = 0x68030000;
inline constexpr qint32 Scroll = 1;
} // namespace DispId

enum class InvokeKind { Method, PropertyGet, PropertyPut };

} // namespace Rundial

class RUNDIAL_EXPORT Knob : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qint32 hwnd READ hwnd)
    Q_PROPERTY(qint16 Max READ Max WRITE setMax)
    Q_PROPERTY(qint16 Value READ Value WRITE setValue)
    Q_PROPERTY(OLE_COLOR BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(OLE_COLOR ButtonColor READ ButtonColor WRITE setButtonColor)
    Q_PROPERTY(OLE_COLOR PointColor READ PointColor WRITE setPointColor)
    Q_PROPERTY(float Sensitivity READ Sensitivity WRITE setSensitivity)
    Q_PROPERTY(OLE_COLOR BorderColor READ BorderColor WRITE setBorderColor)

public:
    explicit Knob(QWidget *parent = nullptr, Rundial::ControlSite *site = nullptr);
    ~Knob() override;

    // The interface, in slot order.
    virtual void Acerca();
    [[nodiscard]] virtual qint32 hwnd() const;
    virtual void CreateKnob();
    virtual void PaintKnob(qint16 ValueKnob);
    [[nodiscard]] virtual qint16 Max() const;
    virtual void setMax(qint16 New_Max);
    [[nodiscard]] virtual qint16 Value() const;
    virtual void setValue(qint16 New_Value);
    [[nodiscard]] virtual OLE_COLOR BackColor() const;
    virtual void setBackColor(OLE_COLOR New_BackColor);
    [[nodiscard]] virtual OLE_COLOR ButtonColor() const;
    virtual void setButtonColor(OLE_COLOR New_ButtonColor);
    [[nodiscard]] virtual OLE_COLOR PointColor() const;
    virtual void setPointColor(OLE_COLOR New_PointColor);
    [[nodiscard]] virtual float Sensitivity() const;
    virtual void setSensitivity(float New_Sensitivity);
    [[nodiscard]] virtual OLE_COLOR BorderColor() const;
    virtual void setBorderColor(OLE_COLOR New_BorderColor);

    // Late-bound access: the dispatch identifier of a member name (any
    // case), and a call by identifier. A property get hands its value back
    // through `result`; a put and PaintKnob take one argument.
    [[nodiscard]] virtual qint32 GetIDOfName(const QString &name) const;
    virtual qint32 Invoke(qint32 dispId, Rundial::InvokeKind kind, const QVariantList &args, QVariant *result);

    // The host's part of the life cycle: set the site, then either
    // InitProperties (a newly placed knob) or ReadProperties (a saved one).
    virtual void setControlSite(Rundial::ControlSite *site);
    virtual void UserControl_InitProperties();
    virtual void UserControl_ReadProperties(const Rundial::PropertyBag &PropBag);
    virtual void UserControl_WriteProperties(Rundial::PropertyBag &PropBag) const;

Q_SIGNALS:
    void Scroll();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void UserControl_Initialize();
    void UserControl_Resize();
    void UserControl_Show();
    void UserControl_Paint();
    void UserControl_MouseDown(qint16 Button, qint16 Shift, float X, float Y);
    void UserControl_MouseMove(qint16 Button, qint16 Shift, float X, float Y);
    void UserControl_DblClick();

    void MarkChanged(const QString &name);
    void RaiseScroll();
    [[nodiscard]] bool UserMode() const;
    void ShowSurface();

    float DragStartX = 0;
    float DragStartY = 0;
    float DragStartValue = 0;
    float PointerAngle = 0;
    float PointerDX = 0;
    float PointerDY = 0;
    float m_sensitivity = 1;
    OLE_COLOR m_borderColor = 0;
    OLE_COLOR m_buttonColor = 0x808080;
    OLE_COLOR m_pointColor = 0;
    OLE_COLOR m_backColor = Rundial::ButtonFace;
    qint16 m_value = 0;
    qint16 m_max = 100;
    float DiscHalfWidth = 0;
    float DiscCenterX = 0;
    float DiscCenterY = 0;
    float DiscRadius = 0;

    // The two hidden pictures, and what the control's window shows.
    QImage BaseKnob;
    QImage PointKnob;
    QImage m_surface;
    OLE_COLOR m_surfaceBackColor = Rundial::ButtonFace;
    Rundial::ControlSite *m_site = nullptr;
    bool m_inPaint = false;
};

// What DllGetClassObject hands out for CLSID_Knob.
class KnobClassFactory
{
public:
    // A new knob, a child of `parent`, talking to `site` (which must outlive
    // it). The host then calls UserControl_InitProperties or
    // UserControl_ReadProperties.
    virtual qint32 CreateInstance(QWidget *parent, Rundial::ControlSite *site, Knob **knob) = 0;
    // Keeps the library loaded while locked, even with no knob alive.
    virtual qint32 LockServer(bool lock) = 0;

protected:
    KnobClassFactory() = default;
    ~KnobClassFactory() = default;
    KnobClassFactory(const KnobClassFactory &) = delete;
    KnobClassFactory &operator=(const KnobClassFactory &) = delete;
};

// The library's C entry points, found with dlsym by hosts that load it.
extern "C" {
RUNDIAL_EXPORT qint32 DllRegisterServer(void);
RUNDIAL_EXPORT qint32 DllUnregisterServer(void);
RUNDIAL_EXPORT qint32 DllGetClassObject(const char *rclsid, const char *riid, void **ppv);
RUNDIAL_EXPORT qint32 DllCanUnloadNow(void);
}

using PFN_DllRegisterServer = qint32 (*)();
using PFN_DllUnregisterServer = qint32 (*)();
using PFN_DllGetClassObject = qint32 (*)(const char *, const char *, void **);
using PFN_DllCanUnloadNow = qint32 (*)();
