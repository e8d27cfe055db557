#include "drawings.h"
#include "palette.h"
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
void paintLogoMark(QPainter &p, const QRectF &box)
{
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, Tone::blue().lighter(115));
    fill.setColorAt(1, Tone::blue());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 7, 7);

    // A play triangle dropping onto a tray: a video that lands on disk.
    const QPointF c = box.center();
    QPainterPath play;
    play.moveTo(c + QPointF(-5.5, -9));
    play.lineTo(c + QPointF(6.5, -2.5));
    play.lineTo(c + QPointF(-5.5, 4));
    play.closeSubpath();
    p.setPen(roundPen(Qt::white, 1.6));
    p.setBrush(Qt::white);
    p.drawPath(play);
    p.setPen(roundPen(Qt::white, 2.2));
    p.drawLine(c + QPointF(-8, 9), c + QPointF(8, 9));
}

QFont logoFont(bool bold)
{
    QFont font(QStringLiteral("Carlito"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(21);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Text as outlines, so it is scaled with the fine grid like every other stroke.
qreal addWord(QPainterPath &path, const QString &word, const QFont &font, qreal x, qreal baseline)
{
    QPainterPath glyphs;
    glyphs.addText(QPointF(x, baseline), font, word);
    path.addPath(glyphs);
    return glyphs.boundingRect().right();
}
} // namespace

void drawHeaderLogo(QPainter &p, const QSizeF &size)
{
    const qreal mark = 30;
    paintLogoMark(p, QRectF(2, (size.height() - mark) / 2, mark, mark));

    const qreal baseline = size.height() / 2 + 7;
    QPainterPath words;
    const qreal afterName = addWord(words, QStringLiteral("Quillow"), logoFont(true), mark + 12, baseline);
    QPainterPath rest;
    addWord(rest, QStringLiteral("Video Downloader"), logoFont(false), afterName + 6, baseline);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(words);
    p.setBrush(Tone::onDark());
    p.drawPath(rest);
}

void drawAppIcon(QPainter &p, const QSizeF &size)
{
    // The logo's mark alone: the wide logo would be squashed in a square icon.
    const qreal mark = 30;
    p.scale(size.width() / mark, size.height() / mark);
    paintLogoMark(p, QRectF(0, 0, mark, mark));
}

void drawMenuMark(QPainter &p, const QSizeF &size)
{
    // Bars on whole pixel rows: at 11 px a bar on a half row turns to a
    // grey smear, which costs more than one gap being a pixel wider.
    const qreal bar = 2;
    const qreal w = size.width();
    const qreal h = size.height();
    p.setPen(Qt::NoPen);
    p.setBrush(Tone::onDark());
    for (qreal y : {qreal(0), qreal(qFloor((h - bar) / 2)), h - bar})
        p.drawRoundedRect(QRectF(0, y, w, bar), 1, 1);
}

void drawMinimiseMark(QPainter &p, const QSizeF &size)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Tone::onDark());
    p.drawRoundedRect(QRectF(QPointF(0, 0), size), 1, 1);
}

void drawSeparatorLine(QPainter &p, const QSizeF &size)
{
    // Fades out at both ends so the line does not cut the bar in two.
    QLinearGradient fade(0, 0, 0, size.height());
    QColor light(255, 255, 255, 0);
    fade.setColorAt(0, light);
    light.setAlpha(60);
    fade.setColorAt(0.3, light);
    fade.setColorAt(0.7, light);
    light.setAlpha(0);
    fade.setColorAt(1, light);
    p.fillRect(QRectF(QPointF(0, 0), size), fade);
}

void drawCloseCross(QPainter &p, const QSizeF &size)
{
    // A mid grey that reads both on the dark title bar and on a white row.
    const qreal inset = size.width() * 0.12;
    p.setPen(roundPen(QColor(0x9a, 0x9f, 0xae), size.width() * 0.15));
    p.drawLine(QPointF(inset, inset), QPointF(size.width() - inset, size.height() - inset));
    p.drawLine(QPointF(size.width() - inset, inset), QPointF(inset, size.height() - inset));
}
