#pragma once
// Three switches of a scene import that hosts reach through reflection: join
// scene nodes, merge duplicate meshes and extract embedded textures. All off
// by default; nothing in the scene core reads them.

#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneAPI
{
    class SceneImportSettings
    {
    public:
        VQ_RTTI(SceneImportSettings, "{C91CB428-5081-439B-AC40-6149624832D4}");

        virtual ~SceneImportSettings() = default;

        //! Version 1 with the three fields to a serialize context, and their
        //! editor labels when it has an edit context.
        static void Reflect(VQ::ReflectContext* context);

        bool m_optimizeScene = false;
        bool m_optimizeMeshes = false;
        bool m_extractEmbeddedTextures = false;
    };
} // namespace VQ::SceneAPI
