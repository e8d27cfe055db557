#include "imagetable.h"
#include "drawings.h"

#define QUILLOW_IMAGE(file, w, h, scale, fn) \
    ImageEntry{QStringLiteral(file), QSize(w, h), scale, fn, QStringLiteral(#fn)}

QList<ImageEntry> imageTable()
{
    // Border images are stretched over their widget, so each keeps the
    // widget's aspect ratio exactly; 2x gives sharp edges on high-density
    // screens and halves cleanly on ordinary ones. The radio marks are drawn
    // at their own size by the style, hence 1x.
    return {
        QUILLOW_IMAGE("bn150X40.png", 150, 40, 2, drawWideButton),
        QUILLOW_IMAGE("bn150X40-hover.png", 150, 40, 2, drawWideButtonPressed),
        QUILLOW_IMAGE("total.png", 16, 16, 2, drawTotalIcon),
        QUILLOW_IMAGE("header-logo.png", 315, 49, 2, drawHeaderLogo),
        QUILLOW_IMAGE("menu.png", 15, 11, 2, drawMenuMark),
        QUILLOW_IMAGE("min.png", 14, 2, 2, drawMinimiseMark),
        QUILLOW_IMAGE("close.png", 11, 11, 2, drawCloseCross),
        QUILLOW_IMAGE("line.png", 1, 50, 2, drawSeparatorLine),
        QUILLOW_IMAGE("itemimage.png", 90, 90, 2, drawThumbnailPlaceholder),
        QUILLOW_IMAGE("pause.png", 45, 45, 2, drawPauseButton),
        QUILLOW_IMAGE("start.png", 45, 45, 2, drawResumeButton),
        QUILLOW_IMAGE("browse.png", 45, 45, 2, drawOpenFolderButton),
        QUILLOW_IMAGE("retry.png", 45, 45, 2, drawRetryButton),
        QUILLOW_IMAGE("analyzing.png", 15, 15, 2, drawStatusIcon),
        QUILLOW_IMAGE("time.png", 15, 15, 2, drawClockIcon),
        QUILLOW_IMAGE("size.png", 15, 14, 2, drawSizeIcon),
        QUILLOW_IMAGE("houzhui.png", 15, 15, 2, drawFileIcon),
        QUILLOW_IMAGE("close2.png", 12, 12, 2, drawDialogClose),
        QUILLOW_IMAGE("frame-b.png", 80, 18, 2, drawFrameSelected),
        QUILLOW_IMAGE("frame-g.png", 80, 18, 2, drawFrameUnselected),
        QUILLOW_IMAGE("checked", 16, 16, 1, drawRadioChecked),
        QUILLOW_IMAGE("unchecked", 16, 16, 1, drawRadioUnchecked),
        // Not shown inside the window: the task bar's icon for it.
        QUILLOW_IMAGE("app-icon.png", 64, 64, 4, drawAppIcon),
        // The installed program's icon in the desktop's icon theme, one file
        // per size the theme asks for, each drawn at its own size.
        QUILLOW_IMAGE("icons/app-icon-16.png", 16, 16, 1, drawAppIcon),
        QUILLOW_IMAGE("icons/app-icon-24.png", 24, 24, 1, drawAppIcon),
        QUILLOW_IMAGE("icons/app-icon-32.png", 32, 32, 1, drawAppIcon),
        QUILLOW_IMAGE("icons/app-icon-48.png", 48, 48, 1, drawAppIcon),
        QUILLOW_IMAGE("icons/app-icon-64.png", 64, 64, 1, drawAppIcon),
        QUILLOW_IMAGE("icons/app-icon-128.png", 128, 128, 1, drawAppIcon),
        QUILLOW_IMAGE("icons/app-icon-256.png", 256, 256, 1, drawAppIcon),
    };
}

SpinnerLayout spinnerLayout()
{
    return {QStringLiteral("loadgif.gif"), QSize(45, 45), 12, 80};
}
