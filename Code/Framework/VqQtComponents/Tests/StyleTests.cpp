/*
 * Tests Style on a bare widget, over a Fusion proxy that counts the polishes and unpolishes
 * reaching it. A class change or a settings reload shows up in those counts, so a test can tell a
 * repolish from no action without painting. Other tests read tool tip texts, frame paths, cached
 * pixmaps and icon pixels directly. Tests that change the application's palette or style leave a
 * usable one behind, because the application outlives the fixture.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleData.h>
#include <VqQtComponents/Components/Widgets/TableView.h>

#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QApplication>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using VqQtComponents::Style;

    // The base under the style under test: counts the polishes that reach it and, when asked,
    // polishes the widget again through the widget's own style, as a careless hook would.
    class CountingBase : public QProxyStyle
    {
    public:
        CountingBase()
            : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
        {
        }
        void polish(QWidget* widget) override
        {
            // Counted before the nested call, so a second polish that got down to this base would
            // show as 2.
            ++polishes;
            if (reenter)
            {
                // The widget's own style is the Style above this base, so the call starts again
                // from the top; unless Style stops it there, the two would call each other without
                // end.
                widget->style()->polish(widget);
            }
            QProxyStyle::polish(widget);
        }
        void unpolish(QWidget* widget) override
        {
            ++unpolishes;
            QProxyStyle::unpolish(widget);
        }
        using QProxyStyle::polish;
        using QProxyStyle::unpolish;

        int polishes = 0;
        int unpolishes = 0;
        bool reenter = false;
    };

    class StyleTest : public VqTest::EditorTest
    {
    protected:
        StyleTest()
            : base(new CountingBase)
            , style(base)
        {
            // Polishes caused by installing the style are wiped from the counts, so every test
            // body starts at zero.
            widget.setStyle(&style);
            base->polishes = 0;
            base->unpolishes = 0;
        }
        ~StyleTest() override { widget.setStyle(nullptr); }

        // The order of these members matters: base must be set before style is built from it, and
        // widget, declared last, is destroyed before the style it used.
        CountingBase* base; // owned by the style
        Style style;
        QWidget widget;
    };

    // Names are matched without regard to case but stored as they were given. Each real change
    // costs one unpolish and one polish: two additions and one removal make 3 of each.
    TEST_F(StyleTest, ClassesAreAddedFoundAndRemovedIgnoringCase)
    {
        Style::addClass(&widget, QStringLiteral("Primary"));
        EXPECT_EQ(widget.property("class").toString(), QStringLiteral("Primary"));
        Style::addClass(&widget, QStringLiteral("Small"));
        EXPECT_EQ(widget.property("class").toString(), QStringLiteral("Primary Small"));
        EXPECT_TRUE(Style::hasClass(&widget, QStringLiteral("small")));
        EXPECT_EQ(base->polishes, 2);

        Style::removeClass(&widget, QStringLiteral("PRIMARY"));
        EXPECT_EQ(widget.property("class").toString(), QStringLiteral("Small"));
        EXPECT_EQ(base->unpolishes, 3);
        EXPECT_EQ(base->polishes, 3);

        Style::removeClass(&widget, QStringLiteral("Large"));
        EXPECT_EQ(widget.property("class").toString(), QStringLiteral("Small"));
        EXPECT_EQ(base->polishes, 3) << "removing an absent name must not repolish";
    }

    TEST_F(StyleTest, ClassTextsWithStrayBlanks)
    {
        struct Case
        {
            const char* classes;
            const char* name;
            bool found;
        };
        // A name matches only as a whole word between runs of white space: "AB" does not contain
        // "A", while the tab in "A\tB" separates like a blank.
        const Case cases[] = {
            { "  A   B  ", "A", true }, { "  A   B  ", "b", true }, { "  A   B  ", "C", false },
            { "AB", "A", false },       { "A\tB", "B", true },       { "", "A", false },
        };
        for (const Case& c : cases)
        {
            widget.setProperty("class", QString::fromLatin1(c.classes));
            EXPECT_EQ(Style::hasClass(&widget, QString::fromLatin1(c.name)), c.found) << c.classes << " / " << c.name;
        }
        // This widget never had a class property at all, unlike the case above where the text is
        // empty.
        QWidget bare;
        EXPECT_FALSE(Style::hasClass(&bare, QStringLiteral("A")));
    }

    TEST_F(StyleTest, AddingTwiceStoresTwiceAndOneRemovalTakesBoth)
    {
        Style::addClass(&widget, QStringLiteral("Tag"));
        Style::addClass(&widget, QStringLiteral("tag"));
        EXPECT_EQ(widget.property("class").toString(), QStringLiteral("Tag tag"));
        Style::removeClass(&widget, QStringLiteral("TAG"));
        // A null QString compares equal to an empty one, so this holds whether the property was
        // emptied or removed.
        EXPECT_EQ(widget.property("class").toString(), QString());
    }

    TEST_F(StyleTest, NoStylingFlagIsSetAndRemoved)
    {
        // A null widget counts as styled, so callers may ask without checking the pointer first.
        EXPECT_TRUE(Style::hasStyle(nullptr));
        EXPECT_TRUE(Style::hasStyle(&widget));
        Style::flagToIgnore(&widget);
        EXPECT_FALSE(Style::hasStyle(&widget));
        Style::removeFlagToIgnore(&widget);
        EXPECT_TRUE(Style::hasStyle(&widget));
        // Removal has to take the dynamic property away entirely. Setting it to false would not
        // do, since its mere presence turns styling off, as the next step shows.
        EXPECT_FALSE(widget.dynamicPropertyNames().contains("RemoveAllStyling"));

        widget.setProperty("RemoveAllStyling", false);
        EXPECT_FALSE(Style::hasStyle(&widget)) << "any value counts as present";
    }

    // The outer call reaches the base once; the nested call made from there must end inside Style,
    // which leaves the count at 1.
    TEST_F(StyleTest, PolishingTheWidgetBeingPolishedReturnsAtOnce)
    {
        base->reenter = true;
        style.polish(&widget);
        EXPECT_EQ(base->polishes, 1);
    }

    TEST_F(StyleTest, RegisteredWidgetsRepolishOncePerReload)
    {
        style.repolishOnSettingsChange(&widget);
        // The second registration of the same widget must add nothing, or the reload would polish
        // it twice.
        style.repolishOnSettingsChange(&widget);
        Q_EMIT style.settingsReloaded();
        EXPECT_EQ(base->polishes, 1);
        EXPECT_EQ(base->unpolishes, 1);

        base->polishes = 0;
        {
            auto other = std::make_unique<QWidget>();
            other->setStyle(&style);
            style.repolishOnSettingsChange(other.get());
            // Zeroed after the style and the registration are in place, so that only the reload is
            // counted: one polish for the fixture's widget and one for this one.
            base->polishes = 0;
            Q_EMIT style.settingsReloaded();
            EXPECT_EQ(base->polishes, 2);
            QWidget* address = other.get();
            // Destroying a registered widget must also take its entry out of the set; a stale
            // pointer would be polished at the next reload.
            other.reset();
            // A new widget that happens to get the same address is a new registration.
            EXPECT_TRUE(style.data().repolishSet.size() == 1 && !style.data().repolishSet.contains(address));
        }
        auto again = std::make_unique<QWidget>();
        again->setStyle(&style);
        style.repolishOnSettingsChange(again.get());
        base->polishes = 0;
        Q_EMIT style.settingsReloaded();
        // The fixture's widget and the new one make 2; the destroyed widget no longer takes part.
        EXPECT_EQ(base->polishes, 2);
    }

    TEST_F(StyleTest, LineEditFramePaths)
    {
        struct Case
        {
            bool border;
            int width;
            int radius;
            QRectF bounds;
            bool rounded;
        };
        // With a radius, both functions draw the 100 by 20 rectangle in by the width on each side:
        // width 1 gives 98 by 18. With radius -1 the corners are square; the border then grows by
        // 2 on each side, to 104 by 24, while the plain rectangle of width 2 still shrinks, to 96
        // by 16.
        const Case cases[] = {
            { true, 1, 2, QRectF(1, 1, 98, 18), true },
            { true, 1, -1, QRectF(-2, -2, 104, 24), false },
            { false, 1, 2, QRectF(1, 1, 98, 18), true },
            { false, 2, -1, QRectF(2, 2, 96, 16), false },
        };
        const QRect contents(0, 0, 100, 20);
        for (const Case& c : cases)
        {
            const QPainterPath path = c.border ? style.borderLineEditRect(contents, c.width, c.radius)
                                               : style.lineEditRect(contents, c.width, c.radius);
            EXPECT_EQ(path.boundingRect(), c.bounds) << c.border << " " << c.width << " " << c.radius;
            // Bounds say nothing about the corners, so the whole path is compared as well.
            QPainterPath expected;
            if (c.rounded)
            {
                // The border's corners are rounder by the line width, 2 + 1 = 3, while the plain
                // rectangle keeps the radius of 2.
                const qreal radius = c.border ? c.radius + c.width : c.radius;
                expected.addRoundedRect(c.bounds, radius, radius);
            }
            else
            {
                expected.addRect(c.bounds);
            }
            EXPECT_EQ(path, expected) << c.border << " " << c.width << " " << c.radius;
        }
    }

    TEST_F(StyleTest, MissingImagesGiveEmptyResults)
    {
        EXPECT_TRUE(Style::icon(QStringLiteral("no-such-icon")).isNull());
        const QString missing = QStringLiteral(":/no/such/image.png");
        EXPECT_TRUE(Style::cachedPixmap(missing).isNull());
        // Starts as a real 1 by 1 pixmap, so finding it null afterwards proves that the cache
        // supplied the null entry.
        QPixmap cached(1, 1);
        EXPECT_TRUE(QPixmapCache::find(missing, &cached)) << "a failed load is cached too";
        EXPECT_TRUE(cached.isNull());
        EXPECT_FALSE(Style::cachedPixmap(QStringLiteral(":/stylesheet/img/UI20/alpha-background.png")).isNull());
        EXPECT_EQ(Style::dropZoneColorOnHover(), QColor(0x17, 0xA3, 0xCD));
    }

    TEST_F(StyleTest, PlainToolTipsBecomeRichText)
    {
        struct Case
        {
            QString given;
            QString shown;
        };
        const Case cases[] = {
            { QStringLiteral("one\ntwo"), QStringLiteral("<b></b>one<br/>two") },
            { QStringLiteral("<b>bold</b>"), QStringLiteral("<b>bold</b>") },
            { QString(), QString() },
        };
        // setToolTip sends the widget a change event at once, and the style rewrites the text from
        // its event filter, so toolTip() already returns the converted text on return. Rich and
        // empty texts must pass through unchanged.
        widget.installEventFilter(&style);
        for (const Case& c : cases)
        {
            widget.setToolTip(c.given);
            EXPECT_EQ(widget.toolTip(), c.shown) << c.given.toStdString();
        }
    }

    TEST_F(StyleTest, APlainToolTipShowsItsTextAsItIs)
    {
        widget.installEventFilter(&style);
        for (const char* hostile : VqTest::HostileNames)
        {
            const QString given = QString::fromUtf8(hostile);
            if (Qt::mightBeRichText(given))
            {
                continue; // Qt itself shows such a tool tip as rich text
            }
            SCOPED_TRACE(hostile);
            // The added line break gives every text something to convert. Characters such as < and
            // & must be escaped on the way, or the text shown would differ from the text given.
            widget.setToolTip(given + "\nsecond line");
            EXPECT_EQ(VqTest::ShownText(widget.toolTip()).toStdString(), (given + "\nsecond line").toStdString());
        }
    }

    TEST_F(StyleTest, ApplicationLinkColourComesFromTextConfiguration)
    {
        // Polishing the application changes state that later tests share, so the palette is kept
        // here and put back at the end, after the event filter is removed.
        const QPalette before = QApplication::palette();
        style.polish(qApp);
        EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Link), QColor(QStringLiteral("#94D2FF")));
        EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Link), QColor(QStringLiteral("#94D2FF")));
        EXPECT_EQ(style.standardPalette().color(QPalette::Link), QColor(QStringLiteral("#94D2FF")));
        qApp->removeEventFilter(&style);
        QApplication::setPalette(before);
    }

    TEST_F(StyleTest, SelectedIconsOfTableViewsKeepTheirColours)
    {
        QPixmap red(8, 8);
        red.fill(Qt::red);
        QStyleOption option;
        option.initFrom(&widget);
        VqQtComponents::TableView table;
        table.setStyle(&style);
        const QImage plain = style.generatedIconPixmap(QIcon::Selected, red, &option).toImage();
        EXPECT_NE(plain.pixelColor(4, 4), QColor(Qt::red)) << "the base tints selected icons";
        {
            // generatedIconPixmap is not told which widget it draws for; the sentinel supplies
            // that for as long as it lives. Inside a table view the red pixel must stay red.
            Style::DrawWidgetSentinel outer(&table);
            {
                // A nested sentinel hides the outer one, so tinting returns for the plain widget;
                // when it ends, the table view must be current again.
                Style::DrawWidgetSentinel inner(&widget);
                EXPECT_NE(style.generatedIconPixmap(QIcon::Selected, red, &option).toImage().pixelColor(4, 4),
                          QColor(Qt::red));
            }
            EXPECT_EQ(style.generatedIconPixmap(QIcon::Selected, red, &option).toImage().pixelColor(4, 4), QColor(Qt::red));
        }
        EXPECT_NE(style.generatedIconPixmap(QIcon::Selected, red, &option).toImage().pixelColor(4, 4), QColor(Qt::red));
        table.setStyle(nullptr);
    }

    TEST_F(StyleTest, AProxyOverTheApplicationStyleLeavesItToTheApplication)
    {
        QStyle* application = QApplication::style();
        // A proxy normally becomes the parent of its base style and deletes it. Comparing the
        // parent before and after shows that the application's style was left with its owner.
        QObject* owner = application->parent();
        {
            QProxyStyle proxy(QStyleFactory::create(QStringLiteral("Fusion")));
            Style::fixProxyStyle(&proxy, application);
            EXPECT_EQ(proxy.baseStyle(), application);
            EXPECT_EQ(application->parent(), owner);
            proxy.setBaseStyle(nullptr); // the proxy must not take the application's style with it
        }
        EXPECT_EQ(QApplication::style(), application);
        // The application's style still names the dead proxy as its proxy, and only a proxy can
        // change that: the later tests get a fresh application style instead.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // This style is not the application's, so the proxy is expected to adopt it and destroy it
        // at the end of the test.
        QStyle* other = QStyleFactory::create(QStringLiteral("Fusion"));
        QProxyStyle proxy(QStyleFactory::create(QStringLiteral("Fusion")));
        Style::fixProxyStyle(&proxy, other);
        EXPECT_EQ(other->parent(), &proxy) << "any other base belongs to the proxy";
        // The first proxy stays recorded as the application style's proxy after it is gone;
        // later tests get a fresh application style instead of that dangling one.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    // The sentinel's widget is drawn by a style that is no Style, so creating and ending the
    // sentinel must work without one, and the fixture's style must go on tinting selected icons.
    TEST_F(StyleTest, ASentinelOverAnotherStyleChangesNothing)
    {
        QWidget plain; // keeps the application's Fusion style
        Style::DrawWidgetSentinel sentinel(&plain);
        QPixmap red(8, 8);
        red.fill(Qt::red);
        QStyleOption option;
        option.initFrom(&widget);
        EXPECT_NE(style.generatedIconPixmap(QIcon::Selected, red, &option).toImage().pixelColor(4, 4), QColor(Qt::red));
    }
} // namespace
