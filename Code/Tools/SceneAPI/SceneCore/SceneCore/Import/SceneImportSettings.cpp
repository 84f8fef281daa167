/*
 * Registers the import switches in two stages: first as versioned fields for storage, then, where
 * the same serialize context carries an edit context, as labelled entries for an editor's property
 * view. Each stage returns early when its context is absent, so a host without an editor still
 * gets the stored form. Only the class layout is declared here; no settings object is created or
 * read.
 */
#include <SceneCore/Import/SceneImportSettings.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI
{
    void SceneImportSettings::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // The quoted names are the keys that stored data is matched by, separate from the member
        // names: a member can be renamed freely, a key cannot without converting older data.
        serialize->Class<SceneImportSettings>()
            ->Version(1)
            ->Field("OptimizeScene", &SceneImportSettings::m_optimizeScene)
            ->Field("OptimizeMeshes", &SceneImportSettings::m_optimizeMeshes)
            ->Field("ExtractEmbeddedTextures", &SceneImportSettings::m_extractEmbeddedTextures);

        VQ::EditContext* edit = serialize->GetEditContext();
        if (!edit)
        {
            return;
        }
        // ShowChildrenOnly is the value of the Visibility attribute rather than an id, so it alone
        // is wrapped in a Crc32 when passed below.
        constexpr VQ::u32 EditorData = 0xF44F1A1D;
        constexpr VQ::u32 AutoExpand = 0x306FF5C0;
        constexpr VQ::u32 Visibility = 0x518E4300;
        constexpr VQ::u32 ShowChildrenOnly = 0xEF428F20;
        constexpr VQ::u32 DefaultHandler = 0;
        edit->Class<SceneImportSettings>("Import Settings", "")
            ->ClassElement(EditorData, "")
            ->Attribute(AutoExpand, true)
            ->Attribute(Visibility, VQ::Crc32(ShowChildrenOnly))
            ->DataElement(DefaultHandler, &SceneImportSettings::m_optimizeScene, "Collapse/Join Scene Nodes",
                "Nodes without animations, bones, lights, or cameras assigned are collapsed and joined. This is useful for non-optimized "
                "files that have hundreds or thousands of nodes within them that aren't needed to remain separate in ZENO. This should "
                "not be used on files where the nodes need to remain separate for individual submesh control and transformations.",
                "")
            ->DataElement(DefaultHandler, &SceneImportSettings::m_optimizeMeshes, "Merge Duplicate Meshes",
                "Non-instanced unskinned meshes with the same vertices and faces are merged into instanced meshes. This will reduce the "
                "number of draw calls in the scene.",
                "")
            ->DataElement(DefaultHandler, &SceneImportSettings::m_extractEmbeddedTextures, "Extract Embedded Textures",
                "Extract textures embedded in the scene file and write them into the directory of the source scene.", "");
    }
} // namespace VQ::SceneAPI
