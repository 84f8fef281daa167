/*
 * Writes a scene's debug description to disk and registers the resulting files as products. One
 * walk over the scene graph feeds two outputs at once: lines go straight into the text file, while
 * the same facts collect in a DebugSceneGraph that is saved as XML and JSON once the walk is over.
 * Each file carries its own success flag, and that flag alone decides whether its product is
 * added. The reflection functions give the serializers the field names they store under.
 */
#include <SceneCore/Utilities/DebugSceneGraph.h>

#include <SceneCore/Containers/Scene.h>
#include <SceneCore/DataTypes/IGraphObject.h>
#include <SceneCore/Events/ExportProductList.h>
#include <SceneCore/Utilities/BreadthFirstWalk.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/StringFunc/StringFuncPath.h>

namespace VQ::SceneAPI::Utilities
{
    namespace
    {
        constexpr const char* Window = "SceneAPI";

        //! Whether the product name names a file inside the output folder: it must not climb out of it.
        bool StaysInsideTheFolder(const VQStd::string& productName)
        {
            // Normalising first brings a climb hidden inside the name to the front: "a/../../x"
            // starts with ".." only afterwards. The test of the third character keeps names that
            // merely begin with two dots, such as "..x", acceptable.
            const VQ::IO::FixedMaxPath normal = VQ::IO::PathView(productName).NormalizedCopy();
            const VQStd::string_view text(normal.Native().c_str(), normal.Native().size());
            return !(text.starts_with("..") && (text.size() == 2 || text[2] == '/'));
        }

        bool Informing()
        {
            return VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        }

        //! Whether the whole text went into the file.
        bool WriteText(VQ::IO::SystemFile& file, const VQStd::string& text)
        {
            return file.Write(text.c_str(), text.size()) == text.size();
        }

        bool WriteLine(VQ::IO::SystemFile& file, const VQStd::string& line)
        {
            if (Informing())
            {
                // The trace gets the line without the line end that is added for the file. Tracing
                // has no effect on the returned result.
                VQ_Printf(Window, "%s", line.c_str());
            }
            return WriteText(file, line + "\n");
        }
    } // namespace

    void DebugNode::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null for any other kind of context, and the call then does nothing.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<DebugNode>()
                ->Field("Name", &DebugNode::m_name)
                ->Field("Path", &DebugNode::m_path)
                ->Field("Type", &DebugNode::m_type)
                ->Field("Data", &DebugNode::m_data);
        }
    }

    void DebugSceneGraph::Reflect(VQ::ReflectContext* context)
    {
        // The Nodes field holds DebugNode elements, so their type is reflected along with the
        // graph and a caller needs only this one call.
        DebugNode::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<DebugSceneGraph>()
                ->Field("Version", &DebugSceneGraph::m_version)
                ->Field("ProductName", &DebugSceneGraph::m_productName)
                ->Field("SceneName", &DebugSceneGraph::m_sceneName)
                ->Field("Nodes", &DebugSceneGraph::m_nodes);
        }
    }

    bool IsDebugEnabled()
    {
        auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        if (!registry)
        {
            return false;
        }
        // False is the answer without a registry, and also when the lookup stores nothing.
        bool inDebug = false;
        registry->Get(inDebug, "/ZENO/DazazIredizire/InDebug");
        return inDebug;
    }

    // Builds the whole document in memory before touching the file, so a halted serialization
    // writes nothing. Either failure is reported with its reason and returned as false, which
    // keeps the caller from registering the file.
    bool SaveToJson(const VQStd::string& fileName, const DebugSceneGraph& graph)
    {
        rapidjson::Document document;
        VQ::JsonSerializerSettings settings;
        const VQ::JsonSerializationResult::ResultCode result = VQ::JsonSerialization::Store(
            document, document.GetAllocator(), &graph, nullptr, VQ::VqTypeInfo<DebugSceneGraph>::Uuid(), settings);
        // Only a halted run counts as failure; a result that completed with lesser remarks is
        // still written.
        if (result.GetProcessing() == VQ::JsonSerializationResult::Processing::Halted)
        {
            const VQStd::string reason = result.ToString("");
            VQ_Error("Scene Debug Output", false, "JSON serialization of file %.*s failed: %.*s", static_cast<int>(fileName.size()),
                fileName.c_str(), static_cast<int>(reason.size()), reason.c_str());
            return false;
        }
        const auto written = VQ::JsonSerializationUtils::WriteJsonFile(document, VQStd::string_view(fileName.c_str(), fileName.size()));
        if (!written.IsSuccess())
        {
            const VQStd::string& reason = written.GetError();
            VQ_Error("Scene Debug Output", false, "Saving JSON to file %.*s failed: %.*s", static_cast<int>(fileName.size()),
                fileName.c_str(), static_cast<int>(reason.size()), reason.c_str());
            return false;
        }
        return true;
    }

    // Runs in order: open the text file, walk the graph, close the text file, save XML and JSON
    // from the collected graph, register, and last copy the manifest. A failure after the opening
    // doesn't stop the later steps, so a failed JSON file, for example, leaves the XML product in
    // place.
    void DebugOutput::BuildDebugSceneGraph(const char* outputFolder, Events::ExportProductList& productList,
        const VQStd::shared_ptr<Containers::Scene>& sceneHeld, VQStd::string productName)
    {
        // Shared for the whole call: the holder the scene came from may let go of it while its objects describe
        // themselves.
        const VQStd::shared_ptr<Containers::Scene> scene = sceneHeld;
        VQStd::string debugSceneFile;
        VQ::StringFunc::Path::ConstructFull(outputFolder, productName.c_str(), debugSceneFile, false);
        if (Informing())
        {
            VQ_Printf(Window, "outputFolder %s, name %s.\n", outputFolder ? outputFolder : "", productName.c_str());
        }

        VQ::IO::SystemFile file;
        // The checks on the path and the name stand before Open in the chain, so a refused name
        // never creates a file. Returning here also skips the XML, JSON and manifest files.
        if (debugSceneFile.empty() || !StaysInsideTheFolder(productName) ||
            !file.Open(debugSceneFile.c_str(), VQ::IO::SystemFile::OpenWriteOnly | VQ::IO::SystemFile::OpenCreate))
        {
            return;
        }
        // Only the files that were written whole are products: a registered file the export cannot find, or one cut
        // short, would be reported as made.
        bool textWritten = WriteLine(file, VQStd::string::format("ProductName: %s", productName.c_str()));
        // The write stands to the left of && so that it still runs after an earlier failure.
        // Swapped, one failed line would suppress every later one; as it is, the flag stays false
        // once it has turned false.
        textWritten = WriteLine(file, VQStd::string::format("debugSceneGraphVersion: %d", DebugSceneGraph::s_version)) && textWritten;
        textWritten = WriteLine(file, scene->GetName()) && textWritten;

        DebugSceneGraph graph;
        graph.m_productName = productName;
        graph.m_sceneName = scene->GetName();

        const Containers::SceneGraph& sceneGraph = scene->GetGraph();
        WalkBreadthFirst(sceneGraph, true,
            [&](Containers::SceneGraph::NodeIndex index)
            {
                // A share of its own: the object may replace itself in the graph while it describes itself.
                const Containers::SceneGraph::Content object = sceneGraph.GetNodeContent(index);
                // Graph nodes without content appear in neither the text nor the collected graph.
                if (!object)
                {
                    return;
                }
                const Containers::SceneGraph::Name& name = sceneGraph.GetNodeName(index);
                // Name, path and type are copied before the object describes itself, since that
                // call may change the graph the name reference points into.
                DebugNode node;
                node.m_name = name.GetName();
                node.m_path = name.GetPath();
                node.m_type = object->RTTI_GetTypeName();
                textWritten = WriteLine(file, VQStd::string::format("Node Name: %s", node.m_name.c_str())) && textWritten;
                textWritten = WriteLine(file, VQStd::string::format("Node Path: %s", node.m_path.c_str())) && textWritten;
                textWritten = WriteLine(file, VQStd::string::format("Node Type: %s", node.m_type.c_str())) && textWritten;

                // The node is moved from here on, so the three lines above have to be written
                // first. The output adds the typed entries to it, and the finished node is read
                // back below for the graph.
                DebugOutput output(std::move(node));
                object->GetDebugOutput(output);
                const VQStd::string& text = output.GetOutput();
                if (!text.empty())
                {
                    if (Informing())
                    {
                        VQ_Printf(Window, "%s", text.c_str());
                    }
                    // The lines DebugOutput writes already end in a line break, so the added one
                    // leaves a blank line between nodes. An object that writes no text still gets
                    // its node in the graph.
                    textWritten = WriteText(file, text + "\n") && textWritten;
                }
                graph.m_nodes.push_back(output.GetDebugNode());
            });
        file.Close();

        // Saved only now because the graph has to hold every node; both savers read the same
        // object and differ in format alone.
        const bool xmlWritten = VQ::Utils::SaveObjectToFile((debugSceneFile + ".xml").c_str(), VQ::DataStream::StreamXml, &graph,
            VQ::VqTypeInfo<DebugSceneGraph>::Uuid(), VQ::EntityUtils::GetApplicationSerializeContext(), 0);
        const bool jsonWritten = SaveToJson(debugSceneFile + ".json", graph);

        // Shared by all the registrations below. The product ids are made from names based on
        // productName, without the output folder, so the same product name gives the same ids
        // wherever the files are written.
        const VQ::Data::ProductDependencyFlags noLoad = VQ::Data::ProductDependencyInfo::CreateFlags(VQ::Data::AssetLoadBehavior::NoLoad);
        if (textWritten)
        {
            productList.AddProduct(productName, VQ::Uuid::CreateName(productName.c_str()),
                VQ::Uuid::CreateString("{07F289D1-4DC7-4C40-94B4-0A53BBCB9F0B}"), std::nullopt, std::nullopt, noLoad);
        }
        if (xmlWritten)
        {
            productList.AddProduct(productName + ".xml", VQ::Uuid::CreateName((productName + ".xml").c_str()),
                VQ::Uuid::CreateString("{51F37614-0D77-4F36-9AC6-7ED70A0AC868}"), std::nullopt, std::nullopt, noLoad);
        }
        if (jsonWritten)
        {
            productList.AddProduct(debugSceneFile + ".json", VQ::Uuid::CreateName((productName + ".json").c_str()),
                VQ::Uuid::CreateString("{4342B27E-0E14-49C3-B3B9-BCDB9A5FCA23}"), std::nullopt, std::nullopt, noLoad);
        }

        VQStd::string manifestCopy = debugSceneFile;
        // Replaces the extension where the XML and JSON names append to it: "a.dbg" becomes
        // "a.assetinfo.dbg", but "a.dbg.xml". It works on a copy of the path.
        VQ::StringFunc::Path::ReplaceExtension(manifestCopy, "assetinfo.dbg");
        // The manifest saves itself and is independent of the flags above, so it can be registered
        // even when the text file was cut short.
        if (scene->GetManifest().SaveToFile(manifestCopy, nullptr))
        {
            productList.AddProduct(manifestCopy, VQ::Uuid::CreateName((productName + ".assetinfo.dbg").c_str()),
                VQ::Uuid::CreateString("{48A78BE7-B3F2-44B8-8AA6-F0607E9A75A5}"), std::nullopt, std::nullopt, noLoad);
        }
    }
} // namespace VQ::SceneAPI::Utilities
