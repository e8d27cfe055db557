#pragma once
#include "canvas.h"
#include <QList>
#include <QSize>
#include <QString>

// One interface image: its bare file name, the widget size it is shown at,
// how many image pixels go to one widget pixel, and the drawing behind it.
struct ImageEntry
{
    QString fileName;
    QSize displaySize;
    int scale;
    Canvas::Drawing drawing;
    QString drawingName;
};

QList<ImageEntry> imageTable();

// The spinner is a movie played at its own size, so it is drawn at 1:1.
struct SpinnerLayout
{
    QString fileName;
    QSize size;
    int frameCount;
    int frameDelayMs;
};

SpinnerLayout spinnerLayout();
