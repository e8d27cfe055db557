#include "formats/format.h"
#include <QDialog>

void Format_Form::setupUi(QDialog *form)
{
    form->setObjectName(QStringLiteral("Form"));
    form->resize(520, 558);
}

void Format_Form::center(QWidget *) {}
