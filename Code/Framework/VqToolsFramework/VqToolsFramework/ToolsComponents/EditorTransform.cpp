/*
 * Registers the transform's fields for saving and for the inspector, and upgrades older data as it
 * is loaded. Reflect gives the serializer the converter along with the version number, so the
 * converter works on the raw element nodes and not on an EditorTransform. The two are tied by
 * element names: "Scale" and "UniformScale" in the converter must match the names of the fields in
 * Reflect.
 */
#include <VqToolsFramework/ToolsComponents/EditorTransform.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VqToolsFramework::Components
{
    namespace
    {
        //! Before version 3 the per-axis scale was the scale; its largest component stands in for it.
        bool ConvertEditorTransform(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& node)
        {
            // From version 3 on the data has a uniform scale of its own, which must not be derived
            // again.
            if (node.GetVersion() > 2)
            {
                return true;
            }
            VQ::Serialize::DataElementNode* scaleNode = node.FindSubElement(VQ::Serialize::NameCrc("Scale"));
            VQ::Vector3 scale;
            // Without a readable per-axis scale the element is still accepted, and m_uniformScale
            // keeps its default of 1.
            if (!scaleNode || !scaleNode->GetData(scale))
            {
                return true;
            }
            // A scale of (1, 2, 0.5) gives 2. The Scale element stays in the node, so m_scale
            // still loads as (1, 2, 0.5).
            const float largest = std::max({ scale.GetX(), scale.GetY(), scale.GetZ() });
            const int index = node.AddElement<float>(context, "UniformScale");
            // A negative index means that no element was added, so there is nothing to write to.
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
            // A further change to the saved layout needs a higher version here and a matching step
            // in the converter.
            serialize->Class<EditorTransform>()
                ->Version(3, &ConvertEditorTransform)
                ->Field("Translate", &EditorTransform::m_translate)
                ->Field("Rotate", &EditorTransform::m_rotate)
                ->Field("Scale", &EditorTransform::m_scale)
                ->Field("Locked", &EditorTransform::m_locked)
                ->Field("UniformScale", &EditorTransform::m_uniformScale);
            // The older per-axis scale and the lock itself have no row; the lock makes the three rows read-only.
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EditorTransform>("Values", "XYZ PYR")
                    ->DataElement(0, &EditorTransform::m_translate, "Translate", "本地位置(相对于父对象)(以米为单位).")
                    ->Attribute(VQ::Crc32("Step"), 0.1f)
                    ->Attribute(VQ::Crc32("Suffix"), " m")
                    ->Attribute(VQ::Crc32("Min"), -100000.0f)
                    ->Attribute(VQ::Crc32("Max"), 100000.0f)
                    ->Attribute(VQ::Crc32("SliceFlags"), 4)
                    ->Attribute(VQ::Crc32("ReadOnly"), &EditorTransform::m_locked)
                    ->DataElement(0, &EditorTransform::m_rotate, "Rotate", "局部旋转(相对于父对象)(以度为单位).")
                    ->Attribute(VQ::Crc32("Step"), 1.0f)
                    ->Attribute(VQ::Crc32("Suffix"), " deg")
                    ->Attribute(VQ::Crc32("ReadOnly"), &EditorTransform::m_locked)
                    ->Attribute(VQ::Crc32("SliceFlags"), 4)
                    ->DataElement(0, &EditorTransform::m_uniformScale, "Uniform Scale", "局部缩放比例")
                    ->Attribute(VQ::Crc32("Step"), 0.1f)
                    ->Attribute(VQ::Crc32("ReadOnly"), &EditorTransform::m_locked);
            }
        }
    }
} // namespace VqToolsFramework::Components
