#include <VqToolsFramework/ToolsComponents/EditorTransform.h>

#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VqToolsFramework::Components
{
    namespace
    {
        //! Before version 3 the per-axis scale was the scale; its largest component stands in for it.
        bool ConvertEditorTransform(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& node)
        {
            if (node.GetVersion() > 2)
            {
                return true;
            }
            VQ::Serialize::DataElementNode* scaleNode = node.FindSubElement(VQ::Serialize::NameCrc("Scale"));
            VQ::Vector3 scale;
            if (!scaleNode || !scaleNode->GetData(scale))
            {
                return true;
            }
            const float largest = std::max({ scale.GetX(), scale.GetY(), scale.GetZ() });
            const int index = node.AddElement<float>(context, "UniformScale");
            if (index >= 0)
            {
                node.GetSubElement(index).SetData(context, largest);
            }
            return true;
        }
    } // namespace

    void EditorTransform::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorTransform>()
                ->Version(3, &ConvertEditorTransform)
                ->Field("Translate", &EditorTransform::m_translate)
                ->Field("Rotate", &EditorTransform::m_rotate)
                ->Field("Scale", &EditorTransform::m_scale)
                ->Field("Locked", &EditorTransform::m_locked)
                ->Field("UniformScale", &EditorTransform::m_uniformScale);
        }
    }
} // namespace VqToolsFramework::Components
