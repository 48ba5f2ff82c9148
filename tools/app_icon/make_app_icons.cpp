// Writes the application's icon for the desktop's icon theme, from the drawing of the date icon:
// <out>/hicolor/scalable/apps/<id>.svg and <out>/hicolor/<n>x<n>/apps/<id>.png for each size.
// Usage: orvanta_make_app_icons <out folder> <application id>
#include "app/host/dock_icon.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Exits with 2 for a wrong argument count and 1 at the first file that can't be written, leaving
// the files already written in place.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first; offscreen lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <out folder> <application id>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString id = QString::fromLocal8Bit(argv[2]);
    const QByteArray svg = orvanta::buildAppIconSvg().toUtf8();
    // A failed mkpath isn't checked here, but shows up when the open fails.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (!write(out.filePath(QStringLiteral("hicolor/scalable/apps/%1.svg").arg(id)), svg))
        return 1;
    QSvgRenderer renderer(svg);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, so without this the undrawn areas would hold
        // garbage.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        // Both %1 marks take the size, so 48 gives hicolor/48x48/apps/<id>.png.
        const QString path = out.filePath(QStringLiteral("hicolor/%1x%1/apps/%2.png").arg(size).arg(id));
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path, "PNG"))
            return 1;
    }
    return 0;
}
