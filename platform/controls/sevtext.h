#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace tonvista {

// The captioned text field and drop-down box of the program's windows.
//
// Styles: 0 a one-line text field, 2 a drop-down list, 3 a drop-down list
// with a picture beside each entry. The caption sits at the field's left end
// on a gradient (captionWidth() pixels wide, none when empty). The drop-down
// styles show any text the program sets, also one that is no entry (their
// placeholder), and the user picks entries but types none. Only a pick by the
// user raises selectionChange(); setText() raises nothing.
//
// The marker colour is drawn as the field's frame, so a box can show whether
// it is the active one; borderColor() is the frame of the caption part.
//
// A text field may take several lines (multiLine), a drop-down may take typed
// text besides its entries (editable), and any field may show a unit text at
// its right end, outside the text.
class sevText : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int style READ style WRITE setStyle)

public:
    enum Style : int { TextField = 0, DropDown = 2, PictureDropDown = 3 };

    explicit sevText(QWidget *parent = nullptr);
    ~sevText() override;

    [[nodiscard]] int style() const { return m_style; }
    void setStyle(int style);

    [[nodiscard]] QString text() const;
    void setText(const QString &text);

    // Style 0 only: a field of several lines, wrapped at words.
    [[nodiscard]] bool isMultiLine() const { return m_multiLine; }
    void setMultiLine(bool multiLine);
    // Drop-down styles only: the user may type a text too.
    [[nodiscard]] bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    // Drawn at the field's right end, in the fore colour; none when empty.
    [[nodiscard]] QString unitText() const { return m_unit; }
    void setUnitText(const QString &unit);

    [[nodiscard]] QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    [[nodiscard]] int captionWidth() const { return m_captionWidth; }
    void setCaptionWidth(int pixels);
    // The caption's gradient runs from the first colour at the left to the
    // second at the field; its text is drawn in captionForeColor().
    void setCaptionColors(const QColor &gradientStart, const QColor &gradientEnd);
    [[nodiscard]] QColor captionGradientStart() const { return m_captionStart; }
    [[nodiscard]] QColor captionGradientEnd() const { return m_captionEnd; }
    [[nodiscard]] QColor captionForeColor() const { return m_captionFore; }
    void setCaptionForeColor(const QColor &colour);

    // 0 means no limit.
    [[nodiscard]] int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);

    [[nodiscard]] Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // Kept for the definitions; entries stay in the order they are added.
    [[nodiscard]] bool isSorted() const { return m_sorted; }
    void setSorted(bool sorted) { m_sorted = sorted; }

    [[nodiscard]] QColor foreColor() const { return m_fore; }
    void setForeColor(const QColor &colour);
    [[nodiscard]] QColor backColor() const { return m_back; }
    void setBackColor(const QColor &colour);
    [[nodiscard]] QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor &colour);
    [[nodiscard]] QColor markerColor() const { return m_marker; }
    void setMarkerColor(const QColor &colour);

    // The keyed picture collection the entries of style 3 draw from. Adding a
    // key again replaces its picture.
    void addPicture(const QString &key, const QPixmap &picture);
    [[nodiscard]] bool hasPicture(const QString &key) const { return m_pictures.contains(key); }
    [[nodiscard]] QPixmap picture(const QString &key) const { return m_pictures.value(key); }

    // Adds an entry at position (0-based; out of range or -1: at the end)
    // with the picture of pictureKey (none when the key is empty or unknown).
    void addItem(const QString &text, int position = -1, const QString &pictureKey = {});
    void clearItems();
    [[nodiscard]] int count() const;
    [[nodiscard]] QString itemText(int index) const;
    [[nodiscard]] QString itemPictureKey(int index) const;
    // The entry the text shows, -1 when it shows none.
    [[nodiscard]] int currentIndex() const;
    void setCurrentIndex(int index);

    // The inner editor (a QLineEdit for style 0, a QPlainTextEdit for a
    // field of several lines, a QComboBox otherwise).
    [[nodiscard]] QLineEdit *lineEdit() const { return m_edit; }
    [[nodiscard]] QPlainTextEdit *plainTextEdit() const { return m_plain; }
    [[nodiscard]] QComboBox *comboBox() const { return m_combo; }

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // The field got the focus, told once until the focus leaves it; a pick
    // or key of the user in a field that has not told it yet tells it first.
    void gotFocus();
    // The user has picked an entry.
    void selectionChange();
    // Qt key and keyboard modifiers, as the key went down or up.
    void keyDown(int key, int shift);
    void keyUp(int key, int shift);
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildEditor();
    void layoutEditor();
    void applyColours();
    [[nodiscard]] QRect fieldRect() const;
    [[nodiscard]] QRect unitRect() const;
    [[nodiscard]] QWidget *editor() const;
    [[nodiscard]] QLineEdit *textLine() const;
    void keepMaxLength();
    [[nodiscard]] int typingLimit() const;
    void tellFocusOnce();

    int m_style = TextField;
    QString m_caption;
    int m_captionWidth = 0;
    QColor m_captionStart;
    QColor m_captionEnd;
    QColor m_captionFore;
    int m_maxLength = 0;
    // The limit holds typing back only: a longer text set by the program is
    // shown and read back whole.
    int m_setLength = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_readOnly = false;
    bool m_sorted = false;
    bool m_multiLine = false;
    bool m_editable = false;
    QString m_unit;
    QColor m_fore;
    QColor m_back;
    QColor m_border;
    QColor m_marker;
    QHash<QString, QPixmap> m_pictures;
    // gotFocus() has been raised for the focus the field has now.
    bool m_focusTold = false;
    QLineEdit *m_edit = nullptr;
    QPlainTextEdit *m_plain = nullptr;
    QComboBox *m_combo = nullptr;
};

} // namespace tonvista
