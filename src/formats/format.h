#pragma once
class QDialog;
class QWidget;

// Frame of the format dialog: size, panel, window flags and centring.
class Format_Form {
public:
    virtual ~Format_Form() = default;
    void setupUi(QDialog *form);
    // Centres `form` on the primary screen with the main window's rule.
    void center(QWidget *form);
    QWidget *panel = nullptr;
};
