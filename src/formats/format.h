#pragma once
class QDialog;
class QWidget;

// Frame of the format dialog: size, panel, window flags and centring.
class Format_Form {
public:
    virtual ~Format_Form() = default;
    void setupUi(QDialog *form);
    void center(QWidget *form);
    QWidget *panel = nullptr;
};
