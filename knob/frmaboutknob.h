#pragma once

#include <QtWidgets/QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The library's about box, shown by Knob::Acerca.
class frmAboutKnob final : public QDialog
{
    Q_OBJECT

public:
    explicit frmAboutKnob(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Load();
    void cmdOK_Click();
    void TextMail_Click();
    void TextWEB_Click();

    QLabel *LabelAplicacion = nullptr;
    QLabel *picIcon = nullptr;
    QLabel *LabelVersion = nullptr;
    QLabel *LabelNumVersion = nullptr;
    QLabel *LabelAutor = nullptr;
    QLabel *LabelMail = nullptr;
    QLabel *LabelWEB = nullptr;
    QLabel *LabelPais = nullptr;
    QPlainTextEdit *TextAutor = nullptr;
    QPlainTextEdit *TextMail = nullptr;
    QPlainTextEdit *TextWEB = nullptr;
    QPlainTextEdit *TextPais = nullptr;
    QLabel *LabelDescripcion = nullptr;
    QPushButton *cmdOK = nullptr;
};
