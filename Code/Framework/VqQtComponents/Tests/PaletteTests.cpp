/*
 * Exercises the palette class through its list operations and its four carriers: files, open
 * devices, MIME data and binary data streams. Two helpers push text through an in-memory buffer,
 * so most format checks need no disk, while the path tests work in a temporary folder. A rule runs
 * through the loading tests: a refused XML load leaves the colours held before untouched, whereas
 * a failed stream read empties the palette. Inserting and appending check new colours against
 * those already held, but loading and range inserts can still bring in repeats, which the validity
 * check then reports.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Tests/Support/BoundedFileSize.h>

#include "PaletteColors.h"

#include <QBuffer>
#include <QDataStream>
#include <QDomDocument>
#include <QFile>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using VqQtComponents::Palette;
    using PaletteColors::same;

    // Returns whatever the palette holds after the attempt, whether or not the load worked; pass
    // `loaded` to tell the two apart.
    QVector<VQ::Color> loadText(const QByteArray& text, bool* loaded = nullptr)
    {
        // QBuffer works on a non-const array through a pointer, so the text is copied into a local
        // that outlives the buffer.
        QByteArray bytes = text;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The grey is a marker: a refused load leaves this one colour in place, while a successful
        // load replaces it, even with an empty list.
        Palette palette(QVector<VQ::Color>{ VQ::Color(0.25f, 0.25f, 0.25f, 1) });
        const bool ok = palette.load(&buffer);
        if (loaded)
        {
            *loaded = ok;
        }
        return palette.colors();
    }

    QByteArray saveText(const Palette& palette)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // A non-fatal check, as the helper returns a value and a fatal one would not compile here;
        // after a failure the caller still gets the bytes written so far.
        EXPECT_TRUE(palette.save(&buffer));
        return bytes;
    }

    TEST(PaletteTest, NearDuplicatesAreRefusedWithinOneThousandth)
    {
        Palette palette(QVector<VQ::Color>{ VQ::Color(0.5005f, 0.5f, 0.5f, 1) });
        // The reds differ by 0.0005, under the tolerance of 0.001, so the colour counts as known.
        // The next one, 0.502, is 0.0015 away from 0.5005 and is taken.
        EXPECT_FALSE(palette.tryAppendColor(VQ::Color(0.5f, 0.5f, 0.5f, 1)));
        EXPECT_TRUE(palette.tryAppendColor(VQ::Color(0.502f, 0.5f, 0.5f, 1)));
        EXPECT_EQ(palette.colors().size(), 2);
        // A comparison with NaN is false, so such a colour is not found even though its other
        // components match a stored one.
        EXPECT_FALSE(palette.containsColor(VQ::Color(std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f, 1)));

        // Setting a colour to itself is refused too.
        EXPECT_FALSE(palette.trySetColor(0, palette.colors()[0]));
        // Black is far from both stored colours, so nothing stands in the way of replacing entry
        // 0.
        EXPECT_TRUE(palette.trySetColor(0, VQ::Color(0, 0, 0, 1)));
    }

    TEST(PaletteTest, RangeInsertIsAllOrNothing)
    {
        Palette palette(QVector<VQ::Color>{ VQ::Color(1, 0, 0, 1), VQ::Color(0, 1, 0, 1) });
        const QVector<VQ::Color> twice{ VQ::Color(0, 0, 1, 1), VQ::Color(0, 0, 1, 1) };
        // Inserting before position 1 gives red, blue, blue, green: the old entry 1 moves to 3.
        EXPECT_TRUE(palette.tryInsertColors(1, twice)); // not checked against each other
        ASSERT_EQ(palette.colors().size(), 4);
        EXPECT_TRUE(same(palette.colors()[1], VQ::Color(0, 0, 1, 1)));
        EXPECT_TRUE(same(palette.colors()[3], VQ::Color(0, 1, 0, 1)));
        // The two blues got in together, so a successful insert does not prove the palette free of
        // repeats; isValid has to be asked separately.
        EXPECT_FALSE(palette.isValid());

        // The grey is new but the red is already entry 0. One known colour refuses the whole list,
        // so the grey must not slip in and the size stays 4.
        const QVector<VQ::Color> oneKnown{ VQ::Color(0.3f, 0.3f, 0.3f, 1), VQ::Color(1, 0, 0, 1) };
        EXPECT_FALSE(palette.tryAppendColors(oneKnown));
        EXPECT_EQ(palette.colors().size(), 4);
        // An empty list has no colour that could be found, so the answer is false rather than
        // vacuously true.
        EXPECT_FALSE(palette.containsAnyColor(QVector<VQ::Color>{}));
    }

    TEST(PaletteTest, ValidityAsksForExactlyEqualColoursAlsoBesideOnesThatAreNotNumbers)
    {
        // NaN breaks the ordering that sorting relies on, so a validity check that sorts and
        // compares neighbours could leave two equal blacks apart. The cases put NaN between equal
        // colours, and in each of the four components.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const VQ::Color black(0, 0, 0, 1);
        const VQ::Color red(1, 0, 0, 1);
        const VQ::Color notANumber(nan, 0, 0, 1);
        struct Case
        {
            QVector<VQ::Color> colors;
            bool valid;
        };
        // A component that is not a number equals nothing, itself included; it must not keep equal colours apart.
        const Case cases[] = {
            { { black, notANumber, black }, false },
            { { red, notANumber, black, notANumber, red }, false },
            { { black, VQ::Color(0, nan, 0, 1), VQ::Color(0, 0, nan, 1), VQ::Color(0, 0, 0, nan), black }, false },
            { { notANumber, notANumber }, true },
            { { notANumber, black, red }, true },
            { { VQ::Color(-0.0f, 0, 0, 1), black }, false },
        };
        // In the last case -0.0f and 0.0f have different bits but compare equal, so the two blacks
        // are repeats and the palette is invalid.
        for (const Case& c : cases)
        {
            EXPECT_EQ(Palette(c.colors).isValid(), c.valid) << c.colors.size() << " colours, first red " << c.colors[0].GetR();
        }
    }

    TEST(PaletteTest, InsertingPartOfItsOwnListCopiesItFirst)
    {
        Palette palette(QVector<VQ::Color>{ VQ::Color(1, 0, 0, 1), VQ::Color(0, 1, 0, 1) });
        // The pointers reach into the palette's own storage, which an insertion may move or
        // reallocate.
        const VQ::Color* begin = palette.colors().constData();
        // Inserting at the front shifts the very elements being read. With the source copied first
        // the result is red, green, red, green; reading while shifting could repeat one colour
        // instead.
        palette.insertColorsIgnoringDuplicates(0, begin, begin + 2);
        ASSERT_EQ(palette.colors().size(), 4);
        EXPECT_TRUE(same(palette.colors()[0], VQ::Color(1, 0, 0, 1)));
        EXPECT_TRUE(same(palette.colors()[1], VQ::Color(0, 1, 0, 1)));
        EXPECT_TRUE(same(palette.colors()[2], VQ::Color(1, 0, 0, 1)));
    }

    TEST(PaletteTest, RemovalChecksItsRange)
    {
        struct Case
        {
            int index;
            int count;
            bool removed;
            int left;
        };
        // Index 3 equals the size and is refused even for a count of 0, while 0 and 0 is a valid
        // removal of nothing. From index 1 two colours may go, but three would reach 1 + 3 = 4,
        // past the size of 3, and then none is removed.
        const Case cases[] = {
            { 3, 0, false, 3 }, { 0, 0, true, 3 }, { 1, 2, true, 1 }, { 1, 3, false, 3 }, { -1, 1, false, 3 }, { 0, -1, false, 3 },
        };
        for (const Case& c : cases)
        {
            // Each case starts from a fresh palette of three, so an earlier removal cannot change
            // the expected sizes.
            Palette palette(QVector<VQ::Color>{ VQ::Color(1, 0, 0, 1), VQ::Color(0, 1, 0, 1), VQ::Color(0, 0, 1, 1) });
            EXPECT_EQ(palette.tryRemoveColors(c.index, c.count), c.removed) << c.index << "+" << c.count;
            EXPECT_EQ(palette.colors().size(), c.left) << c.index << "+" << c.count;
        }
    }

    TEST(PaletteTest, FileFormRoundTripsExactly)
    {
        // This pins the exact layout: an empty palette still writes its colours element, indented
        // by one space, and the text ends in a newline.
        EXPECT_EQ(saveText(Palette()), "<palette>\n <colors/>\n</palette>\n");

        // The components go beyond the usual 0 to 1 on purpose: values above 1, a tiny one, both
        // float extremes and infinity must survive the text form, as must 0.1f, which has no exact
        // binary value.
        const Palette palette(QVector<VQ::Color>{ VQ::Color(1, 0, 0.5f, 1), VQ::Color(4.0f, 0.1234567f, 1e-7f, 0), VQ::Color(std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(), 0.1f) });
        const QByteArray text = saveText(palette);
        // Attribute order carries no meaning (and the XML library's varies from run to run).
        QDomDocument document;
        ASSERT_TRUE(document.setContent(text));
        const QDomElement first = document.documentElement().firstChildElement("colors").firstChildElement("color");
        EXPECT_EQ(first.attribute("r"), "1");
        EXPECT_EQ(first.attribute("g"), "0");
        EXPECT_EQ(first.attribute("b"), "0.5");
        EXPECT_EQ(first.attribute("a"), "1");
        // The number is written with just enough digits to identify the float, not with the longer
        // tail of its exact binary value.
        EXPECT_EQ(first.nextSiblingElement("color").attribute("g"), "0.1234567");
        bool loaded = false;
        const QVector<VQ::Color> colors = loadText(text, &loaded);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(colors.size(), 3);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(same(colors[i], palette.colors()[i])) << i;
        }
        // A value whose shortest text lies halfway between two floats still reads back as itself.
        const Palette halfway(QVector<VQ::Color>{ VQ::Color(5, 0, 0, 1000000832.0f) });
        // Floats near 1e9 lie 64 apart. The text 1.0000008e+09 means 1000000800, exactly 32 from
        // both 1000000768 and 1000000832, and rounding the tie to even would give the lower one.
        const QVector<VQ::Color> reread = loadText(saveText(halfway));
        ASSERT_EQ(reread.size(), 1);
        EXPECT_EQ(reread[0].GetA(), 1000000832.0f);
        // Beyond the largest float a number reads as infinity, as a float conversion rounds it.
        const QVector<VQ::Color> huge = loadText("<c><color r=\"1e39\" g=\"-1e300\" b=\"3.40282356e+38\"/></c>");
        // 1e39 and -1e300 fit a double but not a float, so each becomes an infinity with its own
        // sign.
        ASSERT_EQ(huge.size(), 1);
        EXPECT_EQ(huge[0].GetR(), std::numeric_limits<float>::infinity());
        EXPECT_EQ(huge[0].GetG(), -std::numeric_limits<float>::infinity());
        // 3.40282356e+38 is slightly above the largest float but less than half a step above it,
        // so it rounds down to that float and not to infinity.
        EXPECT_EQ(huge[0].GetB(), std::numeric_limits<float>::max());
    }

    TEST(PaletteTest, ReaderIsLenientButRefusesBrokenXml)
    {
        // The colour count also tells what became of the old content: refused rows expect 1, the
        // grey that loadText starts with.
        struct Case
        {
            const char* text;
            bool loaded;
            int colors;
        };
        // Colour elements are found at different depths and under any of the root names tried
        // here, and r="x" does not refuse the file. In the last case each entity repeats the one
        // before ten times: 10 characters grow to 100,000 in e, and the body asks for four of
        // those, 400,000 in all.
        const Case cases[] = {
            { "<other><color r=\"1\"/></other>", true, 1 },
            { "<palette><colors><color r=\"x\" g=\"0.5\"/><group><color/></group></colors></palette>", true, 2 },
            { "<palette><colors/></palette>", true, 0 },
            { "<palette><colors><color r=\"1\" g=\"0\" b=\"0\" a=\"1\"/><color r=\"1\" g=\"0\" b=\"0\" a=\"1\"/></colors></palette>", true, 2 },
            { "<palette><colors><color r=\"1\"></colors></palette>", false, 1 },
            { "", false, 1 },
            { "not xml at all", false, 1 },
            { "<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
              "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><p>&e;&e;&e;&e;</p>", false, 1 },
        };
        for (const Case& c : cases)
        {
            bool loaded = false;
            const QVector<VQ::Color> colors = loadText(c.text, &loaded);
            EXPECT_EQ(loaded, c.loaded) << c.text;
            EXPECT_EQ(colors.size(), c.colors) << c.text;
        }
        const QVector<VQ::Color> one = loadText("<other><color r=\"1\"/></other>");
        ASSERT_EQ(one.size(), 1);
        // Components that are not given read as 0, and that includes alpha: the result is fully
        // transparent red, not opaque red.
        EXPECT_TRUE(same(one[0], VQ::Color(1, 0, 0, 0)));

        // Loading keeps repeated colours and reports success, so a caller that needs distinct
        // colours has to ask isValid afterwards.
        Palette duplicates;
        QByteArray text("<palette><colors><color r=\"1\"/><color r=\"1\"/></colors></palette>");
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        ASSERT_TRUE(duplicates.load(&buffer));
        EXPECT_FALSE(duplicates.isValid());
    }

    TEST(PaletteTest, DeeplyNestedDocumentsAreRefusedWithoutExhaustingTheStack)
    {
        // A palette file or clipboard can come from any program: nesting is no reason to crash the editor.
        const auto nested = [](int depth) {
            // The single colour sits innermost. At a depth of 200000 the text is about 1.4 MB,
            // since each level costs 3 bytes to open and 4 to close.
            QByteArray text;
            for (int i = 0; i < depth; ++i)
            {
                text += "<g>";
            }
            text += "<color r=\"1\"/>";
            for (int i = 0; i < depth; ++i)
            {
                text += "</g>";
            }
            return text;
        };
        struct Case
        {
            int depth;
            bool loaded;
            int colors;
        };
        // The shallow case shows that nesting as such is accepted, so the deep one is refused for
        // its depth and not for its unknown element name.
        for (const Case& c : { Case{ 100, true, 1 }, Case{ 200000, false, 1 } })
        {
            bool loaded = false;
            const QVector<VQ::Color> colors = loadText(nested(c.depth), &loaded);
            EXPECT_EQ(loaded, c.loaded) << c.depth;
            // Fatal, because the next check indexes the first colour.
            ASSERT_EQ(colors.size(), c.colors) << c.depth;
            EXPECT_TRUE(same(colors[0], c.loaded ? VQ::Color(1, 0, 0, 0) : VQ::Color(0.25f, 0.25f, 0.25f, 1))) << c.depth;
        }

        // The clipboard route must hold to the same limit as the device route, and likewise keep
        // the old colour on refusal.
        QMimeData mime;
        mime.setData(VqQtComponents::PaletteMimeType, nested(200000));
        Palette pasted(QVector<VQ::Color>{ VQ::Color(0, 1, 0, 1) });
        EXPECT_FALSE(pasted.load(&mime));
        EXPECT_EQ(pasted.colors().size(), 1);
    }

    TEST(PaletteTest, DevicesThatCannotBeUsedAreRefused)
    {
        Palette palette(QVector<VQ::Color>{ VQ::Color(1, 0, 0, 1) });
        QByteArray bytes;
        QBuffer closed(&bytes);
        // The buffer was never opened, so both directions must fail before anything is read or
        // written.
        EXPECT_FALSE(palette.save(&closed));
        EXPECT_FALSE(palette.load(&closed));
        EXPECT_EQ(palette.colors().size(), 1);
        // An open device is not enough: this one is readable but not writable, so the save must
        // fail and leave the array empty.
        closed.open(QIODevice::ReadOnly);
        EXPECT_FALSE(palette.save(&closed));
        EXPECT_TRUE(bytes.isEmpty());

        // The parent folder does not exist, so neither reading the file nor creating it can
        // succeed.
        EXPECT_FALSE(palette.load(QStringLiteral("/nonexistent/folder/colours.pal")));
        EXPECT_FALSE(palette.save(QStringLiteral("/nonexistent/folder/colours.pal")));
        EXPECT_EQ(palette.colors().size(), 1);
    }

    // A named pipe picked in the import or export dialog: opening it waits for the other end, which never comes,
    // and the picker with it. Only a regular file (or, to save, a new one) is used.
    TEST(PaletteTest, APathThatIsNotARegularFileIsRefusedWithoutWaitingOnIt)
    {
        VqTest::TempFolder folder("vqpalette-");
        const std::string pipe = (folder.Path() / "colours.pal").string();
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const QString path = QString::fromStdString(pipe);
        struct Case
        {
            const char* name;
            std::function<bool(Palette&)> use;
            int otherEnd; // the end that lets a waiting open go on
        };
        const Case cases[] = {
            // A writer that closes at once ends the waiting reader's file.
            { "load", [&](Palette& palette) { return palette.load(path); }, O_WRONLY },
            // A reader kept open until the writer is done spares it a broken pipe.
            { "save", [&](Palette& palette) { return palette.save(path); }, O_RDONLY },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            Palette palette(QVector<VQ::Color>{ VQ::Color(1, 0, 0, 1) });
            // The call runs on its own thread so that the test can time it. The future's
            // destructor waits for that thread, so a call stuck on the pipe has to be released
            // before the scope ends.
            std::future<bool> used = std::async(std::launch::async, [&] { return test.use(palette); });
            int otherEnd = -1;
            // Refusal should come at once; three seconds is a generous margin for a slow machine,
            // after which the call counts as waiting.
            if (used.wait_for(std::chrono::seconds(3)) != std::future_status::ready)
            {
                ADD_FAILURE() << "waits on the pipe";
                // Opening the other end releases the stuck thread. O_NONBLOCK keeps the test from
                // hanging in turn when nobody holds the opposite end.
                otherEnd = ::open(pipe.c_str(), test.otherEnd | O_NONBLOCK);
                if (test.otherEnd == O_WRONLY && otherEnd >= 0)
                {
                    ::close(otherEnd);
                    otherEnd = -1;
                }
            }
            // get() also joins up with the worker, so reading the palette below does not race with
            // it.
            EXPECT_FALSE(used.get());
            if (otherEnd >= 0)
            {
                ::close(otherEnd);
            }
            ASSERT_EQ(palette.colors().size(), 1);
        }
    }

    // A write that the system refuses (a full disk; here a file size limit) is a failed save, which the picker
    // reports, not a saved palette.
    TEST(PaletteTest, AWriteThatFailsIsAFailedSave)
    {
        VqTest::TempFolder folder("vqpalette-");
        const QString path = QString::fromStdString((folder.Path() / "colours.pal").string());
        const Palette palette(QVector<VQ::Color>{ VQ::Color(0.25f, 0.5f, 0.75f, 1), VQ::Color(0, 0, 0, 0.5f) });
        // Both start as true, so a save that is never reached, for instance because the file did
        // not open, fails the test instead of passing it.
        bool toPath = true;
        bool toDevice = true;
        {
            // Even an empty palette takes 32 bytes of text, so 16 cannot hold this one. The bound
            // covers just this block and ends before the results are checked.
            const VqTest::ScopedFileSizeBound bound(16);
            ASSERT_TRUE(bound.Holds());
            toPath = palette.save(path);
            QFile file(path);
            // Unbuffered sends each write straight to the system, so the refusal shows up during
            // save and not later, when the file is flushed or closed.
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            {
                toDevice = palette.save(&file);
            }
        }
        EXPECT_FALSE(toPath) << "saved to a path";
        EXPECT_FALSE(toDevice) << "saved to an open file";
    }

    // A save over a palette the user kept, refused part-way (a full disk, a size limit), keeps that palette whole.
    TEST(PaletteTest, ASaveCutShortKeepsThePaletteSavedBefore)
    {
        VqTest::TempFolder folder("vqpalette-");
        const QString path = QString::fromStdString((folder.Path() / "colours.pal").string());
        ASSERT_TRUE(Palette(QVector<VQ::Color>{ VQ::Color(1, 0, 0, 1) }).save(path));
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        // The raw bytes are kept rather than the colours, so that any change to the old file
        // shows, even one that still loads.
        const QByteArray saved = before.readAll();
        before.close();

        const Palette palette(QVector<VQ::Color>{ VQ::Color(0.25f, 0.5f, 0.75f, 1), VQ::Color(0, 0, 0, 0.5f) });
        // The lambda returns true when the save reports failure. The optional is checked before it
        // is read, since an empty one carries no answer about the save.
        const std::optional<bool> reported = VqTest::RunWithFileSizeBound(16, [&] { return !palette.save(path); });
        ASSERT_TRUE(reported.has_value());
        EXPECT_TRUE(*reported) << "the save cut short is reported as a failure";
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), saved);
        // The folder must hold one entry, the palette itself; a temporary file left by the failed
        // save would make it two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1)
            << "nothing is left beside the palette";
    }

    TEST(PaletteTest, FilesAndMimeDataCarryTheSameForm)
    {
        VqTest::TempFolder folder("vqpalette-");
        const QString path = QString::fromStdString((folder.Path() / "colours.pal").string());
        const Palette palette(QVector<VQ::Color>{ VQ::Color(0.25f, 0.5f, 0.75f, 1), VQ::Color(0, 0, 0, 0.5f) });
        ASSERT_TRUE(palette.save(path));
        Palette fromFile;
        ASSERT_TRUE(fromFile.load(path));
        EXPECT_EQ(fromFile.colors().size(), 2);

        QMimeData mime;
        // MIME data without the palette format is refused, and the two colours read from the file
        // stay.
        EXPECT_FALSE(fromFile.load(&mime));
        EXPECT_EQ(fromFile.colors().size(), 2);
        ASSERT_TRUE(palette.save(&mime));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared byte for byte: clipboard content and file content are interchangeable, not
        // merely equal once loaded.
        EXPECT_EQ(mime.data(VqQtComponents::PaletteMimeType), file.readAll());
        Palette fromMime;
        ASSERT_TRUE(fromMime.load(&mime));
        ASSERT_EQ(fromMime.colors().size(), 2);
        EXPECT_TRUE(same(fromMime.colors()[1], VQ::Color(0, 0, 0, 0.5f)));
    }

    TEST(PaletteTest, StreamFormAndItsTruncation)
    {
        const Palette palette(
            QVector<VQ::Color>{ VQ::Color(1, 0, 0, 1), VQ::Color(0, 1, 0, 1), VQ::Color(0, 0, 1, 0.5f) });
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << palette;
        }
        {
            QDataStream in(bytes);
            Palette read;
            in >> read;
            // The status is checked as well as the colours, because the stream operator returns
            // the stream and has no result of its own for success.
            EXPECT_EQ(in.status(), QDataStream::Ok);
            ASSERT_EQ(read.colors().size(), 3);
            EXPECT_TRUE(same(read.colors()[2], VQ::Color(0, 0, 1, 0.5f)));
        }
        {
            // Ends in the middle of the third colour.
            QDataStream in(bytes.left(bytes.size() - 6));
            // The starting colour makes the clearing visible: without it an untouched palette
            // would look the same as an emptied one.
            Palette read(QVector<VQ::Color>{ VQ::Color(0.5f, 0.5f, 0.5f, 1) });
            in >> read;
            EXPECT_NE(in.status(), QDataStream::Ok);
            EXPECT_TRUE(read.colors().isEmpty());
        }
        {
            // A forged count of four thousand million colours with none behind it.
            QByteArray forged("\xff\xff\xff\xff", 4);
            // Read as an unsigned 32-bit number the four bytes give 4294967295. The read must end
            // in an error and not trust the count as a size to fill.
            QDataStream in(forged);
            Palette read;
            in >> read;
            EXPECT_NE(in.status(), QDataStream::Ok);
            EXPECT_TRUE(read.colors().isEmpty());
        }
    }

    TEST(PaletteTest, PalettesTravelInVariants)
    {
        // QVariant can stream a custom type only once its stream operators are registered, so this
        // has to come before the variant is written or read.
        qRegisterMetaTypeStreamOperators<Palette>("VqQtComponents::Palette");
        const QVariant variant = QVariant::fromValue(Palette(QVector<VQ::Color>{ VQ::Color(0, 1, 0, 1) }));
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << variant;
        }
        QDataStream in(bytes);
        QVariant read;
        in >> read;
        // Checked first, because value() returns a default palette when the conversion fails,
        // which would hide the cause.
        ASSERT_TRUE(read.canConvert<Palette>());
        ASSERT_EQ(read.value<Palette>().colors().size(), 1);
    }
} // namespace
