#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

/// The help window: borderless, created hidden, shown by the main window's help button.
class TForm2 : public QWidget {
public:
    TForm2();

    QPlainTextEdit* Memo1;
    QPushButton* Button1;

    void Button1Click();

    /// The help text, one entry per line.
    static QStringList helpLines();
};
