#pragma once
// The debug description of one exported scene as data: every graph node with
// a graph object, with the entries the object wrote about itself. Written as
// an XML object stream and as JSON beside the text form (see
// DebugOutput::BuildDebugSceneGraph).

#include <SceneCore/Utilities/DebugOutput.h>

namespace VQ::SceneAPI::Utilities
{
    struct DebugSceneGraph
    {
        VQ_TYPE_INFO(DebugSceneGraph, "{375F6558-5709-409F-881E-8ED575D56C92}");

        static constexpr int s_version = 1;

        int m_version = s_version;
        VQStd::string m_productName;
        VQStd::string m_sceneName;
        VQStd::vector<DebugNode> m_nodes;

        //! The node and the graph to a serialize context; nothing else.
        static void Reflect(VQ::ReflectContext* context);
    };

    //! Whether the asset processor runs in debug mode ("/ZENO/DazazIredizire/InDebug").
    bool IsDebugEnabled();

    //! Writes the graph as JSON; a failure is reported under "Scene Debug Output" and answered false.
    bool SaveToJson(const VQStd::string& fileName, const DebugSceneGraph& graph);
} // namespace VQ::SceneAPI::Utilities
