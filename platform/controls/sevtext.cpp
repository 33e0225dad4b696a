#include "platform/controls/sevtext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionComboBox>

namespace tonvista {

namespace {
constexpr int PictureKeyRole = Qt::UserRole + 1;

// The field draws its own border, so the drop-down's edit field needs no
// frame of its own, and a narrow arrow as on the original control: beside a
// picture, a short text such as "Land" must fit the narrow country box.
class NarrowComboStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc,
                         const QWidget *widget) const override
    {
        if (cc == CC_ComboBox && (sc == SC_ComboBoxEditField || sc == SC_ComboBoxArrow)) {
            const QRect r = opt->rect;
            const QRect arrow(r.right() - ArrowWidth + 1, r.top(), ArrowWidth, r.height());
            const QRect field(r.left(), r.top(), r.width() - ArrowWidth, r.height());
            return visualRect(opt->direction, r, sc == SC_ComboBoxArrow ? arrow : field);
        }
        return QProxyStyle::subControlRect(cc, opt, sc, widget);
    }

private:
    static constexpr int ArrowWidth = 15;
};

// Popups take the focus for a moment; that is no new focus for the field.
bool isPopupReason(const QEvent *event)
{
    return static_cast<const QFocusEvent *>(event)->reason() == Qt::PopupFocusReason;
}
} // namespace

sevText::sevText(QWidget *parent)
    : QWidget(parent)
    , m_captionStart(0x60, 0x60, 0x60)
    , m_captionEnd(0x40, 0x40, 0x40)
    , m_captionFore(0xE0, 0xE0, 0xE0)
    , m_fore(0xE0, 0xE0, 0xE0)
    , m_back(0x40, 0x40, 0x40)
    , m_border(0xE0, 0xE0, 0xE0)
    , m_marker(0xE0, 0xE0, 0xE0)
{
    setFocusPolicy(Qt::StrongFocus);
    rebuildEditor();
}

sevText::~sevText() = default;

void sevText::setStyle(int style)
{
    const int s = (style == DropDown || style == PictureDropDown) ? style : TextField;
    if (s == m_style)
        return;
    const QString keep = text();
    const bool wasCombo = m_combo != nullptr;
    m_style = s;
    if (wasCombo != (s != TextField))
        rebuildEditor();
    setText(keep);
}

void sevText::rebuildEditor()
{
    delete m_edit;
    delete m_plain;
    delete m_combo;
    m_edit = nullptr;
    m_plain = nullptr;
    m_combo = nullptr;
    QWidget *editor = nullptr;
    if (m_style == TextField && m_multiLine) {
        m_plain = new QPlainTextEdit(this);
        m_plain->setFrameShape(QFrame::NoFrame);
        m_plain->setTabChangesFocus(true);
        connect(m_plain, &QPlainTextEdit::textChanged, this, [this] {
            keepMaxLength();
            Q_EMIT textChanged(m_plain->toPlainText());
        });
        m_plain->installEventFilter(this);
        editor = m_plain;
    } else if (m_style == TextField) {
        m_edit = new QLineEdit(this);
        m_edit->setFrame(false);
        connect(m_edit, &QLineEdit::textChanged, this, &sevText::textChanged);
        m_edit->installEventFilter(this);
        editor = m_edit;
    } else {
        m_combo = new QComboBox(this);
        m_combo->setEditable(true);
        m_combo->setFrame(false);
        m_combo->setInsertPolicy(QComboBox::NoInsert);
        m_combo->setCompleter(nullptr);
        QLineEdit *le = m_combo->lineEdit();
        le->setReadOnly(true);
        le->installEventFilter(this);
        m_combo->installEventFilter(this);
        connect(le, &QLineEdit::textChanged, this, &sevText::textChanged);
        connect(m_combo, &QComboBox::activated, this, [this] {
            if (m_readOnly)
                return;
            // A pick is made in a box that has the focus; a window the pick
            // activated may tell that focus only after the pick.
            tellFocusOnce();
            Q_EMIT selectionChange();
        });
        // The combo box itself draws the chosen entry's picture before the
        // text; a second one in the line edit leaves no room for the text.
        // A text a little wider than a narrow box shows from its start.
        auto *style = new NarrowComboStyle(QApplication::style()->name());
        style->setParent(m_combo);
        m_combo->setStyle(style);
        connect(m_combo, &QComboBox::currentIndexChanged, le, [le] { le->setCursorPosition(0); });
        editor = m_combo;
    }
    editor->setFont(font());
    setFocusProxy(editor);
    setMaxLength(m_maxLength);
    setAlignment(m_alignment);
    setReadOnly(m_readOnly);
    applyColours();
    layoutEditor();
    editor->show();
}

QString sevText::text() const
{
    if (m_edit)
        return m_edit->text();
    if (m_plain)
        return m_plain->toPlainText();
    return m_combo->currentText();
}

void sevText::setText(const QString &text)
{
    m_setLength = int(text.size());
    if (QLineEdit *le = textLine())
        le->setMaxLength(typingLimit());
    if (m_edit) {
        m_edit->setText(text);
        return;
    }
    if (m_plain) {
        m_plain->setPlainText(text);
        return;
    }
    // Shows the entry of that text when there is one, else the bare text.
    const int index = m_combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The same text again changes nothing and draws nothing.
    if (index == m_combo->currentIndex() && m_combo->currentText() == text)
        return;
    const QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(index);
    m_combo->setEditText(text);
    m_combo->lineEdit()->setCursorPosition(0);
    Q_EMIT textChanged(text);
}

QWidget *sevText::editor() const
{
    if (m_edit)
        return m_edit;
    if (m_plain)
        return m_plain;
    return m_combo;
}

QLineEdit *sevText::textLine() const
{
    if (m_edit)
        return m_edit;
    return m_combo ? m_combo->lineEdit() : nullptr;
}

void sevText::setMultiLine(bool multiLine)
{
    if (multiLine == m_multiLine)
        return;
    const QString keep = text();
    m_multiLine = multiLine;
    if (m_style == TextField) {
        rebuildEditor();
        setText(keep);
    }
}

void sevText::setEditable(bool editable)
{
    m_editable = editable;
    setReadOnly(m_readOnly);
}

void sevText::setUnitText(const QString &unit)
{
    m_unit = unit;
    layoutEditor();
    update();
}

// A text set by the program stays whole, however long; typing adds no
// more than the limit allows.
int sevText::typingLimit() const
{
    return qMax(m_maxLength > 0 ? m_maxLength : 32767, m_setLength);
}

// A field of several lines has no limit of its own: a longer text typed is
// cut.
void sevText::keepMaxLength()
{
    if (!m_plain || m_maxLength <= 0)
        return;
    const QString t = m_plain->toPlainText();
    const int limit = typingLimit();
    if (t.size() <= limit)
        return;
    const QSignalBlocker block(m_plain);
    m_plain->setPlainText(t.left(limit));
    m_plain->moveCursor(QTextCursor::End);
}

void sevText::setCaption(const QString &caption)
{
    m_caption = caption;
    if (m_captionWidth == 0 && !caption.isEmpty())
        m_captionWidth = fontMetrics().horizontalAdvance(caption) + 8;
    layoutEditor();
    update();
}

void sevText::setCaptionWidth(int pixels)
{
    m_captionWidth = qMax(0, pixels);
    layoutEditor();
    update();
}

void sevText::setCaptionColors(const QColor &gradientStart, const QColor &gradientEnd)
{
    m_captionStart = gradientStart;
    m_captionEnd = gradientEnd;
    update();
}

void sevText::setCaptionForeColor(const QColor &colour)
{
    m_captionFore = colour;
    update();
}

void sevText::setMaxLength(int length)
{
    m_maxLength = qMax(0, length);
    if (QLineEdit *le = textLine())
        le->setMaxLength(typingLimit());
    keepMaxLength();
}

void sevText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    if (QLineEdit *le = textLine())
        le->setAlignment(alignment);
}

void sevText::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (m_edit)
        m_edit->setReadOnly(readOnly);
    if (m_plain)
        m_plain->setReadOnly(readOnly);
    if (m_combo)
        m_combo->lineEdit()->setReadOnly(readOnly || !m_editable);
}

void sevText::setForeColor(const QColor &colour)
{
    m_fore = colour;
    applyColours();
}

void sevText::setBackColor(const QColor &colour)
{
    m_back = colour;
    applyColours();
}

void sevText::setBorderColor(const QColor &colour)
{
    m_border = colour;
    update();
}

void sevText::setMarkerColor(const QColor &colour)
{
    if (colour == m_marker)
        return;
    m_marker = colour;
    update();
}

void sevText::applyColours()
{
    QPalette pal = palette();
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button, QPalette::AlternateBase})
        pal.setColor(role, m_back);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::PlaceholderText})
        pal.setColor(role, m_fore);
    pal.setColor(QPalette::Highlight, m_fore);
    pal.setColor(QPalette::HighlightedText, m_back);
    setPalette(pal);
    QWidget *ed = editor();
    ed->setPalette(pal);
    ed->setAutoFillBackground(true);
    if (m_combo)
        m_combo->view()->setPalette(pal);
    update();
}

void sevText::addPicture(const QString &key, const QPixmap &picture)
{
    m_pictures.insert(key, picture);
}

void sevText::addItem(const QString &text, int position, const QString &pictureKey)
{
    if (!m_combo)
        return;
    const int at = (position < 0 || position > m_combo->count()) ? m_combo->count() : position;
    const QString shown = m_combo->lineEdit()->text();
    const int shownIndex = m_combo->currentIndex();
    const QSignalBlocker block(m_combo);
    const QPixmap pm = m_style == PictureDropDown ? m_pictures.value(pictureKey) : QPixmap();
    if (pm.isNull())
        m_combo->insertItem(at, text);
    else
        m_combo->insertItem(at, QIcon(pm), text);
    m_combo->setItemData(at, pictureKey, PictureKeyRole);
    // The open list may be wider than a narrow box, so no entry is elided.
    QAbstractItemView *view = m_combo->view();
    view->setMinimumWidth(view->sizeHintForColumn(0) + view->verticalScrollBar()->sizeHint().width()
                          + 2 * view->frameWidth());
    // Adding an entry never changes what the field shows.
    m_combo->setCurrentIndex(shownIndex >= at && shownIndex >= 0 ? shownIndex + 1 : shownIndex);
    m_combo->setEditText(shown);
}

void sevText::clearItems()
{
    if (!m_combo)
        return;
    const QString shown = text();
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    m_combo->setEditText(shown);
}

int sevText::count() const
{
    return m_combo ? m_combo->count() : 0;
}

QString sevText::itemText(int index) const
{
    return m_combo ? m_combo->itemText(index) : QString();
}

QString sevText::itemPictureKey(int index) const
{
    return m_combo ? m_combo->itemData(index, PictureKeyRole).toString() : QString();
}

int sevText::currentIndex() const
{
    if (!m_combo)
        return -1;
    const int i = m_combo->currentIndex();
    return (i >= 0 && m_combo->itemText(i) == m_combo->currentText()) ? i : -1;
}

void sevText::setCurrentIndex(int index)
{
    if (!m_combo || index < 0 || index >= m_combo->count())
        return;
    setText(m_combo->itemText(index));
}

void sevText::tellFocusOnce()
{
    if (m_focusTold)
        return;
    m_focusTold = true;
    Q_EMIT gotFocus();
}

QSize sevText::sizeHint() const
{
    return QSize(m_captionWidth + 120, fontMetrics().height() + 6);
}

QRect sevText::fieldRect() const
{
    return rect().adjusted(m_caption.isEmpty() ? 0 : m_captionWidth, 0, 0, 0);
}

QRect sevText::unitRect() const
{
    if (m_unit.isEmpty())
        return {};
    const QRect field = fieldRect();
    const int w = fontMetrics().horizontalAdvance(m_unit) + 6;
    return QRect(field.right() - w, field.top(), w, field.height());
}

void sevText::layoutEditor()
{
    QRect r = fieldRect().adjusted(1, 1, -1, -1);
    if (const QRect unit = unitRect(); unit.isValid())
        r.setRight(unit.left() - 1);
    if (QWidget *ed = editor())
        ed->setGeometry(r);
}

void sevText::resizeEvent(QResizeEvent *)
{
    layoutEditor();
}

void sevText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_caption.isEmpty() && m_captionWidth > 0) {
        const QRect cap(0, 0, m_captionWidth, height());
        QLinearGradient g(cap.topLeft(), cap.topRight());
        g.setColorAt(0.0, m_captionStart);
        g.setColorAt(1.0, m_captionEnd);
        p.fillRect(cap, g);
        p.setPen(m_border);
        p.drawRect(cap.adjusted(0, 0, -1, -1));
        p.setPen(m_captionFore);
        p.setFont(font());
        p.drawText(cap.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
    }
    const QRect field = fieldRect();
    p.fillRect(field, m_back);
    if (const QRect unit = unitRect(); unit.isValid()) {
        p.setPen(m_fore);
        p.setFont(font());
        p.drawText(unit.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, m_unit);
    }
    p.setPen(m_marker);
    p.drawRect(field.adjusted(0, 0, -1, -1));
}

bool sevText::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (!isPopupReason(event))
            tellFocusOnce();
        break;
    case QEvent::FocusOut:
        if (!isPopupReason(event)) {
            QWidget *now = QApplication::focusWidget();
            m_focusTold = now && (now == this || isAncestorOf(now));
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *k = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::KeyPress) {
            tellFocusOnce();
            Q_EMIT keyDown(k->key(), int(k->modifiers()));
        }
        else if (!k->isAutoRepeat())
            Q_EMIT keyUp(k->key(), int(k->modifiers()));
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // A click into an inactive window gives the focus at once but says
        // so only once the window system activates the window, maybe after
        // the list the click opened has closed again.
        if (event->type() == QEvent::MouseButtonPress && event->spontaneous()) {
            const QWidget *focus = window()->focusWidget();
            if (focus && (focus == this || isAncestorOf(focus)))
                tellFocusOnce();
        }
        // A drop-down list opens wherever it is clicked. It opens as the
        // button goes up: opened at the press, the list would take the
        // release outside itself as a click that closes it again.
        if (m_combo && watched == m_combo->lineEdit() && !m_editable) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && !m_readOnly
                && m_combo->lineEdit()->rect().contains(mouse->position().toPoint()))
                m_combo->showPopup();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tonvista
