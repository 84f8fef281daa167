/*
 * Builds shader variant trees from small option layouts and variant lists, then compares the
 * resulting node array, search results and error messages with literal values. A build runs in a
 * fixed order: Begin, then the layout and the variant list, then End, which hands out the tree or
 * refuses. Build wraps that sequence for the tests that only need its result, while the tests
 * about missing steps or reuse drive the creator directly. Reported errors are collected in
 * m_trace, which is cleared wherever a loop compares the complete list for each case.
 */
#include <Tests/RPI/ShaderProductTestFixture.h>

#include <Lumora/RPI.Edit/Shader/ShaderVariantTreeAssetCreator.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using Calls = std::vector<std::string>;
    using Nodes = std::vector<std::pair<uint32_t, uint32_t>>;
    using VariantInfo = ShaderVariantTreeAssetCreator::VariantInfo;
    // Marks a node that no variant ends at. The same number is refused as a stable id in the last
    // test, since a variant carrying it could not be told from an empty node.
    constexpr uint32_t None = 0xFFFFFFFF;

    class ShaderVariantTreeAssetCreatorTest : public RpiTest::ShaderProductTest
    {
    protected:
        void SetUp() override
        {
            // The base fixture is set up before the tree handler is registered, so the
            // registration finds the environment it adds to.
            ShaderProductTest::SetUp();
            RegisterTreeHandler();
        }

        static VariantInfo Variant(uint32_t stableId, std::initializer_list<std::pair<const char*, const char*>> options)
        {
            VariantInfo info;
            info.m_stableId = stableId;
            for (const auto& [option, value] : options)
            {
                // Options are keyed by name, so naming an option twice keeps the later value, and
                // the order in which a test lists them does not matter.
                info.m_options[VQ::Name(option)] = VQ::Name(value);
            }
            return info;
        }

        //! The tree of these variants over the layout; empty when the build fails.
        Asset<ShaderVariantTreeAsset> Build(const ShaderOptionGroup::LayoutPtr& layout, const VQStd::vector<VariantInfo>& variants)
        {
            ShaderVariantTreeAssetCreator creator;
            // Each tree gets a random asset id, so trees built in one test do not share an
            // identity.
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetShaderOptionGroupLayout(*layout);
            creator.SetVariantInfos(variants);
            Asset<ShaderVariantTreeAsset> tree;
            // The result of End is dropped on purpose: callers test the returned asset, which
            // stays empty on failure.
            creator.End(tree);
            return tree;
        }

        // Flattens the tree into pairs of stable id and offset, in storage order. The offset
        // counts from the node itself to its first child, and 0 means it has no children. A pair {
        // None, 3 } at index 1 therefore has its children starting at index 4.
        static Nodes NodesOf(const ShaderVariantTreeAsset& tree)
        {
            Nodes nodes;
            for (uint32_t index = 0; index < tree.GetNodeCount(); ++index)
            {
                nodes.emplace_back(tree.GetNode(index).GetStableId().GetIndex(), tree.GetNode(index).GetOffset());
            }
            return nodes;
        }
    };

    TEST_F(ShaderVariantTreeAssetCreatorTest, VariantsBecomePathsLaidOutDepthFirstInBlocks)
    {
        const auto twoBools = Layout({ Bool("a", 0, 0), Bool("b", 1, 1) });
        struct Case
        {
            const char* m_what;
            VQStd::vector<VariantInfo> m_variants;
            Nodes m_nodes;
        };
        // Every option level takes one block: a slot for "not specified" followed by one slot per
        // value, so three for a Bool. For b=True the root points to block 1 to 3 for a; its
        // unspecified slot, node 1, has offset 3 and leads to block 4 to 6 for b, where True is
        // node 6. With equal values the later variant wins, so 9 replaces 5. A variant without
        // values ends at the root and replaces its id 0.
        const Case cases[] = {
            { "only the root", {}, { { 0, 0 } } },
            { "the first option set", { Variant(5, { { "a", "True" } }) }, { { 0, 1 }, { None, 0 }, { None, 0 }, { 5, 0 } } },
            { "only the second option set", { Variant(6, { { "b", "True" } }) },
                { { 0, 1 }, { None, 3 }, { None, 0 }, { None, 0 }, { None, 0 }, { None, 0 }, { 6, 0 } } },
            { "the same values twice", { Variant(5, { { "a", "False" } }), Variant(9, { { "a", "False" } }) },
                { { 0, 1 }, { None, 0 }, { 9, 0 }, { None, 0 } } },
            { "no values replaces the root", { Variant(4, {}) }, { { 4, 0 } } },
        };
        for (const Case& c : cases)
        {
            const Asset<ShaderVariantTreeAsset> tree = Build(twoBools, c.m_variants);
            // The tree is dereferenced below, so a failed build has to end the test here.
            ASSERT_TRUE(tree) << c.m_what;
            EXPECT_TRUE(tree->IsReady()) << c.m_what;
            EXPECT_EQ(NodesOf(*tree.Get()), c.m_nodes) << c.m_what;
        }
        EXPECT_EQ(m_trace.Errors(), Calls{});
    }

    TEST_F(ShaderVariantTreeAssetCreatorTest, ABuiltTreeFindsItsVariants)
    {
        const auto layout = Layout({ Bool("o0", 0, 0), Enum("o1", 1, 1, { "A", "B", "C", "D" }), Range("o2", 3, 2, 0, 3) });
        // The blocks hold 3 nodes for o0 and 5 for o1, which with the root makes 14. Node 1, o0
        // unspecified, has offset 3 and opens block 4 to 8, where C is node 7 with id 3. Node 3,
        // o0=True, has id 1 and offset 6 and opens block 9 to 13, where C is node 12 with id 2.
        // The block below node 1 comes first although variant 3 is last in the list, so the layout
        // follows the tree and not the input order.
        const Asset<ShaderVariantTreeAsset> tree = Build(layout,
            { Variant(1, { { "o0", "True" } }), Variant(2, { { "o1", "C" }, { "o0", "True" } }), Variant(3, { { "o1", "C" } }) });
        ASSERT_TRUE(tree);
        // The layout the searcher's own tests are written against.
        EXPECT_EQ(NodesOf(*tree.Get()), (Nodes{ { 0, 1 }, { None, 3 }, { None, 0 }, { 1, 6 }, { None, 0 }, { None, 0 }, { None, 0 }, { 3, 0 },
                                      { None, 0 }, { None, 0 }, { None, 0 }, { None, 0 }, { 2, 0 }, { None, 0 } }));

        ShaderOptionGroup group(layout);
        group.SetValue(VQ::Name("o0"), VQ::Name("True"));
        group.SetValue(VQ::Name("o1"), VQ::Name("C"));
        // No variant names o2, so the tree has no level for it. Setting it shows that the search
        // still returns the best match when it runs out of nodes.
        group.SetValue(VQ::Name("o2"), VQ::Name("1"));
        EXPECT_EQ(tree->FindVariantStableId(layout.get(), group.GetShaderVariantId()).GetStableId().GetIndex(), 2u);
        group.SetValue(VQ::Name("o0"), VQ::Name("False"));
        // The node for o0=False has neither an id nor children. The search has to fall back to the
        // unspecified slot of o0 and go on from there to C, which gives 3.
        EXPECT_EQ(tree->FindVariantStableId(layout.get(), group.GetShaderVariantId()).GetStableId().GetIndex(), 3u);
    }

    TEST_F(ShaderVariantTreeAssetCreatorTest, ASecondListReplacesTheFirst)
    {
        // A tree built from a list it was not last given would name variants that are not baked.
        const auto twoBools = Layout({ Bool("a", 0, 0), Bool("b", 1, 1) });
        ShaderVariantTreeAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        creator.SetShaderOptionGroupLayout(*twoBools);
        creator.SetVariantInfos({ Variant(5, { { "b", "True" } }) });
        // Had the lists been merged, the unspecified slot of a would lead to a further block for b
        // holding id 5. The four nodes expected below leave no room for that.
        creator.SetVariantInfos({ Variant(6, { { "a", "True" } }) });
        Asset<ShaderVariantTreeAsset> tree;
        ASSERT_TRUE(creator.End(tree));
        EXPECT_EQ(NodesOf(*tree.Get()), (Nodes{ { 0, 1 }, { None, 0 }, { None, 0 }, { 6, 0 } }));
    }

    TEST_F(ShaderVariantTreeAssetCreatorTest, BadOptionsValuesAndWidthsFailTheBuild)
    {
        struct Case
        {
            const char* m_what;
            ShaderOptionGroup::LayoutPtr m_layout;
            VariantInfo m_variant;
            Calls m_errors;
        };
        const auto bools = Layout({ Bool("a", 0, 0) });
        // An empty error list means the build is expected to succeed. The last two rows sit on
        // either side of the limit: the range 0 to 1000 has 1001 values and is refused, 0 to 999
        // has exactly 1000 and is accepted. Each failing row expects two messages, the cause and
        // then the summary with the error count.
        const Case cases[] = {
            { "an unknown option", bools, Variant(1, { { "nope", "True" } }),
                { "ShaderVariantTreeAsset: Invalid shader option: nope", "ShaderVariantTreeAsset: Failed to build ShaderVariantTreeAsset because 1 error(s) reported" } },
            { "an unknown value", bools, Variant(1, { { "a", "Maybe" } }),
                { "ShaderVariantTreeAsset: Invalid value (Maybe) for shader option: a",
                    "ShaderVariantTreeAsset: Failed to build ShaderVariantTreeAsset because 1 error(s) reported" } },
            { "1001 values", Layout({ Range("wide", 0, 0, 0, 1000) }), Variant(1, { { "wide", "3" } }),
                { "ShaderVariantTreeAsset: Large integer ranges are not supported.",
                    "ShaderVariantTreeAsset: Failed to build ShaderVariantTreeAsset because 1 error(s) reported" } },
            { "1000 values", Layout({ Range("wide", 0, 0, 0, 999) }), Variant(1, { { "wide", "3" } }), {} },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            const Asset<ShaderVariantTreeAsset> tree = Build(c.m_layout, { c.m_variant });
            EXPECT_EQ(static_cast<bool>(tree), c.m_errors.empty()) << c.m_what;
            EXPECT_EQ(m_trace.Errors(), c.m_errors) << c.m_what;
        }
    }

    TEST_F(ShaderVariantTreeAssetCreatorTest, TheBuildNeedsABeginALayoutAndAList)
    {
        const auto layout = Layout({ Bool("a", 0, 0) });
        {
            ShaderVariantTreeAssetCreator creator;
            creator.SetShaderOptionGroupLayout(*layout);
            Asset<ShaderVariantTreeAsset> tree;
            EXPECT_FALSE(creator.End(tree));
            // Two calls were made without Begin, the layout setter and End, and two asserts are
            // expected. The parentheses select the vector constructor that repeats one text.
            EXPECT_EQ(m_trace.Asserts(), Calls(2, "Begin() was not called"));
        }
        struct Case
        {
            bool m_layout;
            bool m_list;
            const char* m_error;
        };
        const Case cases[] = {
            { false, true, "ShaderVariantTreeAsset: No ShaderOptionGroupLayout has been set. Failed to finalize the ShaderVariantTreeAsset." },
            { true, false, "ShaderVariantTreeAsset: The list of source variants is not valid. Failed to finalize the ShaderVariantTreeAsset." },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            ShaderVariantTreeAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            if (c.m_layout)
            {
                creator.SetShaderOptionGroupLayout(*layout);
            }
            if (c.m_list)
            {
                // An empty list still counts as given: it builds a tree with only the root. What
                // End refuses is a list that was never set, so passing nothing and not calling the
                // setter are different cases.
                creator.SetVariantInfos({});
            }
            Asset<ShaderVariantTreeAsset> tree;
            EXPECT_FALSE(creator.End(tree));
            EXPECT_EQ(m_trace.Errors(), Calls{ c.m_error });
            // Refused before the end: later steps are refused too, reported once.
            creator.SetVariantInfos({});
            EXPECT_FALSE(creator.End(tree));
            // The trace is not cleared after the first End, so its message is expected again in
            // front of the new one. The setter and the second End together add just one line.
            EXPECT_EQ(m_trace.Errors(),
                (Calls{ c.m_error, "ShaderVariantTreeAsset: Cannot continue building ShaderVariantTreeAsset because 1 error(s) reported" }));
        }
    }

    // A creator used again builds from what its new build is given: the layout and the list of the build before
    // belong to that build's tree (and the layout may be gone with it).
    TEST_F(ShaderVariantTreeAssetCreatorTest, ANewBuildNeedsItsOwnLayoutAndList)
    {
        const auto layout = Layout({ Bool("a", 0, 0) });
        struct Case
        {
            bool m_layout;
            bool m_list;
            const char* m_error;
        };
        const Case cases[] = {
            { false, true, "ShaderVariantTreeAsset: No ShaderOptionGroupLayout has been set. Failed to finalize the ShaderVariantTreeAsset." },
            { true, false, "ShaderVariantTreeAsset: The list of source variants is not valid. Failed to finalize the ShaderVariantTreeAsset." },
        };
        for (const Case& c : cases)
        {
            ShaderVariantTreeAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetShaderOptionGroupLayout(*layout);
            creator.SetVariantInfos({ Variant(5, { { "a", "True" } }) });
            Asset<ShaderVariantTreeAsset> first;
            // The first build has to succeed, otherwise the second one would not show whether
            // Begin drops the state left by a finished build.
            ASSERT_TRUE(creator.End(first));

            // Clearing after the first build leaves only what the second one reports.
            m_trace.Clear();
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            if (c.m_layout)
            {
                creator.SetShaderOptionGroupLayout(*layout);
            }
            if (c.m_list)
            {
                creator.SetVariantInfos({});
            }
            Asset<ShaderVariantTreeAsset> second;
            EXPECT_FALSE(creator.End(second)) << c.m_error;
            // The asset has to stay empty as well as End returning false, so no tree from the
            // earlier build can slip through to the caller.
            EXPECT_FALSE(second) << c.m_error;
            EXPECT_EQ(m_trace.Errors(), Calls{ c.m_error });
        }
    }

    TEST_F(ShaderVariantTreeAssetCreatorTest, StableIdsMustBeUniqueAndNeitherRootNorInvalid)
    {
        struct Case
        {
            std::vector<uint32_t> m_ids;
            const char* m_error;
        };
        // A null error means the ids are accepted. In { 5, 7, 5 } the message names the repeat at
        // index 2 and the first user at index 0. In { None, 0 } both ids are forbidden, but only
        // index 0 is reported because the check stops at the first problem. Id 0 is refused
        // because the root node carries it. The largest id that fits in 17 bits is 0x1FFFF, or
        // 131071, so 131072 is the first one that is too large.
        const Case cases[] = {
            { { 1, 2, 3 }, nullptr },
            { {}, nullptr },
            { { 5, 7, 5 }, "The variant at index=[2] is trying to use StableId=[5] which is already taken by variant at index=[0]" },
            { { 3, 0 }, "The variant at index=[1] has StableId=[0], which is forbidden." },
            { { None, 0 }, "The variant at index=[0] has StableId=[4294967295], which is forbidden." },
            // A variant's product is found by a sub id that keeps 17 bits for the stable id: a larger one names another product.
            { { 1, 0x1FFFF }, nullptr },
            { { 1, 0x20000 }, "The variant at index=[1] has StableId=[131072], which is forbidden." },
        };
        for (const Case& c : cases)
        {
            VQStd::vector<VariantInfo> infos;
            for (uint32_t id : c.m_ids)
            {
                // The variants carry no options, so all of them would end at the same node of a
                // tree. That does not matter here: the check is static, needs no Begin or layout,
                // and is given only ids to judge.
                infos.push_back(Variant(id, {}));
            }
            const auto outcome = ShaderVariantTreeAssetCreator::ValidateStableIdsAreUnique(infos);
            EXPECT_EQ(outcome.IsSuccess(), c.m_error == nullptr) << c.m_ids.size();
            // GetError may be read only from a failed outcome, and a null expected text cannot be
            // compared. A mismatch between the two has already been recorded by the check above.
            if (c.m_error && !outcome.IsSuccess())
            {
                EXPECT_EQ(outcome.GetError(), c.m_error);
            }
        }
    }
} // namespace
