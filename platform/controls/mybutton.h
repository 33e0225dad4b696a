#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QString>

namespace tonvista {

// The skinned push and toggle button of the program's windows. Colours are
// kept per state; the state shown is, by priority: disabled, pressed (held
// down or toggled down), hover, focus, normal. A caption too long for one
// line wraps at words.
//
// In toggle mode a click by the user flips togglevalue() before clicked()
// is emitted, so a handler reads the new state. Setting the value from code
// emits no click.
class MyButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QString tag READ tag WRITE setTag)
    Q_PROPERTY(bool toggleMode READ toggleMode WRITE setToggleMode)
    Q_PROPERTY(bool togglevalue READ togglevalue WRITE setTogglevalue)

public:
    enum class State { Normal, Hover, Focus, Pressed, Disabled };
    Q_ENUM(State)

    explicit MyButton(QWidget *parent = nullptr);
    ~MyButton() override;

    [[nodiscard]] QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

    [[nodiscard]] bool toggleMode() const { return isCheckable(); }
    void setToggleMode(bool on) { setCheckable(on); }
    [[nodiscard]] bool togglevalue() const { return isChecked(); }
    void setTogglevalue(bool down) { setChecked(down); }

    // Background colour per state.
    [[nodiscard]] QColor backColor(State state) const;
    void setBackColor(State state, const QColor &colour);

    // The five caption colours: normal, hover, focus, pressed, disabled.
    [[nodiscard]] QColor forecolor() const { return m_fore[idx(State::Normal)]; }
    [[nodiscard]] QColor forecolorover() const { return m_fore[idx(State::Hover)]; }
    [[nodiscard]] QColor forecolorfocus() const { return m_fore[idx(State::Focus)]; }
    [[nodiscard]] QColor forecolordown() const { return m_fore[idx(State::Pressed)]; }
    [[nodiscard]] QColor forecolordisabled() const { return m_fore[idx(State::Disabled)]; }
    void setForecolor(const QColor &c) { setForeColor(State::Normal, c); }
    void setForecolorover(const QColor &c) { setForeColor(State::Hover, c); }
    void setForecolorfocus(const QColor &c) { setForeColor(State::Focus, c); }
    void setForecolordown(const QColor &c) { setForeColor(State::Pressed, c); }
    void setForecolordisabled(const QColor &c) { setForeColor(State::Disabled, c); }
    [[nodiscard]] QColor foreColor(State state) const { return m_fore[idx(state)]; }
    void setForeColor(State state, const QColor &colour);

    [[nodiscard]] QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor &colour);

    // Drawn centred; with a caption too, the picture sits above it.
    [[nodiscard]] QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);

    // The state the button is drawn in now.
    [[nodiscard]] State visualState() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    static constexpr int idx(State s) { return int(s); }

    QString m_tag;
    QColor m_back[5];
    QColor m_fore[5];
    QColor m_border;
    QPixmap m_picture;
};

} // namespace tonvista
