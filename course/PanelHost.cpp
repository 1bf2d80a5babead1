/*
 * Builds the large font and the icon table that pages share. Both builders are static and keep no
 * result, so each call does the work again.
 */
#include "course/PanelHost.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QTransform>

#include <cmath>

QFont PanelHost::MakeLargeFont() {
    // An average character about 78 pixels wide: 2300-pixel elision then keeps
    // roughly thirty characters whatever the family's proportions.
    QFont font(QStringLiteral("vlfont"));
    font.setPointSize(100);
    const qreal width = QFontMetricsF(font).averageCharWidth();
    // The 100-point size is only a measure: an average width of 130 pixels gives 7800 / 130 = 60
    // points. A width of zero leaves 100.
    if (width > 0) font.setPointSize(std::max(1, int(std::floor(78.0 * 100.0 / width))));
    return font;
}

QHash<QString, QPixmap> PanelHost::MakeIconTable() {
    QHash<QString, QPixmap> table;
    for (const char* kind : {"vid", "aud", "exm", "txt", "dls"}) {
        const QString name = QString::fromLatin1(kind);
        table.insert(name, QIcon(QStringLiteral(":/img/%1.svg").arg(name)).pixmap(13, 13));
    }
    const QPixmap white = QIcon(QStringLiteral(":/img/arrow.svg")).pixmap(15, 15);
    const QPixmap black = QIcon(QStringLiteral(":/img/arrow_b.svg")).pixmap(15, 15);
    // A half turn of the two loaded arrows makes the dw and db entries, which need no image files.
    const QTransform turn = QTransform().rotate(180);
    table.insert(QStringLiteral("uw"), white);
    table.insert(QStringLiteral("ub"), black);
    table.insert(QStringLiteral("dw"), white.transformed(turn));
    table.insert(QStringLiteral("db"), black.transformed(turn));
    return table;
}
