#pragma once
#include <QSizeF>

class QPainter;

// Every drawing works in display pixels: (0,0) to `size` is the rectangle
// of the widget that shows the image.

// buttons.cpp: the wide blue button and the round row buttons.
void drawWideButton(QPainter &p, const QSizeF &size);
void drawWideButtonPressed(QPainter &p, const QSizeF &size);
void drawPauseButton(QPainter &p, const QSizeF &size);
void drawResumeButton(QPainter &p, const QSizeF &size);
void drawOpenFolderButton(QPainter &p, const QSizeF &size);
void drawRetryButton(QPainter &p, const QSizeF &size);

// titlebar.cpp: marks on the dark title bar.
void drawHeaderLogo(QPainter &p, const QSizeF &size);
void drawAppIcon(QPainter &p, const QSizeF &size);
void drawMenuMark(QPainter &p, const QSizeF &size);
void drawMinimiseMark(QPainter &p, const QSizeF &size);
void drawSeparatorLine(QPainter &p, const QSizeF &size);
void drawCloseCross(QPainter &p, const QSizeF &size);

// rowicons.cpp: small icons of a job row and the total count.
void drawTotalIcon(QPainter &p, const QSizeF &size);
void drawThumbnailPlaceholder(QPainter &p, const QSizeF &size);
void drawStatusIcon(QPainter &p, const QSizeF &size);
void drawClockIcon(QPainter &p, const QSizeF &size);
void drawSizeIcon(QPainter &p, const QSizeF &size);
void drawFileIcon(QPainter &p, const QSizeF &size);

// dialogimages.cpp: the format dialog's close mark, frames and radio marks.
void drawDialogClose(QPainter &p, const QSizeF &size);
void drawFrameSelected(QPainter &p, const QSizeF &size);
void drawFrameUnselected(QPainter &p, const QSizeF &size);
void drawRadioChecked(QPainter &p, const QSizeF &size);
void drawRadioUnchecked(QPainter &p, const QSizeF &size);

// spinner.cpp: one frame of the busy spinner, `frame` of `frameCount`.
void drawSpinnerFrame(QPainter &p, const QSizeF &size, int frame, int frameCount);
