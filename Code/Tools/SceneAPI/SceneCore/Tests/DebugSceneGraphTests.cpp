/*
 * These tests run the whole debug export of a scene into a temporary folder and check the files on
 * disk against the list of registered products. The fixture builds a small scene with one node
 * that has values, one that has none and one without data, and each test then exports it under a
 * product name. Later tests change the conditions: a blocked file, an unusable folder, a name that
 * leads out of the folder, and graph objects that alter the graph or drop the scene while they are
 * being described. The last one covers the setting that turns debug mode on.
 */
#include "ManifestTestTypes.h"
#include "ScriptHostFixture.h"

#include <Common/TempFolder.h>

#include <SceneCore/Containers/Scene.h>
#include <SceneCore/Events/ExportProductList.h>
#include <SceneCore/Utilities/DebugSceneGraph.h>

#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace
{
    using namespace VQ::SceneAPI;
    using Utilities::DebugOutput;
    using Utilities::DebugSceneGraph;

    // Its two values show up as indented lines under the node in the text file and as the Data
    // member of the node in the JSON file.
    class Described : public DataTypes::IGraphObject
    {
    public:
        VQ_RTTI(Described, "{3B5D7F91-2C4E-4A68-8B0D-F1E3A5C7E902}", DataTypes::IGraphObject);
        void GetDebugOutput(DebugOutput& output) const override
        {
            output.Write("Count", VQ::u64(3));
            output.Write("Label", VQStd::string("arm"));
        }
    };

    // Does not override the description, so its node is listed with name, path and type and no
    // values below.
    class Silent : public DataTypes::IGraphObject
    {
    public:
        VQ_RTTI(Silent, "{6E8A0C24-5F71-4B93-9D2E-A4C6E8F0B135}", DataTypes::IGraphObject);
    };

    // Opened in binary mode, so line ends are compared as they were written. A file that cannot be
    // opened reads as an empty string.
    std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The test framework builds a new fixture object for each test, so the scene and the product
    // list start afresh every time.
    class DebugSceneGraphTest : public SceneCoreTest::ScriptHostTest
    {
    protected:
        DebugSceneGraphTest()
        {
            // The types are reflected into the host's serialize context before any test exports,
            // since the serializer has to know them to write them.
            SceneCoreTest::ReflectManifestTypes(m_host.Serialize());
            DebugSceneGraph::Reflect(&m_host.Serialize());
            m_scene = std::make_shared<Containers::Scene>("robot");
            Containers::SceneGraph& graph = m_scene->GetGraph();
            // The graph becomes base, base.arm below it, and empty beside base.
            const auto base = graph.AddChild(graph.GetRoot(), "base", std::make_shared<Silent>());
            graph.AddChild(base, "arm", std::make_shared<Described>());
            // Added without a data object. The expected text and the JSON node count below show
            // that such a node is left out of the description.
            graph.AddSibling(base, "empty");
            m_scene->GetManifest().AddEntry(std::make_shared<SceneCoreTest::NamedGroup>("group"));
        }

        // Names are in the order of registration, which the tests compare as well.
        std::vector<std::string> ProductNames() const
        {
            std::vector<std::string> names;
            for (const Events::ExportProduct& product : m_products.GetProducts())
            {
                names.push_back(product.m_filename.c_str());
            }
            return names;
        }

        VqTest::TempFolder m_folder{ "debug-scene-graph-" };
        std::shared_ptr<Containers::Scene> m_scene;
        Events::ExportProductList m_products;
    };

    TEST_F(DebugSceneGraphTest, TheSceneIsDescribedAsTextXmlJsonAndAManifestCopyRegisteredAsProducts)
    {
        const std::string out = m_folder.Path().string();
        // One product name drives all four files: the text file uses it as it stands, the XML and
        // JSON files append to it, and the manifest copy replaces its extension, so chair.debug
        // leads to chair.assetinfo.dbg.
        DebugOutput::BuildDebugSceneGraph(out.c_str(), m_products, m_scene, "chair.debug");

        // Paths leave out the root, so the child of base is base.arm. The type printed is the name
        // given to the RTTI macro, and the text ends with one blank line.
        EXPECT_EQ(Read(m_folder.Path() / "chair.debug"), "ProductName: chair.debug\n"
                                                          "debugSceneGraphVersion: 1\n"
                                                          "robot\n"
                                                          "Node Name: base\nNode Path: base\nNode Type: Silent\n"
                                                          "Node Name: arm\nNode Path: base.arm\nNode Type: Described\n"
                                                          "\tCount: 3\n\tLabel: arm\n\n");
        EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "chair.debug.xml"));
        EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "chair.assetinfo.dbg"));
        // The first two products are registered by bare name, the last two with the output folder
        // in front. The checks by index below rely on this order.
        EXPECT_EQ(ProductNames(), (std::vector<std::string>{ "chair.debug", "chair.debug.xml", out + "/chair.debug.json", out + "/chair.assetinfo.dbg" }));
        for (const Events::ExportProduct& product : m_products.GetProducts())
        {
            EXPECT_FALSE(product.m_lod.has_value());
            EXPECT_EQ(product.m_dependencyFlags, VQ::Data::ProductDependencyInfo::CreateFlags(VQ::Data::AssetLoadBehavior::NoLoad));
        }
        // The id comes from the bare file name although the product is registered with its folder,
        // so it does not change with the output folder.
        EXPECT_EQ(m_products.GetProducts()[2].m_id, VQ::Uuid::CreateName("chair.debug.json"));
        EXPECT_EQ(m_products.GetProducts()[3].m_assetType, VQ::Uuid::CreateString("{48A78BE7-B3F2-44B8-8AA6-F0607E9A75A5}"));

        auto json = VQ::JsonSerializationUtils::ReadJsonFile((m_folder.Path() / "chair.debug.json").string());
        ASSERT_TRUE(json.IsSuccess());
        const rapidjson::Document& document = json.GetValue();
        EXPECT_STREQ(document["SceneName"].GetString(), "robot");
        ASSERT_TRUE(document["Nodes"].IsArray());
        // Only base and arm carry data. Stopping here on a wrong size keeps the index 1 below
        // within the array.
        ASSERT_EQ(document["Nodes"].Size(), 2u);
        EXPECT_STREQ(document["Nodes"][1]["Path"].GetString(), "base.arm");
        EXPECT_TRUE(document["Nodes"][1].HasMember("Data"));
        // The export must also finish without raising an error or an assert in the trace.
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DebugSceneGraphTest, AFileThatCouldNotBeWrittenIsNoProduct)
    {
        // A folder in the place of one of the files makes its save fail; the others are written and registered.
        for (const char* blocked : { "chair.debug.xml", "chair.debug.json", "chair.assetinfo.dbg" })
        {
            // Each round has its own folder, so files from an earlier round cannot hide a failed
            // save.
            const std::filesystem::path folder = m_folder.Path() / (std::string("blocked-") + blocked);
            // Creates a directory with the exact name of the file, so opening that file for
            // writing fails.
            std::filesystem::create_directories(folder / blocked);
            const std::string out = folder.string();
            // A list local to the round, because the fixture's list would gather the products of
            // all three.
            Events::ExportProductList products;
            DebugOutput::BuildDebugSceneGraph(out.c_str(), products, m_scene, "chair.debug");
            std::vector<std::string> expected;
            for (const std::string& name : { std::string("chair.debug"), std::string("chair.debug.xml"), out + "/chair.debug.json", out + "/chair.assetinfo.dbg" })
            {
                // Compares the end of the name, since two of the four names begin with the output
                // folder.
                if (!name.ends_with(blocked))
                {
                    expected.push_back(name);
                }
            }
            std::vector<std::string> registered;
            for (const Events::ExportProduct& product : products.GetProducts())
            {
                registered.push_back(product.m_filename.c_str());
            }
            EXPECT_EQ(registered, expected) << blocked;
        }
    }

    TEST_F(DebugSceneGraphTest, WithoutAUsableFolderNothingIsWrittenOrRegistered)
    {
        // The path is absolute but the folder is never created, while the other case is a relative
        // path. Both have to be refused before the first file is written.
        const std::string missing = (m_folder.Path() / "missing").string();
        for (const char* folder : { "relative/out", missing.c_str() })
        {
            DebugOutput::BuildDebugSceneGraph(folder, m_products, m_scene, "chair.debug");
            EXPECT_TRUE(m_products.GetProducts().empty()) << folder;
        }
        // Also shows that the export did not create the missing folder by itself.
        EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path()));
    }

    TEST_F(DebugSceneGraphTest, AProductNameThatLeavesTheOutputFolderWritesNothing)
    {
        // The output folder sits one level inside the temporary one, so a file that escaped by one
        // step would land where the test can see it. The sub folder exists so that the second name
        // can be resolved through it.
        std::filesystem::create_directories(m_folder.Path() / "out" / "sub");
        const std::string out = (m_folder.Path() / "out").string();
        // The last one is longer than the longest path a normalized copy holds.
        std::string longWay;
        // Adds 2400 characters that do not change the directory. Only the last 16 characters lead
        // out of the folder, so a check that looked at a shortened copy would miss them.
        for (int i = 0; i < 1200; ++i)
        {
            longWay += "./";
        }
        longWay += "../escaped.debug";
        for (const std::string& name : { std::string("../escaped.debug"), std::string("sub/../../escaped.debug"), longWay })
        {
            DebugOutput::BuildDebugSceneGraph(out.c_str(), m_products, m_scene, name.c_str());
            // Prints the length instead of the name, which would flood the log for the long case.
            EXPECT_TRUE(m_products.GetProducts().empty()) << name.size() << " characters";
        }
        // Counts the direct entries of the temporary folder. An escaped file would make it two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()), std::filesystem::directory_iterator()), 1)
            << "only the output folder is there";
        EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path() / "out" / "sub"));
    }

    // A graph object describing itself is outside code: one that grows the graph being walked (adding nodes
    // to the vectors the walk reads) leaves the walk sound, and the nodes it added are described too.
    TEST_F(DebugSceneGraphTest, AnObjectThatGrowsTheGraphWhileDescribingItselfIsWalkedSoundly)
    {
        // Describes itself and then adds 64 leaves and one more object of its kind with a counter
        // lower by one. Started at 2, it adds grow2, which holds 1 and in turn adds grow1, which
        // holds 0 and adds nothing.
        class Growing : public DataTypes::IGraphObject
        {
        public:
            VQ_RTTI(Growing, "{0C7E2A95-41D8-4F36-B5A1-9E3D6C80F2B4}", DataTypes::IGraphObject);
            Growing(Containers::SceneGraph& graph, int more)
                : m_graph(graph)
                , m_more(more)
            {
            }
            void GetDebugOutput(DebugOutput& output) const override
            {
                output.Write("More", VQ::u64(m_more));
                if (m_more > 0)
                {
                    // Enough nodes that the graph's storage moves.
                    for (int i = 0; i < 64; ++i)
                    {
                        // The parent is looked up anew on each pass, and all nodes go directly
                        // under grow. The counter is part of the name, so the two batches do not
                        // clash.
                        m_graph.AddChild(m_graph.Find("grow"), ("leaf" + std::to_string(m_more) + "_" + std::to_string(i)).c_str(),
                            std::make_shared<Silent>());
                    }
                    m_graph.AddChild(m_graph.Find("grow"), ("grow" + std::to_string(m_more)).c_str(), std::make_shared<Growing>(m_graph, m_more - 1));
                }
            }
            // A plain reference, as the graph itself owns this object. The method is const but may
            // still change the graph through it.
            Containers::SceneGraph& m_graph;
            int m_more;
        };
        Containers::SceneGraph& graph = m_scene->GetGraph();
        graph.AddChild(graph.GetRoot(), "grow", std::make_shared<Growing>(graph, 2));
        // Taken after the grow node was added, so the difference later counts only nodes added
        // during the export.
        const VQ::u32 before = graph.GetNodeCount();
        const std::string out = m_folder.Path().string();
        DebugOutput::BuildDebugSceneGraph(out.c_str(), m_products, m_scene, "grown.debug");
        EXPECT_EQ(m_products.GetProducts().size(), 4u);
        // Two objects grow the graph, each by 64 leaves and one further object, which makes 130
        // new nodes.
        EXPECT_EQ(graph.GetNodeCount(), before + 2 * 65);
        const std::string text = Read(m_folder.Path() / "grown.debug");
        EXPECT_NE(text.find("Node Path: grow.grow2\n"), std::string::npos);
        EXPECT_NE(text.find("\tMore: 1\n"), std::string::npos) << "the node added while walking is described";
        // The last leaf of the first batch, so the walk has to reach the end of what was added and
        // not only its beginning.
        EXPECT_NE(text.find("Node Path: grow.leaf2_63\n"), std::string::npos);
    }

    // The scene comes as a shared pointer; the holder it came from may let go of it while the walk is under
    // way (an object describing itself that ends the import): the description is finished all the same.
    TEST_F(DebugSceneGraphTest, ASceneItsHolderLetsGoOfWhileItIsDescribedIsDescribedWhole)
    {
        // Resets the pointer it was given by reference, which is the caller's own and not a copy.
        // A copy stored here would make the scene own itself through its graph and never be
        // released.
        class LettingGo : public DataTypes::IGraphObject
        {
        public:
            VQ_RTTI(LettingGo, "{8D41B6E2-7A03-4C95-9F18-2E6B0D7C5A39}", DataTypes::IGraphObject);
            explicit LettingGo(std::shared_ptr<Containers::Scene>& holder)
                : m_holder(holder)
            {
            }
            void GetDebugOutput(DebugOutput& output) const override
            {
                output.Write("Holder", VQStd::string("gone"));
                // From here on, the scene and this object live only as long as the export holds a
                // share of its own.
                m_holder.reset();
            }
            std::shared_ptr<Containers::Scene>& m_holder;
        };
        // Moves the scene out of the fixture, so holder is its only owner on the test's side. A
        // pointer left in m_scene would keep the scene alive and the test would show nothing.
        std::shared_ptr<Containers::Scene> holder = std::exchange(m_scene, nullptr);
        // Used only to add nodes before the export. The scene may be gone afterwards, so it must
        // not be touched below that call.
        Containers::SceneGraph& graph = holder->GetGraph();
        graph.AddChild(graph.GetRoot(), "first", std::make_shared<LettingGo>(holder));
        // Added behind the releasing node, so the walk still has a node to read after the holder
        // has let go.
        graph.AddChild(graph.GetRoot(), "after", std::make_shared<Described>());
        const std::string out = m_folder.Path().string();
        DebugOutput::BuildDebugSceneGraph(out.c_str(), m_products, holder, "gone.debug");
        // Confirms that the release did happen during the export, without which the remaining
        // checks would prove little.
        EXPECT_EQ(holder, nullptr);
        EXPECT_EQ(m_products.GetProducts().size(), 4u);
        const std::string text = Read(m_folder.Path() / "gone.debug");
        EXPECT_NE(text.find("Node Path: after\n"), std::string::npos) << text;
    }

    // An object describing itself may replace itself in the graph (a conversion that swaps the node's data): the
    // graph then holds it no longer, and the walk has to keep it alive until it has finished describing itself.
    TEST_F(DebugSceneGraphTest, AnObjectThatReplacesItselfInTheGraphWhileDescribingItselfFinishesItsDescription)
    {
        // Swaps its own node's data for another object in the middle of its description and then
        // goes on using its own members.
        class Replacing : public DataTypes::IGraphObject
        {
        public:
            VQ_RTTI(Replacing, "{5A2C9E71-3B84-4D06-A1F7-C8E0B6D4925F}", DataTypes::IGraphObject);
            explicit Replacing(Containers::SceneGraph& graph)
                : m_graph(graph)
            {
            }
            void GetDebugOutput(DebugOutput& output) const override
            {
                // Drops the graph's share of this object. If the walk held none, the object would
                // be destroyed here and the label read below would be gone.
                m_graph.SetContent(m_graph.Find("replacing"), std::make_shared<Described>());
                // Still this object's own label, read after the swap.
                output.Write("Label", m_label);
            }
            Containers::SceneGraph& m_graph;
            // A long label, so a read after destruction would be unlikely to give back the same 64
            // characters.
            VQStd::string m_label = std::string(64, 'r').c_str();
        };
        Containers::SceneGraph& graph = m_scene->GetGraph();
        graph.AddChild(graph.GetRoot(), "replacing", std::make_shared<Replacing>(graph));
        const std::string out = m_folder.Path().string();
        DebugOutput::BuildDebugSceneGraph(out.c_str(), m_products, m_scene, "replaced.debug");
        EXPECT_EQ(m_products.GetProducts().size(), 4u);
        const std::string text = Read(m_folder.Path() / "replaced.debug");
        EXPECT_NE(text.find("\tLabel: " + std::string(64, 'r') + "\n"), std::string::npos) << text;
        // The node holds a Described object by now, yet the type written is that of the object
        // whose description was under way.
        EXPECT_NE(text.find("Node Type: Replacing\n"), std::string::npos) << text;
    }

    // With no extension to replace, the suffix goes at the end of the name: chair gives the same
    // manifest copy name as chair.debug.
    TEST_F(DebugSceneGraphTest, AProductWithoutExtensionGetsTheManifestCopyAppended)
    {
        const std::string out = m_folder.Path().string();
        DebugOutput::BuildDebugSceneGraph(out.c_str(), m_products, m_scene, "chair");
        ASSERT_EQ(m_products.GetProducts().size(), 4u);
        EXPECT_EQ(m_products.GetProducts()[3].m_filename, (out + "/chair.assetinfo.dbg").c_str());
        EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "chair.assetinfo.dbg"));
    }

    // Uses no fixture, because the first check needs a state in which no settings registry is
    // registered.
    TEST(DebugSceneGraph, DebugModeIsTheBooleanSetting)
    {
        EXPECT_FALSE(Utilities::IsDebugEnabled()) << "no registry";
        // The registry lives on the stack and is registered by address, so it has to be
        // unregistered before the test returns. The checks in between are EXPECT and not ASSERT,
        // so a failed one does not skip that step.
        VQ::SettingsRegistryImpl settings;
        (void)VQ::Interface<VQ::SettingsRegistryInterface>::Register(&settings);
        EXPECT_FALSE(Utilities::IsDebugEnabled()) << "no key";
        // The value is stored as a string here. It is not converted, so the text true does not
        // switch debug mode on.
        settings.Set("/ZENO/DazazIredizire/InDebug", "true");
        EXPECT_FALSE(Utilities::IsDebugEnabled()) << "not a boolean";
        settings.Set("/ZENO/DazazIredizire/InDebug", true);
        EXPECT_TRUE(Utilities::IsDebugEnabled());
        (void)VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&settings);
    }
} // namespace
