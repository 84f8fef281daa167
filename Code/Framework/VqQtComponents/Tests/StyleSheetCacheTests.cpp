#include <VqQtComponents/Components/StyleSheetCache.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Support/ReadBesideFifo.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace
{
    using VqQtComponents::StyleSheetCache;

    // Sheets under a prefix whose disk folder is a fresh folder and whose resource prefix
    // holds one.qss, two.qss, three.qss, loopA.qss and loopB.qss (the test resources).
    class StyleSheetCacheTest : public VqTest::EditorTest
    {
    protected:
        StyleSheetCacheTest()
            : disk(QString::fromStdString(temp.Path().string()))
            , prefix(QStringLiteral("sheets%1").arg(++s_counter))
        {
        }
        ~StyleSheetCacheTest() override { QDir::setSearchPaths(prefix, {}); }

        void write(const QString& name, const QByteArray& text)
        {
            QFile file(disk + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
        void registerPrefix(StyleSheetCache& cache)
        {
            cache.addSearchPaths(prefix, disk, QStringLiteral(":/StyleTests"), VQ::IO::PathView());
        }
        bool warned(const std::string& text) const
        {
            const auto all = trace.Warnings();
            return std::any_of(all.begin(), all.end(), [&](const std::string& w) { return w.find(text) != std::string::npos; });
        }

        static inline int s_counter = 0;
        VqTest::RecordingTrace trace;
        VqTest::TempFolder temp;
        QString disk;
        QString prefix;
    };

    TEST_F(StyleSheetCacheTest, ImportsCommentsAndLineBreaks)
    {
        struct Case
        {
            const char* name;
            QByteArray sheet;
            QByteArray imported;
            QString expected;
        };
        const Case cases[] = {
            { "quoted import", "A {}\n@import \"two.qss\";\nB {}", "T {}", "A {}\nT {}\n\nB {}\n" },
            { "unquoted import", "@import two.qss;", "T {}", "T {}\n\n" },
            { "without extension", "@import two;", "T {}", "T {}\n\n" },
            // An '@' that starts no import statement is the sheet's own text, as in the name of a
            // high-density image; an import later on the line is expanded where it stands.
            { "stray at sign", "a @b c", "", "a @b c\n" },
            { "at sign in an image name", "X { image: url(:/img/arrow@2x.png); }", "", "X { image: url(:/img/arrow@2x.png); }\n" },
            { "import after a stray at sign", "a @b @import two.qss; c", "T {}", "a @b T {}\n c\n" },
            { "blank lines and returns", "A\r\n\r\n\nB\r", "", "A\nB\n" },
            { "import in a comment", "/* @import two.qss; */", "T", "/* @import two.qss; */\n" },
            { "comment ends first", "/* x */ @import two.qss;", "T", "/* x */ T\n\n" },
            { "next line of a comment", "/* start\n@import two.qss; */", "T", "/* start\nT\n */\n" },
            { "empty file", "", "", "" },
        };
        for (const Case& c : cases)
        {
            write(QStringLiteral("one.qss"), c.sheet);
            write(QStringLiteral("two.qss"), c.imported);
            StyleSheetCache cache;
            registerPrefix(cache);
            EXPECT_EQ(cache.loadStyleSheet(prefix + QStringLiteral(":one")), c.expected) << c.name;
        }
    }

    TEST_F(StyleSheetCacheTest, NamesWithAndWithoutExtensionShareOneEntry)
    {
        write(QStringLiteral("one.qss"), "First {}");
        StyleSheetCache cache;
        registerPrefix(cache);
        EXPECT_EQ(cache.loadStyleSheet(prefix + QStringLiteral(":one")), QStringLiteral("First {}\n"));
        write(QStringLiteral("one.qss"), "Second {}"); // not yet noticed: no events ran
        EXPECT_EQ(cache.loadStyleSheet(prefix + QStringLiteral(":one.qss")), QStringLiteral("First {}\n"));
        cache.clearCache();
        EXPECT_EQ(cache.loadStyleSheet(prefix + QStringLiteral(":one.qss")), QStringLiteral("Second {}\n"));
    }

    TEST_F(StyleSheetCacheTest, UnprefixedNamesAreSearchedUnderRegisteredPrefixesDiskFirst)
    {
        write(QStringLiteral("three.qss"), "Disk {}");
        StyleSheetCache cache;
        registerPrefix(cache);
        EXPECT_EQ(cache.loadStyleSheet(QStringLiteral("one")), QStringLiteral("Shipped { color: red; }\n"));
        EXPECT_EQ(cache.loadStyleSheet(QStringLiteral("three")), QStringLiteral("Disk {}\n"));
        // A resource path is read as it stands.
        EXPECT_EQ(cache.loadStyleSheet(QStringLiteral(":/StyleTests/one.qss")), QStringLiteral("Shipped { color: red; }\n"));
        EXPECT_EQ(cache.loadStyleSheet(QStringLiteral("nowhere")), QString());
    }

    // An import is looked up beside the sheet that imports it, so one name can stand for a
    // different sheet in each place: each is read and kept as the sheet it is.
    TEST_F(StyleSheetCacheTest, SheetsOfOneNameInTwoPlacesStayApart)
    {
        write(QStringLiteral("one.qss"), "@import two.qss;");
        write(QStringLiteral("two.qss"), "First {}");
        VqQtComponents::StyleSheetCache cache;
        registerPrefix(cache);
        VqTest::TempFolder otherTemp;
        const QString other = QString::fromStdString(otherTemp.Path().string());
        const QString otherPrefix = prefix + QStringLiteral("other");
        for (const auto& [name, text] : { std::pair{ "one.qss", "@import two.qss;" }, std::pair{ "two.qss", "Second {}" } })
        {
            QFile file(other + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        cache.addSearchPaths(otherPrefix, other, QStringLiteral(":/StyleTests"), VQ::IO::PathView());

        EXPECT_EQ(cache.loadStyleSheet(prefix + QStringLiteral(":one")), QStringLiteral("First {}\n\n"));
        EXPECT_EQ(cache.loadStyleSheet(otherPrefix + QStringLiteral(":one")), QStringLiteral("Second {}\n\n"));
        EXPECT_EQ(cache.loadStyleSheet(otherPrefix + QStringLiteral(":two")), QStringLiteral("Second {}\n"));
        EXPECT_EQ(cache.loadStyleSheet(prefix + QStringLiteral(":two")), QStringLiteral("First {}\n"));
        QDir::setSearchPaths(otherPrefix, {});
    }

    TEST_F(StyleSheetCacheTest, ARecursiveImportStaysUnexpanded)
    {
        write(QStringLiteral("loopA.qss"), "A {}\n@import loopB.qss;");
        write(QStringLiteral("loopB.qss"), "B {}\n@import loopA.qss;");
        StyleSheetCache cache;
        registerPrefix(cache);
        const QString a = cache.loadStyleSheet(QStringLiteral("loopA"));
        EXPECT_EQ(a, QStringLiteral("A {}\nB {}\nA {}\n@import loopB.qss;\n\n"));
        EXPECT_EQ(cache.loadStyleSheet(QStringLiteral("loopB")), QStringLiteral("B {}\nA {}\n@import loopB.qss;\n"));
    }

    TEST_F(StyleSheetCacheTest, DiskSheetsWithoutAShippedCounterpartAreRefused)
    {
        write(QStringLiteral("stray.qss"), "Stray {}");
        StyleSheetCache cache;
        registerPrefix(cache);
        EXPECT_TRUE(warned("No QRC entry found for style sheet found on disk."));
        EXPECT_TRUE(warned("stray.qss"));
        EXPECT_EQ(cache.loadStyleSheet(prefix + QStringLiteral(":stray")), QString());
        const auto errors = trace.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("StyleSheetCache: No QRC entry was found for style-sheet loaded from disk, loading has been disabled"),
                  std::string::npos);

        registerPrefix(cache);
        EXPECT_TRUE(warned("Style prefix \"" + prefix.toStdString() + "\" was already registered, ignoring..."));
    }

    TEST_F(StyleSheetCacheTest, AFolderLinkedBackIntoTheTreeIsWalkedOnce)
    {
        // A link to a folder that holds it, named like a sheet, is entered like any folder of sheets; walked again
        // and again, it held the registration forever while its queue grew.
        write(QStringLiteral("one.qss"), "Disk {}");
        ASSERT_TRUE(QFile::link(disk, disk + QStringLiteral("/again.qss")));
        ASSERT_TRUE(QDir(disk).mkdir(QStringLiteral("inner.qss")));
        ASSERT_TRUE(QFile::link(disk, disk + QStringLiteral("/inner.qss/back.qss")));
        StyleSheetCache cache;
        registerPrefix(cache);
        EXPECT_EQ(cache.loadStyleSheet(prefix + QStringLiteral(":one")), QStringLiteral("Disk {}\n"));
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST_F(StyleSheetCacheTest, TheFallbackPrefixIsTheLastResort)
    {
        write(QStringLiteral("two.qss"), "Fallback {}");
        StyleSheetCache cache;
        const QString fallback = prefix + QStringLiteral("fallback");
        cache.setFallbackSearchPaths(fallback, disk, QStringLiteral(":/StyleTests"));
        EXPECT_EQ(cache.loadStyleSheet(QStringLiteral("two")), QStringLiteral("Fallback {}\n"));
        // Not found anywhere: the fallback candidate is read (and cached) as empty.
        EXPECT_EQ(cache.loadStyleSheet(QStringLiteral("absent")), QString());
        cache.setFallbackSearchPaths(QString(), QString(), QString());
        EXPECT_TRUE(QDir::searchPaths(fallback).isEmpty());
    }

    TEST_F(StyleSheetCacheTest, AChangedDiskSheetEmptiesTheCache)
    {
        write(QStringLiteral("one.qss"), "Before {}");
        StyleSheetCache cache;
        registerPrefix(cache);
        ASSERT_EQ(cache.loadStyleSheet(prefix + QStringLiteral(":one")), QStringLiteral("Before {}\n"));
        QSignalSpy changed(&cache, &StyleSheetCache::styleSheetsChanged);
        write(QStringLiteral("one.qss"), "After the change {}");
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_EQ(cache.loadStyleSheet(prefix + QStringLiteral(":one")), QStringLiteral("After the change {}\n"));
    }
    TEST_F(StyleSheetCacheTest, ASheetOnDiskThatIsAFifoReadsAsEmptyWithoutWaiting)
    {
        // A FIFO standing under a shipped sheet's name, on its own or imported by another sheet: opening it for
        // reading would hold the GUI thread until some writer came.
        write(QStringLiteral("one.qss"), "Before {}\n@import two.qss;\nAfter {}");
        const std::filesystem::path fifo = temp.Path() / "two.qss";
        const auto [alone, importing] = VqTest::ReadBesideFifoOnThisThread(fifo, [&] {
            StyleSheetCache first;
            registerPrefix(first);
            const QString imported = first.loadStyleSheet(prefix + QStringLiteral(":one"));
            StyleSheetCache second;
            registerPrefix(second);
            return std::make_pair(second.loadStyleSheet(prefix + QStringLiteral(":two")), imported);
        });
        EXPECT_EQ(alone, QString());
        EXPECT_EQ(importing, QStringLiteral("Before {}\n\nAfter {}\n"));
    }
    // The style manager applies every sheet again when one changes; whoever hears of the change may also replace
    // the manager and its cache, destroying the cache's watcher while it still delivers what it read from the
    // system, here the changes of two sheets at once.
    TEST_F(StyleSheetCacheTest, AChangeListenerMayDestroyTheCache)
    {
        write(QStringLiteral("one.qss"), "One {}");
        write(QStringLiteral("three.qss"), "Three {}");
        auto* cache = new StyleSheetCache;
        registerPrefix(*cache);
        ASSERT_EQ(cache->loadStyleSheet(prefix + QStringLiteral(":one")), QStringLiteral("One {}\n"));
        ASSERT_EQ(cache->loadStyleSheet(prefix + QStringLiteral(":three")), QStringLiteral("Three {}\n"));
        const QPointer<StyleSheetCache> alive(cache);
        int heard = 0;
        QObject::connect(cache, &StyleSheetCache::styleSheetsChanged, [cache, &heard] {
            ++heard;
            delete cache;
        });
        write(QStringLiteral("one.qss"), "One changed {}");
        write(QStringLiteral("three.qss"), "Three changed {}");
        EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
        EXPECT_EQ(heard, 1);
    }
} // namespace
