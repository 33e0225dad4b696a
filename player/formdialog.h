#pragma once

#include "player/windowbuilder.h"

#include <QDialog>
#include <QPointer>
#include <QString>

namespace tonvista {

// A dialog window of the program, built from its definition file
// resources/windows/<formName>.form: the window row's caption, size, font,
// colours, border and boxes, and every control by name.
//
// The owner (the main window) is the window it centres over and stays above;
// the window system knows it as the window's transient owner. Without an
// owner it is a top-level window of its own.
// Every way to close it runs closeRequest(); a window without a control box
// closes only through its own code (unload(), from its buttons): Escape and
// the window manager's close do nothing.
class FormDialog : public QDialog
{
    Q_OBJECT

public:
    // definitionPath, when given, is read instead of the shipped file.
    FormDialog(const QString &formName, QWidget *owner, const QString &definitionPath = {});
    ~FormDialog() override;

    // Empty when the definition was read; else what went wrong.
    [[nodiscard]] QString definitionError() const { return m_error; }

    [[nodiscard]] QObject *control(QStringView name) const;
    template<class T>
    [[nodiscard]] T *ctl(QStringView name) const
    {
        return qobject_cast<T *>(control(name));
    }
    [[nodiscard]] const BuiltWindow &built() const { return m_built; }
    [[nodiscard]] const WindowStyle &windowStyle() const { return m_built.style; }
    [[nodiscard]] QWidget *owner() const { return m_owner; }

    // Own left = window's left + window's width / 2 - own width / 2; the top
    // likewise. Also when that puts part of the window off the screen.
    void centreOver(const QWidget *window);
    void centreOverOwner() { centreOver(m_owner); }

    // Runs the load step (the first time), then shows the window modally
    // over its owner and returns once it has closed.
    int showModal();
    // Runs the load step (the first time), then shows the window without
    // blocking; a shown window only comes to the front.
    void showModeless();
    // Modal or modeless as the definition's window row says.
    void showAsDefined();
    // True once the load step has run.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }

    // The window's own close: runs closeRequest() and closes unless it
    // refuses. True when the window is closed.
    bool unload();

Q_SIGNALS:
    // The window has closed.
    void unloaded();

protected:
    // The load step, run once before the window first shows. The default
    // centres the window over its owner.
    virtual void loadStep();
    // The close-request step, run for every close the window allows; false
    // keeps it open.
    virtual bool closeRequest();

    void closeEvent(QCloseEvent *event) override;
    // Escape: closes a window with a control box, as its close box would.
    void reject() override;

private:
    void ensureLoaded();

    BuiltWindow m_built;
    QString m_error;
    QPointer<QWidget> m_owner;
    bool m_loaded = false;
    bool m_unloading = false;
};

} // namespace tonvista
