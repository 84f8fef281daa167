#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Module/Environment.h>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        VQ::EnvironmentVariable<EntryCache*>& Variable()
        {
            static VQ::EnvironmentVariable<EntryCache*> s_variable;
            return s_variable;
        }

        template<class Container>
        void Reset(Container& container)
        {
            Container fresh(1);
            fresh.max_load_factor(4.0f);
            container.swap(fresh);
        }
    } // namespace

    EntryCache::EntryCache()
    {
        Clear();
    }

    void EntryCache::Clear()
    {
        Reset(m_scanFolderIdMap);
        Reset(m_fileIdMap);
        Reset(m_sourceUuidMap);
        Reset(m_sourceIdMap);
        Reset(m_folderUuidMap);
        Reset(m_productAssetIdMap);
        Reset(m_scanFolderPathMap);
        Reset(m_pathToFileIdMap);
        Reset(m_dirtyThumbnailEntries);
    }

    void EntryCache::CreateInstance()
    {
        auto& variable = Variable();
        if (!variable.IsConstructed())
        {
            variable = VQ::Environment::CreateVariable<EntryCache*>(s_environmentVariableName, nullptr);
        }
        if (*variable)
        {
            VQ_Assert(false, "You may not Create instance twice.");
            return;
        }
        *variable = new EntryCache();
    }

    void EntryCache::DestroyInstance()
    {
        auto& variable = Variable();
        if (!variable.IsConstructed())
        {
            variable = VQ::Environment::FindVariable<EntryCache*>(s_environmentVariableName);
        }
        if (!variable.IsConstructed())
        {
            VQ_Assert(false, "Invalid call to DestroyInstance - no instance exists.");
            return;
        }
        if (!*variable)
        {
            VQ_Assert(false, "You can only call DestroyInstance if you have called CreateInstance.");
            return;
        }
        EntryCache* cache = *variable;
        *variable = nullptr;
        cache->Clear();
        delete cache;
    }

    EntryCache* EntryCache::GetInstance()
    {
        auto& variable = Variable();
        if (!variable.IsConstructed())
        {
            variable = VQ::Environment::FindVariable<EntryCache*>(s_environmentVariableName);
        }
        return variable.IsConstructed() ? *variable : nullptr;
    }
} // namespace VqToolsFramework::AssetBrowser
