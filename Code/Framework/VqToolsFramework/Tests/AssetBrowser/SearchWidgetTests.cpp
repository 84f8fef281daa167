/*
 * Drives the asset search widget as its users and listeners do, and checks the root filter it
 * builds from typed words, ticked type groups and optional toggles. The fixture supplies a tree of
 * two folders with one file each, and tests match those entries against the filters. Setup comes
 * first, since it decides which fields take part. Many tests connect a listener to the root filter
 * that calls back into the widget, or deletes it, during an update; the outer call must then leave
 * the state the inner one asked for. The excluded asset types come from a settings registry scoped
 * to the test.
 */
#include <Support/ScopedSettingsRegistry.h>
#include "AssetBrowser/NamedAssetType.h"

#include "EntryTreeTestWorld.h"

#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>

#include <Editor/EditorTestHost.h>

#include <VqFramework/Application/ApplicationAPI.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;

    using GroupedType = VqTest::NamedAssetType;

    // Answers that the prefab system is enabled for as long as an instance lives, since it joins
    // the bus in its constructor and leaves in its destructor. The path and token requests leave
    // their arguments untouched.
    class PrefabApplication : public VqFramework::ApplicationRequestBus::Handler
    {
    public:
        PrefabApplication() { BusConnect(); }
        ~PrefabApplication() override { BusDisconnect(); }
        bool IsPrefabSystemEnabled() const override { return true; }
        void NormalizePath(VQStd::string&) override {}
        void NormalizePathKeepCase(VQStd::string&) override {}
        void CalculateBranchTokenForEngineRoot(VQStd::string&) const override {}
    };

    // The folders "red" and "green" come from the file paths. Each holds one file, so a filter
    // that picks out one word can be judged by which folder passes.
    class SearchWidgetTest : public VqTest::EditorTest
    {
    protected:
        SearchWidgetTest()
        {
            m_world.ScanFolder(1, "/p/assets");
            m_world.File(10, 1, "red/apple pie.png");
            m_world.File(11, 1, "green/pear.png");
        }
        // Searches the whole tree by exact name. Returns null when nothing has that name, and the
        // last one visited when several do.
        const AssetBrowserEntry* FolderNamed(const char* name)
        {
            const AssetBrowserEntry* found = nullptr;
            // Returning true keeps the walk going, so it does not stop at the first hit.
            m_world.m_root->VisitDown([&](const AssetBrowserEntry* e) { if (e->GetName() == name) { found = e; } return true; });
            return found;
        }
        VqTest::EntryTreeWorld m_world;
    };

    TEST_F(SearchWidgetTest, TypedWordsBecomeOneStringFilterEachAndFoldersPassThroughDescendants)
    {
        SearchWidget widget;
        // The first flag turns on the text field, the second the type filter.
        widget.Setup(true, false);
        widget.show();
        // Extra spaces must not produce empty words: this input gives exactly two filters, "pie"
        // and "APPLE". They match "apple pie.png" whatever the case and the order.
        QTest::keyClicks(widget.filterLineEdit(), "  pie   APPLE ");
        ASSERT_EQ(widget.GetStringFilter()->GetSubFilters().size(), 2);
        // The name "red" contains neither word; the folder passes because of the file below it.
        EXPECT_TRUE(widget.GetFilter()->Match(FolderNamed("red")));
        EXPECT_FALSE(widget.GetFilter()->Match(FolderNamed("green")));
        EXPECT_EQ(widget.GetStringFilter()->GetTag(), "String");
    }

    TEST_F(SearchWidgetTest, HiddenFieldsChangeNothing)
    {
        SearchWidget widget;
        widget.Setup(false, false);
        widget.SetFilterString("pear");
        // The text is dropped rather than stored, otherwise "red" would be rejected below, as
        // nothing in it is called pear.
        EXPECT_TRUE(widget.GetStringFilter()->GetSubFilters().isEmpty());
        EXPECT_TRUE(widget.GetFilter()->Match(FolderNamed("red")));
    }

    TEST_F(SearchWidgetTest, TogglesAddTheirCompositeOnceAndRemoveOnlyWhatIsThere)
    {
        SearchWidget widget;
        widget.Setup(true, true);
        // Connected after Setup, so the updates of the set-up itself are not in the counts.
        QSignalSpy updated(widget.GetFilter().data(), &AssetBrowserEntryFilter::updatedSignal);
        widget.ToggleEngineFilter(true);
        // Asking for a state that is already in force must neither add the composite again nor
        // announce anything, so the count stays at 1.
        widget.ToggleEngineFilter(true);
        EXPECT_TRUE(widget.GetIsEngineFilterActive());
        EXPECT_EQ(updated.count(), 1);
        // This filter was not on, so switching it off is no change either.
        widget.ToggleUnusableProductsFilter(false);
        EXPECT_EQ(updated.count(), 1);
        widget.AddFolderFilter();
        EXPECT_TRUE(widget.GetIsFolderFilterActive());
        EXPECT_FALSE(widget.GetFilter()->Match(FolderNamed("apple pie.png"))) << "only folders while the folder filter is on";
        widget.RemoveFolderFilter();
        widget.ToggleEngineFilter(false);
        EXPECT_FALSE(widget.GetIsEngineFilterActive());
    }

    TEST_F(SearchWidgetTest, TogglesAskedForWhileAnotherIsAnnouncedEachTakeEffectOnce)
    {
        // The favourites and the views listen to the root filter and may switch the optional filters from there.
        SearchWidget widget;
        widget.Setup(true, true);
        int heard = 0;
        QObject::connect(widget.GetFilter().data(), &AssetBrowserEntryFilter::updatedSignal, &widget, [&] {
            // Only the first update is answered. The toggles called here announce updates of their
            // own, which run this listener again before the first call has returned.
            if (++heard == 1)
            {
                widget.ToggleEngineFilter(true);
                widget.AddFolderFilter();
                // Asks for the very toggle that is being announced. It must already count as on by
                // then, or it would be added a second time.
                widget.ToggleUnusableProductsFilter(true);
            }
        });
        widget.ToggleUnusableProductsFilter(true);
        const auto count = [&](const QSharedPointer<CompositeFilter>& composite) {
            int found = 0;
            for (const auto& filter : widget.GetFilter()->GetSubFilters())
            {
                // Compares by address, so a composite that was added twice gives 2 instead of
                // passing unnoticed.
                found += filter.data() == composite.data() ? 1 : 0;
            }
            return found;
        };
        EXPECT_EQ(count(widget.GetUnusableProductsFilter()), 1);
        EXPECT_EQ(count(widget.GetEngineFilter()), 1);
        EXPECT_EQ(count(widget.GetFolderFilter()), 1);
        EXPECT_TRUE(widget.GetIsEngineFilterActive() && widget.GetIsFolderFilterActive() && widget.GetIsUnusableProductsFilterActive());
        EXPECT_FALSE(widget.GetFilter()->Match(FolderNamed("apple pie.png"))) << "the folder filter applies";

        // One removal each has to be enough: a folder filter left behind would still reject the
        // file in the last check.
        widget.RemoveFolderFilter();
        widget.ToggleEngineFilter(false);
        widget.ToggleUnusableProductsFilter(false);
        EXPECT_FALSE(widget.GetIsEngineFilterActive() || widget.GetIsFolderFilterActive() || widget.GetIsUnusableProductsFilterActive());
        EXPECT_TRUE(widget.GetFilter()->Match(FolderNamed("apple pie.png")));
    }

    TEST_F(SearchWidgetTest, TypeEntriesSkipHiddenAndSliceAndListOtherLast)
    {
        // Registered in neither sorted nor listed order, so the expected order must come from the
        // widget.
        GroupedType other("Other"), texture("texture"), hidden("Hidden"), slice("Slice"), anim("Animation");
        // Has to exist before Setup runs, because the Slice group is expected to be left out while
        // prefabs are enabled.
        PrefabApplication prefabs;
        SearchWidget widget;
        // A second set-up lists the groups anew rather than after the first set-up's entries.
        for (int round = 0; round < 2; ++round)
        {
            widget.Setup(true, true);
            QStringList names;
            for (int i = 0; i < widget.GetTypeFilterCount(); ++i)
            {
                QString category, name;
                // Starts as true so that the check below fails if the call leaves it unwritten.
                bool enabled = true;
                widget.GetTypeFilterDetails(i, category, name, enabled);
                names.append(name);
                EXPECT_FALSE(enabled);
            }
            // If Setup appended to the old entries, the second round would list six names.
            EXPECT_EQ(names, (QStringList{ "Animation", "texture", "Other" })) << "set-up " << round;
        }
    }

    TEST_F(SearchWidgetTest, TickingAGroupKeepsItsProductsAndUntickingAllPassesEverything)
    {
        GroupedType texture("Texture");
        const VQ::Uuid guid = VQ::Uuid::CreateRandom();
        m_world.Source(10, 1, guid);
        // The product's type is a fresh random id, which does not belong to the Texture group.
        m_world.Product(guid, 1, "pc/red/apple pie.png.a", VQ::Uuid::CreateRandom());
        SearchWidget widget;
        widget.Setup(true, true);
        widget.SetFilterState(QString(), "Texture", true);
        EXPECT_EQ(widget.GetTypesFilter()->GetSubFilters().size(), 1);
        // A folder passes a type filter through its products, and the only one below "red" has
        // another type.
        EXPECT_FALSE(widget.GetTypesFilter()->Match(FolderNamed("red"))) << "its product is of another group";
        widget.SetFilterState(QString(), "Texture", false);
        EXPECT_TRUE(widget.GetTypesFilter()->GetSubFilters().isEmpty());
        // An empty types filter restricts nothing, so the same folder passes again.
        EXPECT_TRUE(widget.GetTypesFilter()->Match(FolderNamed("red")));
    }

    TEST_F(SearchWidgetTest, ASearchAskedForWhileTheLastOneIsAnnouncedReplacesItWhole)
    {
        // A listener of the filter answers an update by asking for another search; the search it asked for is what
        // the widget shows, so it is what the filter holds, with nothing of the search it interrupted.
        GroupedType texture("Texture");
        GroupedType mesh("Mesh");
        // One interrupted search: m_before prepares the widget unheard, m_first causes the update,
        // m_second runs inside that update, and m_check looks at the result once both have
        // returned.
        struct Case
        {
            const char* m_what;
            std::function<void(SearchWidget&)> m_before;
            std::function<void(SearchWidget&)> m_first;
            std::function<void(SearchWidget&)> m_second;
            std::function<void(SearchWidget&)> m_check;
        };
        const Case cases[] = {
            { "words", [](SearchWidget&) {}, [](SearchWidget& widget) { widget.SetFilterString("apple pie"); },
                [](SearchWidget& widget) { widget.SetFilterString("pear"); },
                [this](SearchWidget& widget)
                {
                    EXPECT_EQ(widget.filterLineEdit()->text(), "pear");
                    // The interrupted search had two words, "apple" and "pie". If the outer call
                    // went on adding after the listener returned, there would be more than the one
                    // filter for "pear", and the pear would no longer match.
                    EXPECT_EQ(widget.GetStringFilter()->GetSubFilters().size(), 1);
                    EXPECT_TRUE(widget.GetFilter()->Match(FolderNamed("green"))) << "the field says pear, and the pear is shown";
                    EXPECT_FALSE(widget.GetFilter()->Match(FolderNamed("red")));
                } },
            { "types", [](SearchWidget& widget) { widget.SetFilterState(QString(), "Texture", true); },
                [](SearchWidget& widget) { widget.SetFilterState(QString(), "Mesh", true); },
                [](SearchWidget& widget) { widget.ClearTypeFilter(); },
                [](SearchWidget& widget) { EXPECT_TRUE(widget.GetTypesFilter()->GetSubFilters().isEmpty()) << "no type is ticked"; } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            SearchWidget widget;
            widget.Setup(true, true);
            widget.show();
            c.m_before(widget);
            bool asked = false;
            QObject::connect(widget.GetFilter().data(), &AssetBrowserEntryFilter::updatedSignal, &widget,
                [&asked, &widget, &c]
                {
                    // The flag is set before the second search, which causes updates itself;
                    // without it the listener would call itself without end.
                    if (!asked)
                    {
                        asked = true;
                        c.m_second(widget);
                    }
                });
            c.m_first(widget);
            // Without this, the case would pass without the interruption ever taking place.
            ASSERT_TRUE(asked);
            c.m_check(widget);
        }
    }

    TEST_F(SearchWidgetTest, SettingUpAgainAppliesTheExcludedTypesOfThatMoment)
    {
        // A product of an excluded type is hidden while the unusable-products toggle is on; setting the widget up
        // again after the setting changed must follow the new list, not keep the old one alongside it.
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // The two ids differ only in their last digit and belong to two products of one source, so
        // each can be shown or hidden without the other.
        const VQ::Uuid firstType = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        const VQ::Uuid secondType = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555556}");
        const VQ::Uuid guid = VQ::Uuid::CreateRandom();
        m_world.Source(10, 1, guid);
        ASSERT_TRUE(m_world.Product(guid, 1, "pc/red/apple pie.png.a", firstType));
        ASSERT_TRUE(m_world.Product(guid, 2, "pc/red/apple pie.png.b", secondType));
        // Finds a product by its type rather than its name; null if there is none. Folders and
        // sources fail the cast and are skipped.
        auto productOf = [this](const VQ::Uuid& type)
        {
            const AssetBrowserEntry* found = nullptr;
            m_world.m_root->VisitDown(
                [&](const AssetBrowserEntry* e)
                {
                    if (const auto* product = VQ::RttiCast<const ProductAssetBrowserEntry>(e); product && product->GetAssetType() == type)
                    {
                        found = e;
                    }
                    return true;
                });
            return found;
        };
        ASSERT_NE(productOf(firstType), nullptr);
        ASSERT_NE(productOf(secondType), nullptr);

        // Lives outside the loop on purpose: the test is about repeated set-ups of one widget.
        SearchWidget widget;
        struct Case
        {
            const char* excluded;
            bool firstShown;
            bool secondShown;
        };
        // Goes to the second type and back to the first. If the old list stayed in force, the
        // second case would hide both products although the first should be shown again.
        const Case cases[] = {
            { "{11111111-2222-3333-4444-555555555555}", false, true },
            { "{11111111-2222-3333-4444-555555555556}", true, false },
            { "{11111111-2222-3333-4444-555555555555}", false, true },
        };
        for (const Case& c : cases)
        {
            // The same key is overwritten each time, so exactly one type is excluded at any
            // moment.
            registry->Set("/ZENO/AssetBrowser/AssetTypeUuidExcludes/a", VQStd::string_view(c.excluded));
            widget.Setup(true, true);
            // Asks the composite directly, so the toggle need not be on.
            EXPECT_EQ(widget.GetUnusableProductsFilter()->Match(productOf(firstType)), c.firstShown) << c.excluded;
            EXPECT_EQ(widget.GetUnusableProductsFilter()->Match(productOf(secondType)), c.secondShown) << c.excluded;
        }
    }

    TEST_F(SearchWidgetTest, ASetUpAskedForWhileTheLastOneIsAnnouncedReplacesItWhole)
    {
        // The views hear the root filter from its first change on; one that sets the widget up again from there
        // must leave the root as that set-up alone builds it, not with the rules of both.
        struct Flags
        {
            bool m_text;
            bool m_types;
        };
        // The outer set-up and the one asked for from within it. The pairs cover equal flags,
        // everything switched off, everything switched on, and the two swapped.
        struct Case
        {
            Flags m_first;
            Flags m_second;
        };
        const Case cases[] = {
            { { true, true }, { true, true } },
            { { true, true }, { false, false } },
            { { false, false }, { true, true } },
            { { false, true }, { true, false } },
        };
        // Reduces a widget to five numbers that can be compared: how many sub-filters the root
        // has, how often the string and types composites occur among them, and whether the text
        // field and the type button are shown. A composite added by both set-ups would count as 2.
        const auto shape = [](SearchWidget& widget) {
            int strings = 0;
            int types = 0;
            for (const auto& filter : widget.GetFilter()->GetSubFilters())
            {
                strings += filter.data() == widget.GetStringFilter().data() ? 1 : 0;
                types += filter.data() == widget.GetTypesFilter().data() ? 1 : 0;
            }
            return std::vector<int>{ int(widget.GetFilter()->GetSubFilters().size()), strings, types,
                widget.filterLineEdit()->isHidden() ? 0 : 1, widget.filterTypePushButton()->isHidden() ? 0 : 1 };
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.m_first.m_text << c.m_first.m_types << " then " << c.m_second.m_text << c.m_second.m_types);
            // The reference: a widget that only ever saw the second set-up.
            SearchWidget alone;
            alone.Setup(c.m_second.m_text, c.m_second.m_types);
            alone.show();

            SearchWidget widget;
            widget.show();
            bool asked = false;
            // Connected before the first Setup, so the listener cuts in at the earliest change,
            // when the outer set-up is only partly done.
            QObject::connect(widget.GetFilter().data(), &AssetBrowserEntryFilter::updatedSignal, &widget, [&] {
                if (!asked)
                {
                    // Set before the nested call, whose own updates come back here.
                    asked = true;
                    widget.Setup(c.m_second.m_text, c.m_second.m_types);
                }
            });
            widget.Setup(c.m_first.m_text, c.m_first.m_types);
            ASSERT_TRUE(asked);
            EXPECT_EQ(shape(widget), shape(alone)) << "sub-filters, string composites, types composites, text shown, types shown";
            // The shape looks only at the root's direct entries, so the contents of the optional
            // composites are checked here. Each must hold a single rule; two set-ups adding up
            // would leave two.
            EXPECT_EQ(widget.GetEngineFilter()->GetSubFilters().size(), 1);
            EXPECT_EQ(widget.GetUnusableProductsFilter()->GetSubFilters().size(), 1);
            EXPECT_EQ(widget.GetFolderFilter()->GetSubFilters().size(), 1);
        }
    }

    TEST_F(SearchWidgetTest, AViewThatClosesTheSearchWhenTheFilterChangesMayDoSoMidSearch)
    {
        // The views keep their share of the root filter; one that answers an update by closing the window holding
        // the search bar deletes the widget while it is still building the words, the types or its set-up.
        GroupedType texture("Texture");
        GroupedType mesh("Mesh");
        struct Case
        {
            const char* m_what;
            std::function<void(SearchWidget&)> m_act;
        };
        const Case cases[] = {
            { "words", [](SearchWidget& widget) { widget.SetFilterString("apple pie red"); } },
            { "types", [](SearchWidget& widget) { widget.SetFilterState(QString(), "Texture", true); } },
            { "set-up", [](SearchWidget& widget) { widget.Setup(true, true); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // On the heap because the listener deletes it, and in a QPointer so that the deletion
            // can be seen.
            QPointer<SearchWidget> widget = new SearchWidget();
            // Set up before the listener is connected, so that only the action under test is
            // heard.
            widget->Setup(true, true);
            widget->show();
            // Stands in for a view's share of the filter: the root outlives the widget, even
            // though its signal is still being delivered when the widget goes.
            const QSharedPointer<CompositeFilter> root = widget->GetFilter();
            int heard = 0;
            // No context object is given. If the widget were the context, the connection would end
            // with it and later updates would go uncounted.
            QObject::connect(root.data(), &AssetBrowserEntryFilter::updatedSignal, [&] {
                ++heard;
                delete widget.data();
            });
            c.m_act(*widget);
            EXPECT_TRUE(widget.isNull());
            // For the words, the search has three of them, so a loop that carried on after the
            // first update could announce again and raise the count.
            EXPECT_EQ(heard, 1) << "nothing more is announced once the widget is gone";
        }
    }

    TEST(SearchWidgetSettings, ExcludedTypesAreReadFromTheRegistryAndMalformedOnesAreNull)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // No setting at all gives an empty list, not an error.
        EXPECT_TRUE(SearchWidget::BuildAssetTypeList().empty());
        registry->Set("/ZENO/AssetBrowser/AssetTypeUuidExcludes/a", VQStd::string_view("{11111111-2222-3333-4444-555555555555}"));
        registry->Set("/ZENO/AssetBrowser/AssetTypeUuidExcludes/b", VQStd::string_view("not a type"));
        // An integer is not a string value, so this entry is skipped.
        registry->Set("/ZENO/AssetBrowser/AssetTypeUuidExcludes/c", VQ::s64(5));
        // A value one level deeper is not read, even though it is a well-formed id.
        registry->Set("/ZENO/AssetBrowser/AssetTypeUuidExcludes/d/inner", VQStd::string_view("{11111111-2222-3333-4444-555555555556}"));
        const auto types = SearchWidget::BuildAssetTypeList();
        // Of the four entries "a" and "b" remain. The malformed "b" keeps its place as a null id
        // instead of being dropped.
        ASSERT_EQ(types.size(), 2u);
        EXPECT_EQ(types[0], VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"));
        EXPECT_TRUE(types[1].IsNull());
    }
} // namespace
