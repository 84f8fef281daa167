/*
 * Checks which entries of a small asset tree the asset browser's filters accept, and when those
 * filters announce a change. The fixture builds a fresh tree for each test that uses it and keeps
 * pointers to a folder, two sources and two of the products. The tests put filters to these
 * entries through Match, first the single rules, then composites and inverses built from them.
 * Signal spies count updatedSignal to show that a real change is announced once and a refused or
 * repeated one not at all. Several tests change a filter step by step, so their later expectations
 * depend on the earlier calls.
 */
#include "EntryTreeTestWorld.h"

#include <VqToolsFramework/AssetBrowser/Search/Filter.h>

#include <Editor/EditorTestHost.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;

    // Registers a name and group for one asset type for as long as the object lives. The texts are
    // kept as bare pointers, so they must outlive it, which the string literals used here do.
    class TypeInfo : public VQ::AssetTypeInfoBus::Handler
    {
    public:
        // The fields are filled before the body connects to the bus, so a query that arrives
        // through it finds them set.
        TypeInfo(const VQ::Uuid& type, const char* name, const char* group = "") : m_type(type), m_name(name), m_group(group) { BusConnect(type); }
        ~TypeInfo() override { BusDisconnect(); }
        VQ::Data::AssetType GetAssetType() const override { return m_type; }
        const char* GetAssetTypeDisplayName() const override { return m_name; }
        const char* GetGroup() const override { return m_group; }
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>&) override {}
        VQ::Uuid m_type;
        const char* m_name;
        const char* m_group;
    };

    const VQ::Uuid kTexture = VQ::Uuid::CreateString("{11111111-0000-0000-0000-000000000001}");
    // The fixture registers no TypeInfo for this type, so its product has neither a display name
    // nor a group until a test supplies them.
    const VQ::Uuid kUnnamed = VQ::Uuid::CreateString("{11111111-0000-0000-0000-000000000002}");

    //! assets/abc.png with two texture products, assets/sub/one.fbx with one unnamed product.
    class FilterTest : public VqTest::EditorTest
    {
    protected:
        FilterTest()
        {
            // The calls build on each other through their ids: files 10 and 11 lie in scan folder
            // 1, each source names its file, and each product names its source's guid.
            m_world.ScanFolder(1, "/p/assets");
            m_world.File(10, 1, "abc.png");
            m_world.File(11, 1, "sub/one.fbx");
            m_world.Source(10, 1, m_pngGuid);
            m_world.Source(11, 2, m_fbxGuid);
            m_world.Product(m_pngGuid, 1, "pc/abc.png.a", kTexture);
            m_world.Product(m_pngGuid, 2, "pc/abc.png.b", kTexture);
            m_world.Product(m_fbxGuid, 1, "pc/sub/one.fbx.mesh", kUnnamed);
            // Looked up only once the tree is filled. These are plain pointers that own nothing,
            // so they must not be used beyond the life of the tree.
            m_png = SourceAssetBrowserEntry::GetSourceByUuid(m_pngGuid);
            m_fbx = SourceAssetBrowserEntry::GetSourceByUuid(m_fbxGuid);
            m_sub = m_fbx->GetParent();
            // Either child would do, since both products of the png have the type kTexture.
            m_texture = m_png->GetChild(0);
            m_mesh = m_fbx->GetChild(0);
        }
        // Members are initialized in order of declaration and before the constructor body, so the
        // guids and the texture's type info are ready when the body adds sources and products.
        const VQ::Uuid m_pngGuid = VQ::Uuid::CreateRandom();
        const VQ::Uuid m_fbxGuid = VQ::Uuid::CreateRandom();
        VqTest::EntryTreeWorld m_world;
        TypeInfo m_textureInfo{ kTexture, "Texture" };
        const AssetBrowserEntry* m_png = nullptr;
        const AssetBrowserEntry* m_fbx = nullptr;
        const AssetBrowserEntry* m_sub = nullptr;
        const AssetBrowserEntry* m_texture = nullptr;
        const AssetBrowserEntry* m_mesh = nullptr;
    };

    TEST_F(FilterTest, TextAndExpressionRulesReadTheDisplayName)
    {
        StringFilter text;
        EXPECT_TRUE(text.Match(m_world.m_root.get())) << "an empty text passes everything";
        // The text is searched for anywhere in the name and without regard to case: "BC.P" is
        // found in "abc.png" but not in "one.fbx".
        text.SetFilterString("BC.P");
        EXPECT_TRUE(text.Match(m_png));
        EXPECT_FALSE(text.Match(m_fbx));

        struct Case { const char* pattern; bool matches; };
        // An expression has to cover the whole name. "abc.pn." spans all seven characters of
        // "abc.png", while "a.c" fits only the first three and "b" only one, so both fail. The
        // invalid pattern "(" matches nothing rather than everything.
        for (const Case& c : { Case{ "abc.pn.", true }, Case{ "a.c", false }, Case{ "b", false }, Case{ "abc\\.png", true }, Case{ "(", false } })
        {
            RegExpFilter expression;
            expression.SetFilterPattern(QRegularExpression(c.pattern));
            EXPECT_EQ(expression.Match(m_png), c.matches) << c.pattern;
        }
    }

    TEST_F(FilterTest, TypeGroupAndKindRulesAcceptOnlyTheirEntries)
    {
        AssetTypeFilter type;
        EXPECT_TRUE(type.Match(m_mesh)) << "the null type passes every product";
        EXPECT_FALSE(type.Match(m_png));
        // The type is found by its display name, ignoring case, and the filter then reports the
        // registered spelling.
        type.SetAssetType("TEXTURE");
        EXPECT_EQ(type.GetAssetType(), kTexture);
        EXPECT_EQ(type.GetName(), "Texture");
        EXPECT_TRUE(type.Match(m_texture));
        EXPECT_FALSE(type.Match(m_mesh));
        // An unknown name does not keep the texture type set before it but falls back to the null
        // type.
        type.SetAssetType("No such type");
        EXPECT_TRUE(type.GetAssetType().IsNull());

        AssetGroupFilter group;
        EXPECT_TRUE(group.Match(m_mesh));
        EXPECT_FALSE(group.Match(m_png));
        group.SetAssetGroup("other");
        EXPECT_TRUE(group.Match(m_mesh)) << "products without a group count as other";
        EXPECT_FALSE(group.Match(m_sub));
        // "Texture" is the display name of a type here, not a group, and the mesh has no group at
        // all.
        group.SetAssetGroup("Texture");
        EXPECT_FALSE(group.Match(m_mesh));

        // Without a call to SetEntryType the rule asks for products.
        EntryTypeFilter kind;
        EXPECT_TRUE(kind.Match(m_mesh));
        EXPECT_FALSE(kind.Match(m_fbx));
        EXPECT_EQ(kind.GetName(), "Product");
    }

    TEST_F(FilterTest, AGroupRuleMatchesTheGroupsNameNotAChecksumOfIt)
    {
        // Two texts with one checksum: a group of the one must not pass for the other.
        ASSERT_EQ(VQ::u32(VQ::Crc32("plumless")), VQ::u32(VQ::Crc32("buckeroo")));
        const VQ::Uuid kGrouped = VQ::Uuid::CreateString("{11111111-0000-0000-0000-000000000003}");
        // Has to stay in scope until the last Match, because the group is known only while this
        // object is connected.
        const TypeInfo groupedInfo{ kGrouped, "Grouped", "Plumless" };
        ASSERT_TRUE(m_world.Product(m_pngGuid, 3, "pc/abc.png.c", kGrouped));
        const AssetBrowserEntry* grouped = ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(m_pngGuid, 3));
        ASSERT_NE(grouped, nullptr);
        struct Case { const char* group; bool matches; };
        // The first two cases show that case is ignored. A filter that compared only checksums of
        // lower-cased text would accept the last two as well.
        for (const Case& c : { Case{ "Plumless", true }, Case{ "PLUMLESS", true }, Case{ "buckeroo", false }, Case{ "Buckeroo", false } })
        {
            AssetGroupFilter group;
            group.SetAssetGroup(c.group);
            EXPECT_EQ(group.Match(grouped), c.matches) << c.group;
        }
    }

    TEST_F(FilterTest, PropagationReachesAncestorsOrDescendants)
    {
        EntryTypeFilter sources;
        // The path in question is sub, one.fbx, mesh. Upward, the folder finds only other folders,
        // but the mesh finds its source. Downward, the folder finds one.fbx.
        sources.SetEntryType(Type::Source);
        sources.SetFilterPropagation(AssetBrowserEntryFilter::Up);
        EXPECT_FALSE(sources.Match(m_sub)) << "a passing child does not count upward";
        EXPECT_TRUE(sources.Match(m_mesh));
        sources.SetFilterPropagation(AssetBrowserEntryFilter::Down);
        EXPECT_TRUE(sources.Match(m_sub));

        // The root is itself of the kind asked for and still fails, so with upward propagation a
        // rule cannot be used to accept the root.
        EntryTypeFilter root;
        root.SetEntryType(Type::Root);
        root.SetFilterPropagation(AssetBrowserEntryFilter::Up);
        EXPECT_FALSE(root.Match(m_world.m_root.get())) << "the upward walk never tests the root";

        // Match accepts the folder because of what lies below it, but Filter collects only the
        // entry that meets the rule itself: neither the folder nor the mesh ends up in the set.
        EntrySet collected;
        sources.Filter(collected, m_sub);
        EXPECT_EQ(collected, (EntrySet{ m_fbx }));
    }

    TEST_F(FilterTest, CompositesCombineAndAnnounceTheirChanges)
    {
        CompositeFilter all(CompositeFilter::LogicOperatorType::AND);
        QSignalSpy updated(&all, &AssetBrowserEntryFilter::updatedSignal);
        EXPECT_TRUE(all.Match(m_png));
        // The second call sets the value already held, so the two calls together give one signal.
        all.SetEmptyResult(false);
        all.SetEmptyResult(false);
        EXPECT_FALSE(all.Match(m_png));
        EXPECT_EQ(updated.count(), 1);

        auto named = QSharedPointer<StringFilter>::create();
        named->SetName("a");
        // Tells the sources apart by their products: the png has two children, the fbx one. It has
        // no name, which leaves the composite's joined name ending in a separator.
        auto unnamed = FilterConstType(new CustomFilter([](const AssetBrowserEntry* e) { return e->GetChildCount() == 2; }));
        all.AddFilter(named);
        all.AddFilter(named);
        all.AddFilter(unnamed);
        EXPECT_EQ(all.GetName(), "a, a, ");
        EXPECT_TRUE(all.Match(m_png));
        EXPECT_FALSE(all.Match(m_fbx));
        all.SetLogicOperator(CompositeFilter::LogicOperatorType::OR);
        EXPECT_TRUE(all.Match(m_fbx)) << "the empty text passes";

        // Adding filters emits as well, so the count starts afresh here.
        updated.clear();
        named->SetFilterString("zzz");
        EXPECT_EQ(updated.count(), 1) << "one forwarding however often it was added";
        // One call removes both entries of this filter, taking the list from three to one, and
        // emits a single signal.
        all.RemoveFilter(named);
        EXPECT_EQ(all.GetSubFilters().size(), 1);
        all.RemoveFilter(named);
        EXPECT_EQ(updated.count(), 2) << "removing what is not there emits nothing";

        FilterConstType clone(all.Clone());
        all.AddFilter(named);
        EXPECT_EQ(clone.staticCast<const CompositeFilter>()->GetSubFilters().size(), 1) << "a clone has its own list";
    }

    TEST_F(FilterTest, InverseNegatesItsFilter)
    {
        InverseFilter inverse;
        EXPECT_FALSE(inverse.Match(m_png));
        EXPECT_EQ(inverse.GetName(), "NOT");
        // With no name set, the text filter goes by its text, which the inverse puts in brackets.
        auto text = QSharedPointer<StringFilter>::create();
        text->SetFilterString("x");
        inverse.SetFilter(text);
        EXPECT_EQ(inverse.GetName(), "NOT (x)");
        EXPECT_TRUE(inverse.Match(m_png));
    }

    //! A filter tree that contained itself would make every match, name and clone endless and its forwarded
    //! signal call itself: a composite or inverse does not take a filter that is it or holds it.
    TEST_F(FilterTest, AFilterTreeDoesNotTakeItselfIn)
    {
        auto outer = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::OR);
        auto inner = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::AND);
        auto inverse = QSharedPointer<InverseFilter>::create();
        inner->AddFilter(inverse);
        outer->AddFilter(inner);
        QSignalSpy outerUpdated(outer.data(), &AssetBrowserEntryFilter::updatedSignal);
        QSignalSpy inverseUpdated(inverse.data(), &AssetBrowserEntryFilter::updatedSignal);

        // Four ways to close a loop: a composite in itself, one in its own child, one in an
        // inverse two levels below it, and an inverse in itself. Each is refused silently, leaving
        // lists and signal counts as they were.
        outer->AddFilter(outer);
        inner->AddFilter(outer);
        inverse->SetFilter(outer);
        inverse->SetFilter(inverse);
        EXPECT_EQ(outer->GetSubFilters().size(), 1);
        EXPECT_EQ(inner->GetSubFilters().size(), 1);
        EXPECT_EQ(outerUpdated.count(), 0);
        EXPECT_EQ(inverseUpdated.count(), 0);
        EXPECT_FALSE(outer->Match(m_png)) << "the inverse still has no filter";
        EXPECT_EQ(outer->GetName(), "NOT");

        auto shared = QSharedPointer<StringFilter>::create();
        inner->AddFilter(shared);
        inverse->SetFilter(shared);
        outer->AddFilter(shared);
        EXPECT_EQ(outer->GetSubFilters().size(), 2) << "a filter held twice in one tree is no loop";
        EXPECT_EQ(inverseUpdated.count(), 1);
        // The shared text filter has an empty name, so inner yields "NOT (), " and outer adds a
        // separator and another empty name, giving "NOT (), , ".
        FilterConstType clone(outer->Clone());
        EXPECT_EQ(clone->GetName(), "NOT (), , ");
    }

    //! A filter taken out of a composite is no longer part of its tree: it may then take the composite in,
    //! and neither of them announces a change to the other round and round.
    TEST_F(FilterTest, AFilterTakenOutNoLongerSpeaksForTheComposite)
    {
        struct Case
        {
            const char* name;
            void (*takeOut)(CompositeFilter& from, const FilterConstType& filter);
        };
        const Case cases[] = {
            { "RemoveFilter", [](CompositeFilter& from, const FilterConstType& filter) { from.RemoveFilter(filter); } },
            { "RemoveAllFilters", [](CompositeFilter& from, const FilterConstType&) { from.RemoveAllFilters(); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            auto outer = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::OR);
            auto inner = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::AND);
            outer->AddFilter(inner);
            // Added twice on purpose: taking it out must clear both entries and also end the
            // forwarding of its signal.
            outer->AddFilter(inner);
            c.takeOut(*outer, inner);
            ASSERT_TRUE(outer->GetSubFilters().isEmpty());

            QSignalSpy outerUpdated(outer.data(), &AssetBrowserEntryFilter::updatedSignal);
            QSignalSpy innerUpdated(inner.data(), &AssetBrowserEntryFilter::updatedSignal);
            inner->SetEmptyResult(false);
            EXPECT_EQ(outerUpdated.count(), 0) << "a change of a filter taken out is not the composite's";
            EXPECT_EQ(innerUpdated.count(), 1);

            // Allowed now that outer no longer holds inner. Were the old forwarding still
            // connected, the change to outer below would run between the two without end.
            inner->AddFilter(outer);
            EXPECT_EQ(inner->GetSubFilters().size(), 1);
            EXPECT_EQ(innerUpdated.count(), 2);
            outer->SetEmptyResult(false);
            EXPECT_EQ(outerUpdated.count(), 1);
            EXPECT_EQ(innerUpdated.count(), 3) << "the composite that took the other in hears it once";
            // Inner now holds only outer, which is empty and was just told to answer false when
            // empty.
            EXPECT_FALSE(inner->Match(m_png));

            outer->AddFilter(inner);
            EXPECT_TRUE(outer->GetSubFilters().isEmpty()) << "taking it back in would make a loop";
        }
    }

    TEST_F(FilterTest, ACompositeEmptiedByItsOwnSubFilterFinishesTheMatch)
    {
        // The first rule empties the composite asking it; the match goes on over the filters it began with.
        for (const auto logic : { CompositeFilter::LogicOperatorType::AND, CompositeFilter::LogicOperatorType::OR })
        {
            auto composite = QSharedPointer<CompositeFilter>::create(logic);
            int emptied = 0;
            int second = 0;
            // The rule captures a plain pointer, since a shared one would make the composite own a
            // filter that owns the composite.
            CompositeFilter* raw = composite.data();
            composite->AddFilter(FilterConstType(new CustomFilter([raw, &emptied, logic](const AssetBrowserEntry*) {
                ++emptied;
                // This drops the composite's own reference to the rule now running, which still
                // reads its captures afterwards. The match must therefore hold the filters itself
                // until it ends.
                raw->RemoveAllFilters();
                // True under AND and false under OR: in both cases the answer leaves the result
                // open, so the second filter has to be asked.
                return logic == CompositeFilter::LogicOperatorType::AND;
            })));
            auto counted = FilterConstType(new CustomFilter([&second](const AssetBrowserEntry*) { ++second; return true; }));
            composite->AddFilter(counted);

            EXPECT_TRUE(composite->Match(m_png));
            EXPECT_EQ(emptied, 1);
            EXPECT_EQ(second, 1);
            EXPECT_TRUE(composite->GetSubFilters().isEmpty());
        }
    }

    TEST_F(FilterTest, AnInverseWhoseRuleReplacesItFinishesTheMatch)
    {
        auto inverse = QSharedPointer<InverseFilter>::create();
        InverseFilter* raw = inverse.data();
        auto replacement = FilterConstType(new StringFilter());
        int asked = 0;
        // The inverse is the only lasting owner of this rule, and the rule replaces itself before
        // it touches its counter, so Match has to keep it alive until it returns. The answer is
        // false because the counter is already 1 when compared with 0.
        inverse->SetFilter(FilterConstType(new CustomFilter([raw, replacement, &asked](const AssetBrowserEntry*) {
            raw->SetFilter(replacement);
            return ++asked == 0;
        })));

        EXPECT_TRUE(inverse->Match(m_png)) << "the rule that was asked answered false";
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(inverse->Match(m_png)) << "now the empty text, which passes everything, is negated";
    }

    TEST_F(FilterTest, CleanerProductsHidesALoneProductOfAnUnnamedType)
    {
        CleanerProductsFilter cleaner;
        EXPECT_TRUE(cleaner.Match(m_texture)) << "one of two products";
        EXPECT_FALSE(cleaner.Match(m_mesh));
        EXPECT_TRUE(cleaner.Match(m_fbx));
        // The same filter changes its answer once the type has a name, so the name is looked up at
        // each match and not remembered.
        TypeInfo named(kUnnamed, "Mesh");
        EXPECT_TRUE(cleaner.Match(m_mesh));
    }

    TEST(FilterMetaType, SharedFiltersTravelInVariants)
    {
        FilterConstType filter(new StringFilter());
        const QVariant variant = QVariant::fromValue(filter);
        // Shared pointers compare by address, so the variant hands back the very same filter and
        // not a copy.
        EXPECT_EQ(variant.value<FilterConstType>(), filter);
        // The type must be known to Qt under its fully qualified name, as a lookup by any
        // unregistered spelling would not give the variant's type id.
        EXPECT_EQ(QMetaType::type("VqToolsFramework::AssetBrowser::FilterConstType"), variant.userType());
    }
} // namespace
