/*
 * Answers editor and asset buses from plain members that a test fills in, so slice saves can run
 * without an editor, an asset database or source control behind them. The catalog and the asset
 * processor share the relative product path as their common key: an id leads to a relative path in
 * one, and that path to a full source path in the other. A test may change the members between
 * calls, as each request looks at them anew. Overrides that play no part in this do nothing or
 * answer false.
 */
#pragma once
// Stand-ins for what the slice tooling asks outside itself: the asset
// processor's folders and paths, the asset catalog's ids by path, and a
// user-settings provider at category 0. Each connects while it lives.

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/SourceControl/SourceControlAPI.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace VqSliceTest
{
    // While the path table is empty, both path lookups answer false and leave the output string as
    // it was, which lets a test run the caller's handling of a file the asset processor does not
    // know.
    class AssetProcessorStandIn : public VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        AssetProcessorStandIn() { BusConnect(); }
        ~AssetProcessorStandIn() override { BusDisconnect(); }

        bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo&, VQStd::string&) override { return false; }
        // The list is handed over even when the answer is false, so a caller has to go by the
        // return value and not by the contents.
        bool GetAssetSafeFolders(VQStd::vector<VQStd::string>& folders) override
        {
            folders = m_safeFolders;
            return m_answerSafeFolders;
        }
        // Matches the full path as exact text: another letter case, another separator or an alias
        // such as @projectroot@ is a miss.
        bool GetRelativeProductPathFromFullSourceOrProductPath(const VQStd::string& fullPath, VQStd::string& relativePath) override
        {
            const auto found = m_relativePaths.find(fullPath.c_str());
            if (found == m_relativePaths.end())
            {
                return false;
            }
            relativePath = found->second.c_str();
            return true;
        }
        // Searches the table backwards, in the order of the full paths. Should two full paths
        // share one relative path, the one that sorts first is returned.
        bool GetFullSourcePathFromRelativeProductPath(const VQStd::string& relativePath, VQStd::string& fullPath) override
        {
            for (const auto& [full, relative] : m_relativePaths)
            {
                if (relative == relativePath.c_str())
                {
                    fullPath = full.c_str();
                    return true;
                }
            }
            return false;
        }

        VQStd::vector<VQStd::string> m_safeFolders;
        bool m_answerSafeFolders = true;
        std::map<std::string, std::string> m_relativePaths; //!< full path to relative product path
    };

    class CatalogStandIn : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        CatalogStandIn() { BusConnect(); }
        ~CatalogStandIn() override { BusDisconnect(); }

        // A null path is looked up as empty text, since a std::string must not be built from null.
        // An unknown path gives a default-made id and, because find is used, adds no entry to the
        // table.
        VQ::Data::AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType&, bool) override
        {
            const auto found = m_ids.find(path ? path : "");
            return found == m_ids.end() ? VQ::Data::AssetId() : found->second;
        }
        // Walks the table in path order, so an id listed under two paths is answered with the one
        // that sorts first; an unknown id gives an empty string.
        VQStd::string GetAssetPathById(const VQ::Data::AssetId& id) override
        {
            for (const auto& [path, known] : m_ids)
            {
                if (known == id)
                {
                    return path.c_str();
                }
            }
            return {};
        }

        std::map<std::string, VQ::Data::AssetId> m_ids; //!< relative product path to id
    };

    //! Source control that answers edit requests with the writable flag or
    //! without it, at once or when the test releases the held answers.
    class SourceControlStandIn : public VqToolsFramework::SourceControlCommandBus::Handler
    {
    public:
        using Callback = VqToolsFramework::SourceControlResponseCallback;
        using BulkCallback = VqToolsFramework::SourceControlResponseCallbackBulk;

        SourceControlStandIn() { BusConnect(); }
        ~SourceControlStandIn() override { BusDisconnect(); }

        // The request is noted before it is answered, so a held one is in the log as well. A
        // request for "a.slice" that allows several checkouts is noted as "a.slice multi".
        void RequestEdit(const char* path, bool allowMultiCheckout, const Callback& callback) override
        {
            m_editRequests.push_back(std::string(path) + (allowMultiCheckout ? " multi" : " single"));
            VqToolsFramework::SourceControlFileInfo info(path);
            if (m_writable)
            {
                info.SetFlag(VqToolsFramework::SourceControlFlags::Writeable);
            }
            if (m_hold)
            {
                // The answer is fixed at the time of the request: callback, file info and flag are
                // copied, so changing m_writable afterwards does not alter what is already held.
                m_held.push_back([callback, info, writable = m_writable]() { callback(writable, info); });
                return;
            }
            callback(m_writable, info);
        }
        void ReleaseHeld()
        {
            // The list is taken away before any answer runs. An answer may lead to another
            // RequestEdit, which would append to m_held and could invalidate the loop; this way
            // the new answer waits for the next release.
            auto held = std::move(m_held);
            for (auto& answer : held)
            {
                answer();
            }
        }

        void GetFileInfo(const char*, const Callback&) override {}
        void GetBulkFileInfo(const VQStd::unordered_set<VQStd::string>&, const BulkCallback&) override {}
        void RequestEditBulk(const VQStd::unordered_set<VQStd::string>&, bool, const BulkCallback&) override {}
        void RequestDelete(const char*, const Callback&) override {}
        void RequestDeleteExtended(const char*, bool, const Callback&) override {}
        void RequestDeleteBulk(const char*, const BulkCallback&) override {}
        void RequestDeleteBulkExtended(const char*, bool, const BulkCallback&) override {}
        void RequestRevert(const char*, const Callback&) override {}
        void RequestLatest(const char*, const Callback&) override {}
        void RequestRename(const char*, const char*, const Callback&) override {}
        void RequestRenameExtended(const char*, const char*, bool, const Callback&) override {}
        void RequestRenameBulk(const char*, const char*, const BulkCallback&) override {}
        void RequestRenameBulkExtended(const char*, const char*, bool, const BulkCallback&) override {}

        // Decides both the flag in the file info and the success argument of the callback, so the
        // two always agree.
        bool m_writable = true;
        bool m_hold = false;
        std::vector<std::string> m_editRequests;
        // Answers still held when the object is destroyed are dropped without being called.
        std::vector<std::function<void()>> m_held;
    };

    //! The local user-settings provider, empty, for the lifetime of the object.
    class LocalUserSettings
    {
    public:
        // Tied to the object's lifetime, so a test that leaves early through a failed ASSERT still
        // deactivates the provider.
        LocalUserSettings() { m_provider.Activate(VQ::UserSettings::CT_LOCAL); }
        ~LocalUserSettings() { m_provider.Deactivate(); }

    private:
        VQ::UserSettingsProvider m_provider;
    };
} // namespace VqSliceTest
