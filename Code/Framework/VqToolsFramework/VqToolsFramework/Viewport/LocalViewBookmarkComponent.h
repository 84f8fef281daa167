#pragma once
// Sits on a level's root container entity and names the per-user file that
// holds the level's view bookmarks. It only carries the name.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>

namespace VqToolsFramework
{
    class LocalViewBookmarkComponent : public Components::EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(LocalViewBookmarkComponent, "{28E5C3B7-3732-4EFB-985E-3F578A83A357}", Components::EditorComponentBase)

        //! Also reflects the bookmark record and its list, which the bookmark files store.
        static void Reflect(VQ::ReflectContext* context);

        const VQStd::string& GetLocalBookmarksFileName() const { return m_localBookmarksFileName; }
        void SetLocalBookmarksFileName(VQStd::string localBookmarksFileName) { m_localBookmarksFileName = std::move(localBookmarksFileName); }

    private:
        //! Empty until a bookmark file is first made for the level.
        VQStd::string m_localBookmarksFileName;
    };
} // namespace VqToolsFramework
