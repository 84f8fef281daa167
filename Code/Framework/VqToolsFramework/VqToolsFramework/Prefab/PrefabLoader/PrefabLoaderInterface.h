#pragma once
// Reading templates from prefab files and writing them back. Found in the
// interface registry.

#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework::Prefab
{
    class PrefabLoaderInterface
    {
    public:
        VQ_RTTI(PrefabLoaderInterface, "{C7B4E8D2-5A19-4F63-8E0B-1D9A6C3F2B75}");
        virtual ~PrefabLoaderInterface() = default;

        //! The form under which templates are registered, '/' as separator.
        virtual VQ::IO::Path GenerateRelativePath(VQ::IO::PathView path) = 0;
        //! The invalid template id when the file or a prefab nested in it cannot be loaded.
        virtual TemplateId LoadTemplateFromFile(VQ::IO::PathView filePath) = 0;
        //! Writes the template's document to its own file.
        virtual bool SaveTemplate(TemplateId templateId) = 0;
        virtual bool SaveTemplateToFile(TemplateId templateId, VQ::IO::PathView absolutePath) = 0;
    };
} // namespace VqToolsFramework::Prefab
