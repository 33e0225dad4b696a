#include "platform/controls/mybutton.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace tonvista {

MyButton::MyButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    const QColor face(0x40, 0x40, 0x40);
    const QColor light(0xE0, 0xE0, 0xE0);
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor pressed(0xB7, 0xBB, 0xC1);
    for (QColor &c : m_back)
        c = face;
    m_back[idx(State::Pressed)] = pressed;
    m_back[idx(State::Disabled)] = pressed;
    m_fore[idx(State::Normal)] = light;
    m_fore[idx(State::Hover)] = white;
    m_fore[idx(State::Focus)] = white;
    m_fore[idx(State::Pressed)] = white;
    m_fore[idx(State::Disabled)] = QColor(0x80, 0x80, 0x80);
    m_border = face;
}

MyButton::~MyButton() = default;

QColor MyButton::backColor(State state) const
{
    return m_back[idx(state)];
}

void MyButton::setBackColor(State state, const QColor &colour)
{
    m_back[idx(state)] = colour;
    update();
}

void MyButton::setForeColor(State state, const QColor &colour)
{
    m_fore[idx(state)] = colour;
    update();
}

void MyButton::setBorderColor(const QColor &colour)
{
    m_border = colour;
    update();
}

void MyButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

MyButton::State MyButton::visualState() const
{
    if (!isEnabled())
        return State::Disabled;
    if (isDown() || (isCheckable() && isChecked()))
        return State::Pressed;
    if (underMouse())
        return State::Hover;
    if (hasFocus())
        return State::Focus;
    return State::Normal;
}

QSize MyButton::sizeHint() const
{
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text().isEmpty() ? QStringLiteral(" ") : text());
    return (textSize + QSize(12, 8)).expandedTo(m_picture.deviceIndependentSize().toSize() + QSize(6, 6));
}

bool MyButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::EnabledChange:
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void MyButton::paintEvent(QPaintEvent *)
{
    const State state = visualState();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = qMin<qreal>(3.0, qMin(r.width(), r.height()) / 4.0);

    // A faint vertical sheen keeps flat colours from looking painted on.
    const QColor back = m_back[idx(state)];
    QLinearGradient sheen(r.topLeft(), r.bottomLeft());
    const bool sunk = state == State::Pressed;
    sheen.setColorAt(0.0, sunk ? back.darker(112) : back.lighter(118));
    sheen.setColorAt(1.0, sunk ? back.lighter(106) : back.darker(112));
    p.setPen(QPen(m_border, 1.0));
    p.setBrush(sheen);
    p.drawRoundedRect(r, radius, radius);

    const QRect inner = rect().adjusted(2, 2, -2, -2).translated(sunk ? 1 : 0, sunk ? 1 : 0);
    const QString caption = text();
    QRect textRect = inner;
    if (!m_picture.isNull()) {
        QSize ps = m_picture.deviceIndependentSize().toSize();
        ps.scale(inner.size().boundedTo(ps), Qt::KeepAspectRatio);
        QRect pr(QPoint(), ps);
        if (caption.isEmpty()) {
            pr.moveCenter(inner.center());
        } else {
            const int th = fontMetrics().height();
            pr.moveCenter(QPoint(inner.center().x(), inner.top() + (inner.height() - th) / 2));
            textRect.setTop(pr.bottom());
        }
        if (state == State::Disabled)
            p.setOpacity(0.45);
        p.drawPixmap(pr, m_picture);
        p.setOpacity(1.0);
    }
    if (!caption.isEmpty()) {
        p.setPen(m_fore[idx(state)]);
        p.setFont(font());
        p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextWordWrap, caption);
    }
}

} // namespace tonvista
