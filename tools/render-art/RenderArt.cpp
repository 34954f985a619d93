// Build-time tool: renders the hand-written SVG artwork into the PNG files the
// program loads, once at 1x and once at 2x ("name@2x.png") so that the sidebar
// stays sharp on screens with a device pixel ratio of 2.
//
//   render-art single <file.svg> <out-base> <width> <height>
//   render-art sheet <file.svg> <out-dir> <cell> <columns> <size> <name>...
//
// A sheet holds square cells of <cell> user units, left to right and top to
// bottom; cell i is written as <out-dir>/<name i>.png at <size> pixels.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "render-art: %s\n", qPrintable(message));
    return 1;
}

bool renderOne(QSvgRenderer& renderer, const QRectF& viewBox, QSize size, const QString& path)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    renderer.setViewBox(viewBox);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image.save(path, "PNG");
}

// Writes base.png at the size given and base@2x.png at twice that size.
bool renderBoth(QSvgRenderer& renderer, const QRectF& viewBox, QSize size, const QString& base)
{
    return renderOne(renderer, viewBox, size, base + QStringLiteral(".png")) &&
           renderOne(renderer, viewBox, size * 2, base + QStringLiteral("@2x.png"));
}

// Set by any complaint of the SVG reader: a picture with an unresolved
// reference or a bad attribute fails the build instead of shipping half drawn.
bool g_svgComplained = false;

// Only what concerns the artwork: the SVG reader's complaints and errors, not
// the platform's notes about the build machine's session.
void artMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool svg = context.category && QByteArray(context.category).startsWith("qt.svg");
    g_svgComplained |= svg && type != QtDebugMsg && type != QtInfoMsg;
    if (svg || type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "render-art: %s\n", qPrintable(message));
}

int positive(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 && value <= 4096 ? value : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform needs no display on the build machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(artMessages);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 5)
        return fail(QStringLiteral("usage: render-art single|sheet <file.svg> ..."));

    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid() || g_svgComplained)
        return fail(QStringLiteral("cannot read %1 cleanly").arg(args[1]));

    if (args[0] == QLatin1String("single") && args.size() == 5) {
        const int width = positive(args[3]);
        const int height = positive(args[4]);
        if (!width || !height)
            return fail(QStringLiteral("bad size"));
        if (!QDir().mkpath(QFileInfo(args[2]).path()))
            return fail(QStringLiteral("cannot create the folder of %1").arg(args[2]));
        if (!renderBoth(renderer, renderer.viewBoxF(), QSize(width, height), args[2]))
            return fail(QStringLiteral("cannot write %1").arg(args[2]));
        return 0;
    }
    if (args[0] == QLatin1String("sheet") && args.size() >= 6) {
        const int cell = positive(args[3]);
        const int columns = positive(args[4]);
        const int size = positive(args[5]);
        if (!cell || !columns || !size)
            return fail(QStringLiteral("bad sheet geometry"));
        if (!QDir().mkpath(args[2]))
            return fail(QStringLiteral("cannot create %1").arg(args[2]));
        const QStringList names = args.mid(6);
        for (int i = 0; i < names.size(); ++i) {
            const QRectF viewBox((i % columns) * cell, (i / columns) * cell, cell, cell);
            if (!renderBoth(renderer, viewBox, QSize(size, size), args[2] + u'/' + names[i]))
                return fail(QStringLiteral("cannot write %1").arg(names[i]));
        }
        return 0;
    }
    return fail(QStringLiteral("unknown mode or wrong argument count"));
}
