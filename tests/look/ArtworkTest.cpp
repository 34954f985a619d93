/*
 * Checks the shipped pictures and the Artwork loader. Weather pictures for each code must exist at
 * 54 and 108 pixels, be drawn and be distinct from one another. Sidebar and result-page pictures
 * must have their layout sizes. Artwork must keep panel, control and icon sizes fixed when files
 * are damaged, wrong-sized or missing, and must choose the @2x file by device pixel ratio. Tests
 * that call Artwork::setFolder set it back at their end.
 */
#include "look/Artwork.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

const QString kArt = QStringLiteral(LF_BIN_DIR "/art/");
const QString kWeather = QStringLiteral(LF_BIN_DIR "/Images/Weather/");

// The 49 names the weather pictures are stored under: the codes 0 to 47 and "na".
QStringList weatherNames()
{
    QStringList names;
    for (int code = 0; code <= 47; ++code)
        names << QString::number(code);
    return names << QStringLiteral("na");
}

// Counts pixels more than half opaque (alpha above 128); the image needs an alpha-carrying format
// such as the ARGB32 that load gives.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

// Pixels whose colour or coverage differs clearly between two pictures.
int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The largest change in any one channel decides, and above 48 the pixel counts as
            // different. Both images are read at a's coordinates, so b must be at least as large,
            // which the size assertions in the weather test ensure before a picture is kept.
            const int delta =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            count += delta > 48;
        }
    return count;
}

QImage load(const QString& path)
{
    // Converting to ARGB32 gives every picture the same pixel format, so alpha and channel values
    // compare alike; a missing file gives a null image of size zero, which fails the size
    // assertions.
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(WeatherPictures, EveryCodeHasItsOwnVisiblePictureAtBothSizes)
{
    QList<QImage> pictures;
    for (const QString& name : weatherNames()) {
        SCOPED_TRACE(name.toStdString());
        const QImage single = load(kWeather + name + ".png");
        const QImage doubled = load(kWeather + name + "@2x.png");
        ASSERT_EQ(single.size(), QSize(54, 54));
        ASSERT_EQ(doubled.size(), QSize(108, 108));
        // Something is drawn, and not a filled square.
        const int drawn = opaquePixels(single);
        // A 54 by 54 picture has 2916 pixels, so more than 145 must be opaque and fewer than 2624;
        // neither a blank picture nor a filled square passes.
        EXPECT_GT(drawn, 54 * 54 / 20);
        EXPECT_LT(drawn, 54 * 54 * 9 / 10);
        pictures << single;
    }
    // Recognisably distinct: every pair differs in a visible share of pixels,
    // so no two conditions were drawn with the same picture.
    const QStringList names = weatherNames();
    // All 1176 pairs of the 49 pictures are compared, and each pair must differ in more than 40
    // pixels.
    for (int i = 0; i < pictures.size(); ++i)
        for (int j = i + 1; j < pictures.size(); ++j)
            EXPECT_GT(differingPixels(pictures[i], pictures[j]), 40)
                << names[i].toStdString() << " and " << names[j].toStdString() << " look alike";
}

TEST(SidebarPictures, RenderedAtTheirLayoutSizeAndAtTwiceIt)
{
    const struct
    {
        const char* name;
        QSize size;
    } cases[] = {
        {"title-strip", {217, 34}},        {"button-add", {17, 17}},
        {"button-minimize", {17, 17}},     {"button-close", {17, 17}},
        {"close-control", {9, 9}},         {"panel-clock", {217, 77}},
        {"panel-weather", {217, 86}},      {"panel-search", {217, 52}},
        {"panel-news", {217, 103}},        {"panel-org", {217, 133}},
        {"panel-ad", {217, 114}},          {"panel-note", {217, 108}},
        {"panel-pictures", {217, 158}},    {"tray", {32, 32}},
        {"menu-exit", {16, 16}},           {"menu-settings", {16, 16}},
        {"menu-desktop-search", {16, 16}}, {"menu-internet-search", {16, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each picture must exist at its layout size and its @2x twin at exactly double, for
        // example the clock panel at 217 by 77 and 434 by 154.
        EXPECT_EQ(QImage(kArt + c.name + ".png").size(), c.size);
        EXPECT_EQ(QImage(kArt + c.name + "@2x.png").size(), c.size * 2);
    }
}

TEST(ResultPagePictures, AreRealGifsOfTheirSize)
{
    const struct
    {
        const char* name;
        QSize size;
    } cases[] = {{"logo.gif", {170, 57}}, {"top-selected-bg.gif", {1, 23}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImageReader reader(QStringLiteral(LF_BIN_DIR "/images/") + c.name);
        // The format is decided from the file's bytes, not its .gif suffix, so a PNG under a .gif
        // name would report png and fail.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray("gif"));
        EXPECT_EQ(reader.read().size(), c.size);
    }
}

TEST(ArtworkFiles, DamagedOrWrongSizedFilesNeverChangeTheLayout)
{
    TestFolder folder;
    // One unreadable file and one 50 by 10 picture; the weather panel has no file in this folder
    // at all.
    folder.write("panel-clock.png", "not a picture at all");
    QImage(50, 10, QImage::Format_ARGB32).save(folder.filePath("panel-news.png"));
    Artwork::setFolder(folder.path());
    const struct
    {
        const char* panel;
        QSize size;
    } cases[] = {
        {"ClockPanel", {217, 77}},   // unreadable file
        {"NewsPanel", {217, 103}},   // a picture of the wrong size
        {"WeatherPanel", {217, 86}}, // no file at all
        {"SomethingNew", {217, 40}}, // a panel without a picture of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        // The background comes back at the requested size whatever the file holds, also for a
        // panel name with no picture of its own.
        const QPixmap pixmap =
            Artwork::panelBackground(QString::fromLatin1(c.panel), c.size.width(), c.size.height());
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), c.size);
    }
    EXPECT_EQ(Artwork::closeControl().deviceIndependentSize().toSize(), QSize(9, 9));
    // This folder holds no menu-exit file, so the icon is null, while closeControl above still
    // yields a 9 by 9 pixmap.
    EXPECT_TRUE(Artwork::menuIcon(Artwork::MenuIcon::Exit).isNull());
    // Undoes the setFolder call above so later tests do not read from this test's folder.
    Artwork::setFolder(QString());
}

TEST(ArtworkFiles, TwiceSizedFileChosenOnlyWhenTheRatioAsksAndItExists)
{
    TestFolder folder;
    QImage single(10, 10, QImage::Format_ARGB32);
    single.fill(Qt::red);
    // a has a blue @2x twin and b has none, so the colour of pixel (0, 0) shows which file was
    // loaded.
    single.save(folder.filePath("a.png"));
    single.save(folder.filePath("b.png"));
    QImage doubled(20, 20, QImage::Format_ARGB32);
    doubled.fill(Qt::blue);
    doubled.save(folder.filePath("a@2x.png"));
    const struct
    {
        const char* file;
        qreal ratio;
        QColor colour;
        qreal pixmapRatio;
    } cases[] = {
        {"a.png", 1.0, Qt::red, 1.0},
        {"a.png", 2.0, Qt::blue, 2.0},
        {"a.png", 1.5, Qt::blue, 2.0},
        {"b.png", 2.0, Qt::red, 1.0}, // no @2x file: the plain one
    };
    // A ratio of 1.5 already takes the @2x file at pixmap ratio 2; without an @2x file the plain
    // one comes back at ratio 1. In every case the logical size stays 10 by 10.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.ratio));
        const QPixmap pixmap = Artwork::loadAtRatio(folder.filePath(c.file), c.ratio);
        EXPECT_EQ(pixmap.toImage().pixelColor(0, 0), c.colour);
        EXPECT_EQ(pixmap.devicePixelRatio(), c.pixmapRatio);
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(10, 10));
    }
    // A missing file yields a null pixmap.
    EXPECT_TRUE(Artwork::loadAtRatio(folder.filePath("missing.png"), 2.0).isNull());
}

// Run once as it is and once with QT_SCALE_FACTOR=2 (look_tests_scale2).
TEST(ArtworkAtScreenRatio, PicturesCarryThePixelsOfTheScreen)
{
    // Points Artwork at the built art folder so the real panel files are used.
    Artwork::setFolder(kArt);
    const qreal ratio = qGuiApp->devicePixelRatio();
    const QPixmap clock = Artwork::panelBackground(QStringLiteral("ClockPanel"), 217, 77);
    EXPECT_EQ(clock.deviceIndependentSize().toSize(), QSize(217, 77));
    // The pixmap takes ratio 2 only when the screen ratio is at least 2, otherwise 1; at ratio 2
    // the clock holds 434 by 154 pixels.
    EXPECT_EQ(clock.devicePixelRatio(), ratio >= 2.0 ? 2.0 : 1.0);
    EXPECT_EQ(clock.size(), QSize(217, 77) * clock.devicePixelRatio());
    const QPixmap close = Artwork::closeControl();
    EXPECT_EQ(close.size(), QSize(9, 9) * clock.devicePixelRatio());
    // The menu icon holds a picture for 16 pixels at this ratio without scaling up.
    const QIcon exit = Artwork::menuIcon(Artwork::MenuIcon::Exit);
    // Asking for 16 by 16 at the screen ratio must give 16 times that ratio in pixels, for example
    // 32 by 32 at ratio 2.
    EXPECT_EQ(exit.pixmap(QSize(16, 16), ratio).size(), QSize(16, 16) * ratio);
    Artwork::setFolder(QString());
}
