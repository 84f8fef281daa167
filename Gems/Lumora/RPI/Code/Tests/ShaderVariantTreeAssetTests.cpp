/*
 * Checks the search of shader variant trees against small trees written out node by node, so that
 * each expected result can be followed by hand. The fixture holds a layout of three options and
 * turns lists of values into variant ids, which the tests hand to FindVariantStableId. A node is a
 * stable id and an offset, counted from the node itself, to its block of children: slot 0 is the
 * option left unspecified, slot v + 1 its value v. Further tests cover damaged trees, parallel
 * searches, the product path of a shader's tree and the stored fields.
 */
#include <Tests/RPI/ShaderProductTestFixture.h>

#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ShaderVariantTreeAssetTests
{
    using namespace VQ::RPI;
    using RpiTest::None;

    // Fixture of the tests below. Id reads m_layout, which is empty until SetUp has run, so ids
    // can be made only from within a test body.
    class ShaderVariantTreeTest : public RpiTest::ShaderProductTest
    {
    protected:
        void SetUp() override
        {
            ShaderProductTest::SetUp();
            RegisterTreeHandler();
            // The first number is the option's lowest bit, the second its order: o0 takes bit 0,
            // o1 bits 1 and 2, o2 bits 3 and 4. ThreeVariants has its offsets worked out for this
            // order and these value counts, so a change here means laying its blocks out anew.
            m_layout = Layout({ Bool("o0", 0, 0), Enum("o1", 1, 1, { "A", "B", "C", "D" }), Range("o2", 3, 2, 0, 3) });
        }

        //! An id with the given options set by their stored numbers; None leaves an option out.
        ShaderVariantId Id(std::initializer_list<uint32_t> values) const
        {
            ShaderOptionGroup group(m_layout);
            uint32_t index = 0;
            for (const uint32_t value : values)
            {
                // The index moves on for None as well, so a position in the list is the option's
                // index: { None, None, 1 } sets o2 alone. Options past the end of the list stay
                // unspecified, and the list must not be longer than the layout.
                const ShaderOptionDescriptor& option = m_layout->GetShaderOption(ShaderOptionIndex(index++));
                if (value != None)
                {
                    // The number counts from the option's smallest value, so 0 is the first one
                    // whatever the range starts at. EXPECT is used because an ASSERT cannot stand
                    // in a function that returns a value.
                    EXPECT_TRUE(option.Set(group, ShaderOptionValue(option.GetMinValue().GetIndex() + value)));
                }
            }
            return group.GetShaderVariantId();
        }

        // Baked: 1 (o0 = 1), 2 (o0 = 1, o1 = 2), 3 (o0 unspecified, o1 = 2), laid out as the builder
        // lays blocks out: the root's block 1..3, then slot 0's block 4..8, then slot 2's block 9..13.
        VQ::Data::Asset<ShaderVariantTreeAsset> ThreeVariants(bool withSecond = true)
        {
            // For o0 = 1, o1 = 2 the path is root 0, block at 0 + 1, slot 2, node 3 (variant 1),
            // then block at 3 + 6 = 9, slot 3, node 12 (variant 2). Variant 3 goes through slot 0:
            // node 1, block at 1 + 3 = 4, slot 3, node 7. Without the second variant node 12 stays
            // in place with no id, so no offset changes.
            const uint32_t second = withSecond ? 2 : None;
            return Tree({ { 0, 1 }, { None, 3 }, { None, 0 }, { 1, 6 }, { None, 0 }, { None, 0 }, { None, 0 }, { 3, 0 }, { None, 0 },
                { None, 0 }, { None, 0 }, { None, 0 }, { second, 0 }, { None, 0 } });
        }

        ShaderOptionGroup::LayoutPtr m_layout;
    };

    // A chain has one entry per option up to the last one specified. Gaps before that are kept as
    // None, because the position tells which option a value belongs to, while unspecified options
    // after it are dropped.
    TEST_F(ShaderVariantTreeTest, ValueChainsEndWithTheLastSpecifiedOption)
    {
        struct Case
        {
            std::vector<uint32_t> m_values;
            std::vector<uint32_t> m_chain;
        };
        const Case cases[] = {
            { {}, {} },
            { { 1 }, { 1 } },
            { { None, 3 }, { None, 3 } },
            { { 0, None, None }, { 0 } },
            { { None, None, 2 }, { None, None, 2 } },
            { { 1, 2, 3 }, { 1, 2, 3 } },
        };
        for (const Case& c : cases)
        {
            ShaderOptionGroup group(m_layout);
            for (uint32_t i = 0; i < c.m_values.size(); ++i)
            {
                if (c.m_values[i] != None)
                {
                    // The raw number serves as the value here because the options of m_layout
                    // start at 0.
                    m_layout->GetShaderOption(ShaderOptionIndex(i)).Set(group, ShaderOptionValue(c.m_values[i]));
                }
            }
            const VQStd::vector<uint32_t> chain = ShaderVariantTreeAsset::ConvertToValueChain(m_layout.get(), group.GetShaderVariantId());
            // Copied into a std::vector so that it can be compared with the expected chain; the
            // length of the input is printed to tell the cases apart.
            EXPECT_EQ(std::vector<uint32_t>(chain.begin(), chain.end()), c.m_chain) << c.m_values.size();
        }
    }

    // The dynamic count is the three options less those the found variant has baked: variant 2
    // bakes two and leaves 1, variants 1 and 3 bake one and leave 2, the root leaves 3.
    TEST_F(ShaderVariantTreeTest, TheSearchFindsTheVariantMatchingMostOptions)
    {
        // Both assets must outlive the cases, which keep plain pointers to them.
        const auto tree = ThreeVariants();
        const auto withoutSecond = ThreeVariants(false);
        struct Case
        {
            const char* m_what;
            const ShaderVariantTreeAsset* m_tree;
            ShaderVariantId m_id;
            uint32_t m_stableId;
            uint32_t m_dynamic;
        };
        // In the tie, o0 = 1 and o1 = 2 match variant 1 through o0 and variant 3 through o1, one
        // option each. Variant 1 wins because its branch gives o0 a value where the other goes
        // through the unspecified slot.
        const Case cases[] = {
            { "nothing requested", tree.Get(), Id({}), 0, 3 },
            { "both options of the deeper variant", tree.Get(), Id({ 1, 2 }), 2, 1 },
            { "a value no variant has", tree.Get(), Id({ 1, 3 }), 1, 2 },
            { "a variant leaving the first option out", tree.Get(), Id({ 0, 2 }), 3, 2 },
            { "the specific branch wins a tie", withoutSecond.Get(), Id({ 1, 2 }), 1, 2 },
            { "only options deeper than the tree", tree.Get(), Id({ None, None, 1 }), 0, 3 },
            { "every option, the deepest variant", tree.Get(), Id({ 1, 2, 3 }), 2, 1 },
        };
        for (const Case& c : cases)
        {
            const ShaderVariantSearchResult result = c.m_tree->FindVariantStableId(m_layout.get(), c.m_id);
            EXPECT_EQ(result.GetStableId().GetIndex(), c.m_stableId) << c.m_what;
            EXPECT_EQ(result.GetDynamicOptionCount(), c.m_dynamic) << c.m_what;
            // Stable id 0 belongs to the root, so the two answers have to agree in each case.
            EXPECT_EQ(result.IsRoot(), c.m_stableId == 0) << c.m_what;
            // Holds even for the request naming every option: no variant bakes o2, so at least one
            // option stays dynamic.
            EXPECT_FALSE(result.IsFullyBaked()) << c.m_what;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());

        // A request touching no node: the root of an empty tree, too.
        const auto empty = Tree({});
        // With no nodes to visit, the search still has to give the root with all three options
        // dynamic.
        const ShaderVariantSearchResult root = empty->FindVariantStableId(m_layout.get(), Id({ 1, 2 }));
        EXPECT_TRUE(root.IsRoot());
        EXPECT_EQ(root.GetDynamicOptionCount(), 3u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A block has as many slots as its option has values, plus one, so a value read from the key
    // must be checked against the option before it is used as a slot.
    TEST_F(ShaderVariantTreeTest, AValueBeyondItsOptionMatchesNoBranch)
    {
        // o0 has three values in two bits, so a key can hold a fourth. Baked: 9 (o2 = 1 only), laid out as the
        // builder does: the root's block 1..4, slot 0's block 5..7, then that block's slot 0 block 8..10.
        const auto layout = Layout({ Enum("o0", 0, 0, { "A", "B", "C" }), Bool("o1", 2, 1), Bool("o2", 3, 2) });
        // The baked path is 0, then 0 + 1 = 1, then 1 + 4 = 5, then block 5 + 3 = 8, where o2 = 1
        // is slot 2, node 10. An unchecked o0 = 3 would be slot 4 of the block at 1, which is node
        // 5 as well; o1 = 1 would then lead to 8 + 2 = 10 and give variant 9 to a request that
        // never named o2.
        const auto tree = Tree({ { 0, 1 }, { None, 4 }, { None, 0 }, { None, 0 }, { None, 0 }, { None, 3 }, { None, 0 }, { None, 0 },
            { None, 0 }, { None, 0 }, { 9, 0 } });
        struct Case
        {
            const char* m_what;
            uint32_t m_key;
            uint32_t m_mask;
            uint32_t m_stableId;
            uint32_t m_dynamic;
        };
        const Case cases[] = {
            // The fourth value of o0 would step past o0's block into the block of o1, where o1 = 1 reads as o2 = 1.
            { "o0 beyond its values, o1 = 1", 0b0111, 0b0111, 0, 3 },
            { "o0 beyond its values, o1 = 1, o2 = 1", 0b1111, 0b1111, 9, 2 },
            { "o0 unspecified, o2 = 1", 0b1000, 0b1000, 9, 2 },
        };
        for (const Case& c : cases)
        {
            // Key and mask are given as bits: 0b0111 holds 3 for o0 and 1 for o1, and o2 lies
            // outside the mask, so it is unspecified.
            const ShaderVariantId id(MakeShaderVariantKey(c.m_key), MakeShaderVariantKey(c.m_mask));
            const ShaderVariantSearchResult result = tree->FindVariantStableId(layout.get(), id);
            EXPECT_EQ(result.GetStableId().GetIndex(), c.m_stableId) << c.m_what;
            EXPECT_EQ(result.GetDynamicOptionCount(), c.m_dynamic) << c.m_what;
        }
    }

    // The results of one thread are taken first and serve as the reference for four threads
    // searching the same asset. Working memory shared between searches would show up as a
    // difference.
    TEST_F(ShaderVariantTreeTest, SearchesOnManyThreadsAtOnceFindWhatOneSearchAloneFinds)
    {
        const auto tree = ThreeVariants();
        // Deep and shallow requests in turn, so that a search would see what the one before left behind.
        const std::vector<ShaderVariantId> ids = { Id({ 1, 2, 3 }), Id({}), Id({ 0, 2 }), Id({ 1, 3 }), Id({ None, None, 1 }), Id({ 1, 2 }) };
        std::vector<std::pair<uint32_t, uint32_t>> alone;
        for (const ShaderVariantId& id : ids)
        {
            const ShaderVariantSearchResult result = tree->FindVariantStableId(m_layout.get(), id);
            alone.emplace_back(result.GetStableId().GetIndex(), result.GetDynamicOptionCount());
        }
        // The reference is itself checked against fixed numbers, so the threads are not compared
        // with results that are wrong in the same way.
        EXPECT_EQ(alone, (std::vector<std::pair<uint32_t, uint32_t>>{ { 2, 1 }, { 0, 3 }, { 3, 2 }, { 1, 2 }, { 0, 3 }, { 2, 1 } }));

        std::atomic<int> differences{ 0 };
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 4; ++thread)
        {
            // The loop variable is captured by value because it changes while the thread runs. The
            // rest is captured by reference and must live until the joins below; apart from the
            // atomic counter it is only read.
            threads.emplace_back(
                [&, thread]
                {
                    for (int round = 0; round < 2000; ++round)
                    {
                        // Each thread starts one request further on, so in the same round
                        // different threads tend to search to different depths.
                        const std::size_t index = static_cast<std::size_t>(round + thread) % ids.size();
                        const ShaderVariantSearchResult result = tree->FindVariantStableId(m_layout.get(), ids[index]);
                        if (std::make_pair(result.GetStableId().GetIndex(), result.GetDynamicOptionCount()) != alone[index])
                        {
                            ++differences;
                        }
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            // A std::thread destroyed while joinable ends the program, and the counter is final
            // only after the last join.
            thread.join();
        }
        EXPECT_EQ(differences.load(), 0);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Access by index outside the nodes raises an assert, while a search that meets a bad offset
    // ends that branch without one.
    TEST_F(ShaderVariantTreeTest, NodesOutsideTheTreeAreRefused)
    {
        auto tree = ThreeVariants();
        ASSERT_EQ(tree->GetNodeCount(), 14u);
        EXPECT_EQ(tree->GetNode(3).GetStableId().GetIndex(), 1u);
        EXPECT_EQ(tree->GetNode(3).GetOffset(), 6u);
        EXPECT_TRUE(tree->GetNode(3).HasChildren());
        EXPECT_FALSE(tree->GetNode(7).HasChildren());

        // Node 13 is the last valid index, one below the count of 14.
        tree->SetNode(13, ShaderVariantTreeNode(ShaderVariantStableId(9), 0));
        EXPECT_EQ(tree->GetNode(13).GetStableId().GetIndex(), 9u);
        EXPECT_TRUE(m_trace.Asserts().empty());

        // Reading past the end asserts and gives back a node whose stable id is invalid.
        EXPECT_FALSE(tree->GetNode(14).GetStableId().IsValid());
        // Writing there asserts too and must not grow the tree, hence one message per call and an
        // unchanged count.
        tree->SetNode(14, ShaderVariantTreeNode(ShaderVariantStableId(9), 1));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Invalid Node Index", "Invalid Node Index" }));
        EXPECT_EQ(tree->GetNodeCount(), 14u);

        // A damaged product whose offsets point past its nodes ends those branches.
        m_trace.Clear();
        // Option o0 = 0 is slot 1, node 2, with variant 4. Its children would start at 2 + 90 = 92
        // of 3 nodes, so the search stops there and keeps variant 4.
        const auto damaged = Tree({ { 0, 1 }, { None, 0 }, { 4, 90 } });
        EXPECT_EQ(damaged->FindVariantStableId(m_layout.get(), Id({ 0, 2, 3 })).GetStableId().GetIndex(), 4u);
        // Here the root's own block would start at 7 in a tree of one node, which leaves only the
        // root.
        const auto pastEnd = Tree({ { 0, 7 } });
        EXPECT_TRUE(pastEnd->FindVariantStableId(m_layout.get(), Id({ 1 })).IsRoot());
        EXPECT_TRUE(m_trace.Asserts().empty());

        // A damaged product whose blocks overlap reaches nodes by more than one path; a walk that followed every
        // path would double its queue at each of the 64 levels and never end.
        auto wide = ShaderOptionGroupLayout::Create();
        std::vector<std::string> names;
        for (uint32_t option = 0; option < 64; ++option)
        {
            names.push_back("b" + std::to_string(option));
            ASSERT_TRUE(wide->AddShaderOption(Bool(names.back().c_str(), option, option)));
        }
        wide->Finalize();
        ShaderOptionGroup allFalse(ShaderOptionGroup::LayoutPtr(wide.get()));
        allFalse.SetAllToDefaultValues();
        // Each node's block starts at the next node, so from node i the unspecified slot is i + 1
        // and the slot of false is i + 2. Two paths meet at once, as 1 + 2 and 2 + 1 are both node
        // 3. After 64 levels the furthest node is 128, so the 200 nodes do not cut the walk short.
        const auto overlapping = Tree(std::vector<std::pair<uint32_t, uint32_t>>(200, { None, 1 }));
        const ShaderVariantSearchResult found = overlapping->FindVariantStableId(wide.get(), allFalse.GetShaderVariantId());
        EXPECT_TRUE(found.IsRoot());
        EXPECT_EQ(found.GetDynamicOptionCount(), 64u);
    }

    // The tree's path is the shader's product path put under "shadervariants/", with the extension
    // exchanged. The id comes from looking that path up in the catalog, so a shader without such a
    // product gets an invalid id.
    TEST_F(ShaderVariantTreeTest, TheTreeOfAShaderLiesInTheVariantFolder)
    {
        const VQ::Data::AssetId shader = AddProductFile("shaders/sky.vqshader", "", VQ::Uuid::CreateName("shader"));
        const VQ::Data::AssetId tree = AddProductFile("shadervariants/shaders/sky.vqshadervarianttree", TreeBytes({ { 0, 0 } }),
            VQ::VqTypeInfo<ShaderVariantTreeAsset>::Uuid());
        const VQ::Data::AssetId lonely = AddProductFile("shaders/lonely.vqshader", "", VQ::Uuid::CreateName("shader"));

        EXPECT_EQ(ShaderVariantTreeAsset::GetShaderVariantTreeAssetIdFromShaderAssetId(shader), tree);
        EXPECT_FALSE(ShaderVariantTreeAsset::GetShaderVariantTreeAssetIdFromShaderAssetId(lonely).IsValid());
        EXPECT_FALSE(ShaderVariantTreeAsset::GetShaderVariantTreeAssetIdFromShaderAssetId(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0)).IsValid());
        // The lookup of a shader without a tree reports nothing.
        EXPECT_TRUE(m_trace.Warnings().empty());

        // A product path is not bounded by the length of a fixed path.
        std::string deep = "shaders";
        // Five folders of 220 letters and a slash each, after the 7 letters of "shaders", make
        // 1112 characters before the file name.
        for (char folder = 'a'; folder < 'f'; ++folder)
        {
            deep += "/" + std::string(220, folder);
        }
        const VQ::Data::AssetId deepShader = AddProductFile((deep + "/sky.vqshader").c_str(), "", VQ::Uuid::CreateName("shader"));
        const VQ::Data::AssetId deepTree = AddProductFile(("shadervariants/" + deep + "/sky.vqshadervarianttree").c_str(),
            TreeBytes({ { 0, 0 } }), VQ::VqTypeInfo<ShaderVariantTreeAsset>::Uuid());
        EXPECT_EQ(ShaderVariantTreeAsset::GetShaderVariantTreeAssetIdFromShaderAssetId(deepShader), deepTree);
        // front() is evaluated only when the check fails, and then the list has at least one
        // entry.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // A shader the catalog has no path for (one made in memory) has no tree: the path made from no path names a
    // product whose name is the tree extension alone, which is no shader's tree.
    TEST_F(ShaderVariantTreeTest, AShaderTheCatalogHasNoPathForHasNoTree)
    {
        // This product lies exactly where a path built from an empty shader path would point, so a
        // lookup that skipped the check for an empty path would find it.
        const VQ::Data::AssetId nameless = AddProductFile("shadervariants/.vqshadervarianttree", TreeBytes({ { 0, 0 } }),
            VQ::VqTypeInfo<ShaderVariantTreeAsset>::Uuid());
        // Were the product not registered, the checks below would pass without proving anything.
        ASSERT_TRUE(nameless.IsValid());
        const VQ::Data::AssetId unknown(VQ::Uuid::CreateRandom(), 0);
        EXPECT_FALSE(ShaderVariantTreeAsset::GetShaderVariantTreeAssetIdFromShaderAssetId(unknown).IsValid());
        EXPECT_FALSE(ShaderVariantTreeAsset::GetShaderVariantTreeAssetIdFromShaderAssetId(VQ::Data::AssetId()).IsValid());
    }

    // Stored trees are read back by class id, version and element names, so these are written out
    // here as literals: a change to the reflection fails this test before it makes existing
    // products unreadable.
    TEST_F(ShaderVariantTreeTest, StoredClassesKeepTheirFieldsAndVersions)
    {
        const VQ::Serialize::ClassData* tree = Context().FindClassData(VQ::Uuid::CreateString("{EBF48506-F8BB-4B37-8FAC-F132BF83E42D}"));
        const VQ::Serialize::ClassData* node = Context().FindClassData(VQ::Uuid::CreateString("{5C985619-B2AF-4761-937E-B66DB021637C}"));
        // A null pointer means no class is registered under that id; going on would dereference
        // it.
        ASSERT_TRUE(tree && node);
        EXPECT_EQ(tree->m_version, 1u);
        EXPECT_EQ(node->m_version, 0u);
        std::vector<std::string> treeFields;
        for (const VQ::Serialize::ClassElement& element : tree->m_elements)
        {
            treeFields.emplace_back(element.m_name);
        }
        std::vector<std::string> nodeFields;
        for (const VQ::Serialize::ClassElement& element : node->m_elements)
        {
            nodeFields.emplace_back(element.m_name);
        }
        // The first element of the tree is its serialized base.
        EXPECT_EQ(treeFields, (std::vector<std::string>{ "BaseClass1", "ShaderHash", "Nodes" }));
        EXPECT_EQ(nodeFields, (std::vector<std::string>{ "StableId", "Offset" }));
    }
} // namespace ShaderVariantTreeAssetTests
