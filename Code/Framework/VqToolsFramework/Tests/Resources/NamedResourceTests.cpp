#include <NamedResourcePaths.h>

#include <Editor/EditorTestHost.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
    // Paths the code puts together from a name at run time, which a look at the sources cannot find:
    // the title bar's window menu (<name>.png and <name>_disabled.png) and the viewport's tool-bar
    // buttons (<name>.svg).
    const char* const ComposedPaths[] = {
        ":/stylesheet/img/titlebarmenu/restore.png",
        ":/stylesheet/img/titlebarmenu/restore_disabled.png",
        ":/stylesheet/img/titlebarmenu/minimize.png",
        ":/stylesheet/img/titlebarmenu/minimize_disabled.png",
        ":/stylesheet/img/titlebarmenu/maximize.png",
        ":/stylesheet/img/titlebarmenu/maximize_disabled.png",
        ":/stylesheet/img/titlebarmenu/close.png",
        ":/stylesheet/img/titlebarmenu/close_disabled.png",
        ":/stylesheet/img/UI20/toolbar/Move.svg",
        ":/stylesheet/img/UI20/toolbar/Rotate.svg",
        ":/stylesheet/img/UI20/toolbar/Scale.svg",
        ":/stylesheet/img/UI20/toolbar/Grid.svg",
        ":/stylesheet/img/UI20/toolbar/World.svg",
        ":/stylesheet/img/UI20/toolbar/Parent.svg",
        ":/stylesheet/img/UI20/toolbar/Local.svg",
        ":/stylesheet/img/UI20/toolbar/Paint.svg",
        ":/stylesheet/img/UI20/toolbar/Eyedropper.svg",
        ":/stylesheet/img/UI20/toolbar/Smooth.svg",
        ":/stylesheet/img/UI20/toolbar/X_axis.svg",
    };

    // Texts that describe a family of paths (in comments and format strings) rather than name one.
    bool IsPattern(const QString& path)
    {
        return path.contains(QLatin1Char('%')) || path.contains(QLatin1Char('<')) || path.contains(QLatin1Char('*')) ||
            path.contains(QLatin1String("...")) || path.endsWith(QLatin1Char('/'));
    }

    // Why the path does not give what its user expects, or an empty text when it does: a folder
    // (a search path) holds files, a style sheet has text, a font file gives a family, and a picture draws
    // at least one pixel.
    QString Problem(const QString& path)
    {
        const QFileInfo info(path);
        if (info.isDir())
        {
            return QDir(path).entryList(QDir::Files).isEmpty() ? QStringLiteral("an empty folder") : QString();
        }
        if (!info.exists())
        {
            return QStringLiteral("not there");
        }
        if (info.suffix() == QLatin1String("qss"))
        {
            QFile sheet(path);
            return sheet.open(QIODevice::ReadOnly) && !sheet.readAll().trimmed().isEmpty() ? QString()
                                                                                           : QStringLiteral("an empty style sheet");
        }
        if (QStringList{ "ttf", "ttc", "otf" }.contains(info.suffix()))
        {
            const int font = QFontDatabase::addApplicationFont(path);
            const bool read = font >= 0 && !QFontDatabase::applicationFontFamilies(font).isEmpty();
            QFontDatabase::removeApplicationFont(font);
            return read ? QString() : QStringLiteral("not a font Qt reads");
        }
        const QPixmap pixmap = QIcon(path).pixmap(16, 16);
        if (pixmap.isNull())
        {
            return QStringLiteral("not a picture Qt reads");
        }
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                if (qAlpha(image.pixel(x, y)) > 0)
                {
                    return QString();
                }
            }
        }
        return QStringLiteral("a picture with nothing drawn");
    }

    bool IsPicture(const QString& path)
    {
        return QStringList{ "png", "svg", "jpg", "jpeg", "gif", "bmp", "ico" }.contains(QFileInfo(path).suffix().toLower());
    }

    //! The picture as the widgets draw it at one of the two grids the icons are made for.
    QImage Drawn(const QString& path, int size)
    {
        return QIcon(path).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    //! True when the picture is a swatch, not a symbol: what it draws is one colour at one opacity
    //! and fills a rectangle (all of the picture, or a square with a clear margin).
    bool IsOneFlatColour(const QImage& image)
    {
        QRect drawn;
        QRgb colour = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0)
                {
                    continue;
                }
                if (drawn.isNull())
                {
                    colour = pixel;
                }
                else if (pixel != colour)
                {
                    return false;
                }
                drawn |= QRect(x, y, 1, 1);
            }
        }
        for (int y = drawn.top(); y <= drawn.bottom(); ++y)
        {
            for (int x = drawn.left(); x <= drawn.right(); ++x)
            {
                if (image.pixel(x, y) != colour)
                {
                    return false;
                }
            }
        }
        return true;
    }

    //! Where the picture is drawn at all (alpha above half), as a set of pixel positions: the shape a
    //! person tells two marks apart by when their colours are not enough.
    std::vector<bool> Shape(const QImage& image)
    {
        std::vector<bool> shape;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                shape.push_back(qAlpha(image.pixel(x, y)) > 127);
            }
        }
        return shape;
    }

    //! How many positions two shapes of one size disagree on.
    int ShapeDifference(const std::vector<bool>& a, const std::vector<bool>& b)
    {
        int differing = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        {
            differing += a[i] != b[i] ? 1 : 0;
        }
        return differing;
    }

    class NamedResourceTest : public VqTest::EditorTest
    {
    protected:
        static void SetUpTestSuite()
        {
            VqTest::EditorTest::SetUpTestSuite();
            RegisterModuleResources();
        }
    };

    TEST_F(NamedResourceTest, EveryPathTheCodeNamesOpens)
    {
        // A scan that found nothing would pass every check below.
        ASSERT_GT(std::size(NamedResourcePaths), 150u);

        std::map<std::string, std::string> checked;
        for (const NamedResourcePath& named : NamedResourcePaths)
        {
            if (!IsPattern(QString::fromUtf8(named.m_path)))
            {
                checked.emplace(named.m_path, named.m_file);
            }
        }
        for (const char* composed : ComposedPaths)
        {
            checked.emplace(composed, "a name put together at run time");
        }

        std::vector<std::string> problems;
        for (const auto& [path, file] : checked)
        {
            const QString problem = Problem(QString::fromStdString(path));
            if (!problem.isEmpty())
            {
                problems.push_back(path + " (" + file + "): " + problem.toStdString());
            }
        }
        EXPECT_TRUE(problems.empty()) << problems.size() << " of " << checked.size() << " paths fail:\n"
                                      << [&problems] {
                                             std::string all;
                                             for (const std::string& problem : problems)
                                             {
                                                 all += "  " + problem + "\n";
                                             }
                                             return all;
                                         }();
    }

    TEST_F(NamedResourceTest, EveryPictureNamedInTheEngineFolderOpens)
    {
        // The asset browser's badges and stand-ins are files of the engine, not resources.
        ASSERT_GT(std::size(EngineFilePaths), 3u);
        for (const NamedResourcePath& named : EngineFilePaths)
        {
            const QString path = QDir(QString::fromUtf8(EngineRoot)).filePath(QString::fromUtf8(named.m_path));
            const QString problem = Problem(path);
            EXPECT_TRUE(problem.isEmpty()) << named.m_path << " (" << named.m_file << "): " << problem.toStdString();
        }
    }

    TEST_F(NamedResourceTest, EveryPathHoldsOnePicture)
    {
        // Two resource files under one path: which one a program shows depends on the order they were
        // registered in, so one of them is never seen where it was meant.
        std::map<std::string, std::vector<std::string>> holders;
        for (const NamedResourcePath& entry : ResourceFileEntries)
        {
            holders[entry.m_path].push_back(entry.m_file);
        }
        ASSERT_GT(holders.size(), 100u);
        for (const auto& [path, files] : holders)
        {
            EXPECT_EQ(files.size(), 1u) << path << " is in " << ::testing::PrintToString(files);
        }
    }

    TEST_F(NamedResourceTest, EveryPictureIsASymbolNotOneFlatColour)
    {
        std::vector<std::string> flat;
        std::size_t pictures = 0;
        for (const NamedResourcePath& entry : ResourceFileEntries)
        {
            const QString path = QString::fromUtf8(entry.m_path);
            if (!IsPicture(path))
            {
                continue;
            }
            ++pictures;
            for (const int size : { 16, 32 })
            {
                const QImage image = Drawn(path, size);
                if (!image.isNull() && IsOneFlatColour(image))
                {
                    flat.push_back(std::string(entry.m_path) + " at " + std::to_string(size) + " px (" + entry.m_file + ")");
                    break;
                }
            }
        }
        ASSERT_GT(pictures, 150u);
        EXPECT_TRUE(flat.empty()) << flat.size() << " of " << pictures << " pictures are one flat colour:\n  "
                                  << ::testing::PrintToString(flat);
    }

    TEST_F(NamedResourceTest, MarksThatMeanDifferentThingsDifferInShape)
    {
        // A person who cannot tell the colours apart still tells these pairs apart: a warning line from an
        // error line, a locked entity from an unlocked one, a shown one from a hidden one.
        const std::pair<const char*, const char*> pairs[] = {
            { ":/stylesheet/img/logging/warning.svg", ":/stylesheet/img/logging/error.svg" },
            { ":/stylesheet/img/logging/warning.svg", ":/stylesheet/img/logging/debug.svg" },
            { ":/stylesheet/img/logging/error.svg", ":/stylesheet/img/logging/debug.svg" },
            { ":/stylesheet/img/table_warning.svg", ":/stylesheet/img/table_error.svg" },
            { ":Icons/locked.svg", ":Icons/unlocked.svg" },
            { ":Icons/visb.svg", ":Icons/visb_hidden.svg" },
            { ":/Entity/entity_added_as_override.svg", ":/Entity/entity_modified_as_override.svg" },
        };
        for (const auto& [first, second] : pairs)
        {
            for (const int size : { 16, 32 })
            {
                const QImage a = Drawn(QString::fromUtf8(first), size);
                const QImage b = Drawn(QString::fromUtf8(second), size);
                ASSERT_FALSE(a.isNull() || b.isNull()) << first << ", " << second;
                // A tenth of the picture's area is far more than anti-aliasing alone can change.
                EXPECT_GE(ShapeDifference(Shape(a), Shape(b)), size * size / 10)
                    << first << " and " << second << " at " << size << " px have one shape";
            }
        }
    }
} // namespace
