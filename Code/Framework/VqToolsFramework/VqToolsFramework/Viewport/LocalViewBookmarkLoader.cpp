#include <VqToolsFramework/Viewport/LocalViewBookmarkLoader.h>

#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Template/Template.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/Viewport/LocalViewBookmarkComponent.h>
#include <VqToolsFramework/ViewportSelection/EditorCameraRequestBus.h>

#include <VqFramework/Viewport/CameraSystem.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/ContainedWrite.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/MathUtils.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/Internal/SettingsKeyAliases.h>
#include <VqCore/Settings/Internal/SettingsText.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>
#include <VqCore/Utils/EnginePaths.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include <sys/stat.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr int BookmarkCount = 12;
        constexpr VQStd::string_view MergeRoot = "/ZENO/ViewBookmarks";
        constexpr const char* Window = "LocalViewBookmarkLoader";
        using Key = VQStd::fixed_string<1024>;
        using Registry = VQ::SettingsRegistryInterface;

        Registry* GetRegistry()
        {
            return VQ::Interface<Registry>::Get();
        }

        VQStd::vector<ViewBookmark> DefaultBookmarks()
        {
            return VQStd::vector<ViewBookmark>(BookmarkCount);
        }

        //! The key of the file's working copy with the suffix; false when it does not fit in 1024 characters.
        //! The file name is one part of the key whatever it holds: its '~' and '/' are escaped.
        bool MakeKey(Key& key, const VQ::IO::PathView& fileName, const char* suffix)
        {
            VQStd::string text;
            VQ::SettingsInternal::AppendJsonPointerToken(text, fileName.Native());
            text.append(suffix);
            if (text.size() > 1024)
            {
                return false;
            }
            key.assign(text.data(), text.size());
            return true;
        }

        //! A key part as the name it stands for: "~0" is '~' and "~1" is '/'.
        VQStd::string UnescapeKeyPart(VQStd::string_view part)
        {
            VQStd::string name;
            for (std::size_t i = 0; i < part.size(); ++i)
            {
                if (part[i] == '~' && i + 1 < part.size() && (part[i + 1] == '0' || part[i + 1] == '1'))
                {
                    name.push_back(part[++i] == '0' ? '~' : '/');
                }
                else
                {
                    name.push_back(part[i]);
                }
            }
            return name;
        }

        //! The working copy of a file lives at the registry's root under the file's name, and every write dumps and
        //! removes what is there. A name from the level that is also that of other settings (the engine's, those
        //! above the merged files) would have them written into the file and then removed: such a name is refused.
        //! What a working copy holds is its two members; anything else under the name is not one. A legacy root
        //! name is refused whatever it holds: the keys below it are stored under another root, so the copy would be
        //! written there, among the settings of that root, while the dump and the removal find nothing.
        bool NamesOtherSettings(Registry& registry, const VQ::IO::PathView& fileName)
        {
            for (const VQ::SettingsInternal::KeyAlias& alias : VQ::SettingsInternal::KeyAliases)
            {
                const VQStd::string_view legacy = alias.m_legacyPrefix.substr(1);
                if (fileName.Native() == legacy.substr(0, legacy.find('/')))
                {
                    return true;
                }
            }
            Key key;
            if (!MakeKey(key, fileName, ""))
            {
                return false;
            }
            const VQStd::string_view keyView(key.c_str(), key.size());
            const Registry::Type type = registry.GetType(keyView).m_type;
            if (type == Registry::Type::NoType)
            {
                return false;
            }
            if (type != Registry::Type::Object)
            {
                return true;
            }
            bool other = false;
            VQ::SettingsRegistryVisitorUtils::VisitObject(registry,
                [&other](const Registry::VisitArgs& args)
                {
                    if (args.m_fieldName != "LocalBookmarks" && args.m_fieldName != "LastKnownLocation")
                    {
                        other = true;
                        return Registry::VisitResponse::Done;
                    }
                    return Registry::VisitResponse::Skip;
                },
                keyView);
            return other;
        }

        bool RefusedAsOtherSettings(Registry& registry, const VQ::IO::PathView& fileName)
        {
            if (!NamesOtherSettings(registry, fileName))
            {
                return false;
            }
            const VQStd::string_view name = fileName.Native();
            VQ_Error(Window, false, "Refused to use Local View Bookmark file \"%.*s\": the name is that of other settings",
                static_cast<int>(name.size()), name.data());
            return true;
        }

        VQStd::string BookmarkFolder() { return VQStd::string(VQ::Utils::GetProjectUserPath().c_str()) + "/Registry/ViewBookmarks"; }

        //! The bookmark file's full path in the project user folder; false when it does not fit in 1024 characters
        //! or when the name, which comes from the level, is no plain file name of that folder.
        bool FullPath(VQ::IO::FixedMaxPath& path, const VQ::IO::PathView& fileName)
        {
            const VQStd::string full = BookmarkFolder() + "/" + VQStd::string(fileName.Native());
            if (full.size() >= VQ::IO::SystemFile::MaxNameLength || fileName.empty() || VQ::IO::CheckPlainName(fileName.Native()))
            {
                return false;
            }
            path = VQ::IO::FixedMaxPath(VQStd::string_view(full));
            return true;
        }

        //! Splits the text after the last '/' off the path; false when there is no '/' left.
        bool SplitLast(VQStd::string_view& path, VQStd::string_view& token)
        {
            const std::size_t slash = path.rfind('/');
            if (slash == VQStd::string_view::npos)
            {
                return false;
            }
            token = path.substr(slash + 1);
            path = path.substr(0, slash);
            return true;
        }

        bool ParseInt(VQStd::string_view text, int& value)
        {
            if (text.empty() || text.size() > 9)
            {
                return false;
            }
            int parsed = 0;
            for (char c : text)
            {
                if (c < '0' || c > '9')
                {
                    return false;
                }
                parsed = parsed * 10 + (c - '0');
            }
            value = parsed;
            return true;
        }

        //! JSON has no form for an infinity or not-a-number: the serializer writes an empty object in the place of the
        //! vector, which reads back as the origin, so such a bookmark would be saved as success and come back elsewhere.
        bool Storable(const ViewBookmark& bookmark)
        {
            return bookmark.IsFinite();
        }

        //! Puts the value under the suffix back in the working copy the way the merged file holds it.
        void KeepAsRead(Registry& registry, const VQ::IO::PathView& fileName, const VQStd::string& suffix)
        {
            Key key;
            if (!MakeKey(key, fileName, suffix.c_str()))
            {
                return;
            }
            const VQStd::string_view keyView(key.c_str(), key.size());
            const VQStd::string merged = VQStd::string(MergeRoot) + VQStd::string(keyView);
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            if (VQ::SettingsRegistryMergeUtils::DumpSettingsRegistryToStream(registry, merged, stream, {}))
            {
                registry.MergeSettings(VQStd::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    Registry::Format::JsonMergePatch, keyView);
            }
        }

        //! The dumped file content with the members of the file as it is that carry other names than the file. They
        //! are never read into the working copy (a file renamed, a component's name edited, a member added by hand),
        //! yet they are the person's bookmarks: written from the working copy alone, the file would lose them.
        VQStd::string WithOtherMembersOf(const VQStd::string& dumped, VQStd::string_view previous, VQStd::string_view ownName)
        {
            rapidjson::Document old;
            old.Parse(previous.data(), previous.size());
            if (old.HasParseError() || !old.IsObject())
            {
                return dumped;
            }
            rapidjson::Document merged;
            merged.Parse(dumped.data(), dumped.size());
            if (merged.HasParseError() || !merged.IsObject())
            {
                return dumped;
            }
            bool kept = false;
            for (const auto& member : old.GetObject())
            {
                const VQStd::string_view memberName(member.name.GetString(), member.name.GetStringLength());
                if (memberName == ownName || merged.HasMember(member.name))
                {
                    continue;
                }
                merged.AddMember(rapidjson::Value(member.name, merged.GetAllocator()), rapidjson::Value(member.value, merged.GetAllocator()),
                    merged.GetAllocator());
                kept = true;
            }
            if (!kept)
            {
                return dumped;
            }
            rapidjson::StringBuffer buffer;
            rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
            merged.Accept(writer);
            return VQStd::string(buffer.GetString(), buffer.GetSize());
        }

        ViewBookmark BookmarkFromCamera(const VqFramework::CameraState& camera)
        {
            ViewBookmark bookmark;
            bookmark.m_position = camera.m_position;
            const VQ::Vector3 radians = VqFramework::EulerAngles(VQ::Matrix3x3::CreateFromColumns(camera.m_side, camera.m_forward, camera.m_up));
            bookmark.m_rotation = VQ::Vector3(radians.GetX() * 180.0f / VQ::Constants::Pi, radians.GetY() * 180.0f / VQ::Constants::Pi,
                radians.GetZ() * 180.0f / VQ::Constants::Pi);
            return bookmark;
        }

        VQStd::optional<ViewBookmark> ActiveCameraState(VqFramework::CameraState& camera)
        {
            bool found = false;
            EditorCameraRequestBus::BroadcastResult(found, &EditorCameraRequests::GetActiveCameraState, camera);
            return found ? VQStd::optional<ViewBookmark>(ViewBookmark()) : std::nullopt;
        }

        bool DefaultWrite(const VQ::IO::PathView& fileName, VQStd::string_view content,
            const VQStd::function<bool(VQ::IO::GenericStream&, const VQStd::string&)>& writer)
        {
            VQ::IO::FixedMaxPath path;
            if (!FullPath(path, fileName))
            {
                VQ_Warning(Window, false, "Unable to save Local View Bookmark file to path \"%.*s\"\n", static_cast<int>(fileName.Native().size()),
                    fileName.Native().data());
                return false;
            }
            // Written whole and renamed over the old file: a link planted at its name is replaced, never followed.
            VQStd::vector<char> bytes;
            VQ::IO::BasicByteContainerStream<VQStd::vector<char>> stream(&bytes);
            VQStd::string error;
            const bool written = writer(stream, VQStd::string(content)) &&
                VQ::IO::WriteContainedFile(BookmarkFolder().c_str(), fileName.Native(), bytes.data(), bytes.size(), error);
            if (!written)
            {
                VQ_Warning(Window, false, "Unable to save Local View Bookmark file to path \"%s\": %s\n", path.c_str(), error.c_str());
            }
            return written;
        }

        VQStd::vector<char> DefaultRead(const VQ::IO::PathView& fileName)
        {
            VQ::IO::FixedMaxPath path;
            if (!FullPath(path, fileName))
            {
                return {};
            }
            const VQ::u64 length = VQ::IO::SystemFile::Exists(path.c_str()) ? VQ::IO::SystemFile::Length(path.c_str()) : 0;
            // Twelve bookmarks and a location take a few kilobytes. A file claiming far more (a sparse file, something
            // else under the name) is not read whole: its buffer would take memory the process does not have.
            constexpr VQ::u64 MostBytes = 16 * 1024 * 1024;
            if (length > MostBytes)
            {
                VQ_Error(Window, false, "Local View Bookmark file \"%.*s\" is too large to be one and is not read",
                    static_cast<int>(fileName.Native().size()), fileName.Native().data());
                return {};
            }
            VQStd::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
            if (length == 0 || VQ::IO::SystemFile::Read(path.c_str(), buffer.data(), length) != length)
            {
                return {};
            }
            return buffer;
        }

        bool DefaultExists(const VQ::IO::PathView& fileName)
        {
            VQ::IO::FixedMaxPath path;
            if (!FullPath(path, fileName))
            {
                return false;
            }
            // Opened for reading, a FIFO would wait for a writer. What is no regular file holds no bookmarks:
            // the defaults written next replace it.
            struct stat status;
            if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            {
                return false;
            }
            VQ::IO::SystemFile file;
            if (VQ::IO::SystemFile::Exists(path.c_str()))
            {
                file.Open(path.c_str(), VQ::IO::SystemFile::OpenReadOnly);
            }
            else
            {
                file.Open(path.c_str(),
                    VQ::IO::SystemFile::OpenReadWrite | VQ::IO::SystemFile::OpenCreate | VQ::IO::SystemFile::OpenCreatePath |
                        VQ::IO::SystemFile::OpenTruncate);
            }
            return file.IsOpen() && file.Length() != 0;
        }
    } // namespace

    Registry::VisitResponse ViewBookmarkVisitor::Traverse(const Registry::VisitArgs& /*visitArgs*/, Registry::VisitAction /*action*/)
    {
        return Registry::VisitResponse::Continue;
    }

    void ViewBookmarkVisitor::Visit(const Registry::VisitArgs& visitArgs, double value)
    {
        VQStd::string_view path = visitArgs.m_jsonKeyPath;
        VQStd::string_view token;
        VQStd::string_view property;
        VQStd::string_view slotOrLocation;
        if (!SplitLast(path, token) || !SplitLast(path, property) || !SplitLast(path, slotOrLocation))
        {
            return;
        }
        const bool isLocation = slotOrLocation == "LastKnownLocation";
        if (!isLocation && (!SplitLast(path, token) || token != "LocalBookmarks"))
        {
            return;
        }
        VQStd::string_view fileName;
        if (!SplitLast(path, fileName) || path != VQStd::string_view(m_rootKey.c_str(), m_rootKey.size()) || fileName.empty())
        {
            return;
        }
        const auto entry = m_bookmarkMap.find(UnescapeKeyPart(fileName));
        if (entry == m_bookmarkMap.end())
        {
            return;
        }

        ViewBookmark* target = nullptr;
        int slot = -1;
        if (isLocation)
        {
            if (!entry->second.m_lastKnownLocation)
            {
                entry->second.m_lastKnownLocation = ViewBookmark();
            }
            target = &*entry->second.m_lastKnownLocation;
        }
        else
        {
            if (!ParseInt(slotOrLocation, slot) || slot >= static_cast<int>(entry->second.m_localBookmarks.size()))
            {
                VQ_Assert(false, "Bookmark index is out of bounds");
                return;
            }
            target = &entry->second.m_localBookmarks[static_cast<std::size_t>(slot)];
        }

        int component = -1;
        ParseInt(visitArgs.m_fieldName, component);
        VQ::Vector3* vector = property == "Position" ? &target->m_position : property == "Rotation" ? &target->m_rotation : nullptr;
        if (!vector)
        {
            return;
        }
        if (component < 0 || component > 2)
        {
            VQ_Error(Window, false, "Trying to set an invalid index in a Vector3, index = %d", component);
            return;
        }
        // A hand-edited coordinate past the float range has no float to become. Left at 0, the camera would go
        // where the file never said: the bookmark is marked and loads nothing.
        const auto coordinate = VQ::NumberConversion::ToFloat(value);
        if (!coordinate.IsSuccess())
        {
            if (isLocation)
            {
                entry->second.m_locationPastFloatRange = true;
            }
            else
            {
                entry->second.m_slotsPastFloatRange.push_back(slot);
            }
            return;
        }
        vector->SetElement(component, coordinate.GetValue());
    }

    void ViewBookmarkVisitor::Visit(const Registry::VisitArgs& visitArgs, VQ::s64 value)
    {
        Visit(visitArgs, static_cast<double>(value));
    }

    void ViewBookmarkVisitor::Visit(const Registry::VisitArgs& visitArgs, VQ::u64 value)
    {
        Visit(visitArgs, static_cast<double>(value));
    }

    LocalViewBookmarkLoader::~LocalViewBookmarkLoader()
    {
        UnregisterViewBookmarkInterface();
    }

    void LocalViewBookmarkLoader::RegisterViewBookmarkInterface()
    {
        // A second activation keeps the file functions a caller installed since the first.
        if (VQ::Interface<ViewBookmarkInterface>::Get() == this)
        {
            return;
        }
        VQ::Interface<ViewBookmarkInterface>::Register(this);
        VQ::Interface<ViewBookmarkPersistInterface>::Register(this);
        OverrideStreamWriteFn(&DefaultWrite);
        OverrideStreamReadFn(&DefaultRead);
        OverrideFileExistsFn(&DefaultExists);
    }

    void LocalViewBookmarkLoader::UnregisterViewBookmarkInterface()
    {
        if (VQ::Interface<ViewBookmarkPersistInterface>::Get() == this)
        {
            VQ::Interface<ViewBookmarkPersistInterface>::Unregister(this);
        }
        if (VQ::Interface<ViewBookmarkInterface>::Get() == this)
        {
            VQ::Interface<ViewBookmarkInterface>::Unregister(this);
        }
    }

    void LocalViewBookmarkLoader::OverrideStreamWriteFn(StreamWriteFn streamWriteFn)
    {
        m_streamWriteFn = std::move(streamWriteFn);
    }

    void LocalViewBookmarkLoader::OverrideStreamReadFn(StreamReadFn streamReadFn)
    {
        m_streamReadFn = std::move(streamReadFn);
    }

    void LocalViewBookmarkLoader::OverrideFileExistsFn(FileExistsFn fileExistsFn)
    {
        m_fileExistsFn = std::move(fileExistsFn);
    }

    bool LocalViewBookmarkLoader::Write(VQ::IO::GenericStream& genericStream, VQStd::string_view content)
    {
        return genericStream.Write(content.size(), content.data()) == content.size();
    }

    LocalViewBookmarkComponent* LocalViewBookmarkLoader::FindOrCreateLocalViewBookmarkComponent()
    {
        auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get();
        if (!ownership)
        {
            return nullptr;
        }
        Prefab::InstanceOptionalReference root = ownership->GetRootPrefabInstance();
        const VQ::EntityId containerId = root ? root->get().GetContainerEntityId() : VQ::EntityId();
        if (!containerId.IsValid())
        {
            return nullptr;
        }
        VQ::Entity* container = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(container, &VQ::ComponentApplicationRequests::FindEntity, containerId);
        if (!container)
        {
            return nullptr;
        }

        auto* component = container->FindComponent<LocalViewBookmarkComponent>();
        {
            ScopedUndoBatch batch("SetupLocalViewBookmarks");
            if (!component)
            {
                ScopedUndoBatch::MarkEntityDirty(containerId);
                // Stopped only to take the component: a container that was not running (a level being set up) is
                // neither started by this nor stopped twice.
                const bool wasActive = container->GetState() == VQ::Entity::State::Active;
                if (wasActive)
                {
                    container->Deactivate();
                }
                component = new LocalViewBookmarkComponent();
                if (!container->AddComponent(component))
                {
                    delete component;
                    component = nullptr;
                }
                if (wasActive)
                {
                    container->Activate();
                }
                if (!component)
                {
                    VQ_Assert(false, "Couldn't create LocalViewBookmarkComponent.");
                    return nullptr;
                }
            }
            if (component->GetLocalBookmarksFileName().empty())
            {
                ScopedUndoBatch::MarkEntityDirty(containerId);
                component->SetLocalBookmarksFileName(VQStd::string(GenerateBookmarkFileName().Native()));
            }
        }

        const VQ::IO::PathView fileName(component->GetLocalBookmarksFileName());
        Registry* registry = GetRegistry();
        if (registry && RefusedAsOtherSettings(*registry, fileName))
        {
            return nullptr;
        }
        // Without a name (a level without a template) every file operation would address the bookmark folder itself.
        if (fileName.empty() || (m_fileExistsFn && m_fileExistsFn(fileName)))
        {
            return component;
        }
        if (!registry)
        {
            VQ_Error(Window, false, "Unable to access global settings registry.");
            return nullptr;
        }
        Key key;
        const VQStd::vector<ViewBookmark> defaults = DefaultBookmarks();
        if (!MakeKey(key, fileName, "/LocalBookmarks") || !registry->SetObject(key, &defaults, VQ::VqTypeInfo<VQStd::vector<ViewBookmark>>::Uuid()))
        {
            VQ_Error(Window, false, "SetObject for \"%s\" failed", key.c_str());
            return nullptr;
        }
        WriteViewBookmarksSettingsRegistryToFile(fileName);
        return component;
    }

    LocalViewBookmarkComponent* LocalViewBookmarkLoader::FindComponentFor(const char* operation)
    {
        LocalViewBookmarkComponent* component = FindOrCreateLocalViewBookmarkComponent();
        if (!component || component->GetLocalBookmarksFileName().empty())
        {
            VQ_Error(Window, false, "%s - Couldn't find or create LocalViewBookmarkComponent.", operation);
            return nullptr;
        }
        return component;
    }

    bool LocalViewBookmarkLoader::WriteViewBookmarksSettingsRegistryToFile(const VQ::IO::PathView& fileName)
    {
        Registry* registry = GetRegistry();
        if (!registry)
        {
            VQ_Error(Window, false, "Unable to access global settings registry. Editor Preferences cannot be saved");
            return false;
        }
        const VQStd::string_view name = fileName.Native();
        // The name comes from the level: the file is one of the bookmark folder, never a path out of it.
        if (const char* refused = VQ::IO::CheckPlainName(name))
        {
            VQ_Error(Window, false, "Refused to save Local View Bookmark file \"%.*s\": %s", static_cast<int>(name.size()), name.data(), refused);
            return false;
        }
        if (RefusedAsOtherSettings(*registry, fileName))
        {
            return false;
        }
        Key key;
        if (!MakeKey(key, fileName, ""))
        {
            // A key cut short could name other data: neither dump nor remove anything.
            VQ_Error(Window, false, "Unable to dump SettingsRegistry to stream \"%.*s\"\n", static_cast<int>(name.size()), name.data());
            return false;
        }

        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        VQ::SettingsRegistryMergeUtils::DumperSettings settings;
        settings.m_prettify = true;
        const VQStd::string_view keyView(key.c_str(), key.size());
        // The key, the objects above it and everything below it: whole path parts only, so that another
        // member whose name merely begins with the same characters is not written into this file.
        settings.m_keyFilter = [keyView](VQStd::string_view path)
        {
            if (path.size() <= keyView.size())
            {
                return keyView.substr(0, path.size()) == path && (path.size() == keyView.size() || keyView[path.size()] == '/');
            }
            return path.substr(0, keyView.size()) == keyView && path[keyView.size()] == '/';
        };
        if (!VQ::SettingsRegistryMergeUtils::DumpSettingsRegistryToStream(*registry, "", stream, settings))
        {
            VQ_Error(Window, false, "Unable to dump SettingsRegistry to stream \"%.*s\"\n", static_cast<int>(name.size()), name.data());
            return false;
        }
        VQStd::string content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (m_streamReadFn)
        {
            const VQStd::vector<char> previous = m_streamReadFn(fileName);
            content = WithOtherMembersOf(
                content, VQStd::string_view(previous.data(), previous.empty() ? 0 : strnlen(previous.data(), previous.size())), name);
        }
        const bool written = m_streamWriteFn &&
            m_streamWriteFn(fileName, content,
                [this](VQ::IO::GenericStream& out, const VQStd::string& text) { return Write(out, text); });
        if (!written)
        {
            VQ_Warning(Window, false, "Unable to save Local View Bookmark file to path \"%.*s\"\n", static_cast<int>(name.size()), name.data());
        }
        registry->Remove(keyView);
        return written;
    }

    bool LocalViewBookmarkLoader::ReadViewBookmarksSettingsRegistryFromFile(const VQ::IO::PathView& fileName)
    {
        Registry* registry = GetRegistry();
        if (!registry)
        {
            VQ_Error(Window, false, "Unable to access global settings registry. Editor Preferences cannot be saved");
            return false;
        }
        if (RefusedAsOtherSettings(*registry, fileName))
        {
            return false;
        }
        const VQStd::vector<char> bytes = m_streamReadFn ? m_streamReadFn(fileName) : VQStd::vector<char>();
        const VQStd::string_view text(bytes.data(), bytes.empty() ? 0 : strnlen(bytes.data(), bytes.size()));
        // The file is the whole truth about its bookmarks. Merged over what an earlier read left at the anchor, a
        // location the file no longer holds (deleted, replaced, edited by hand) would load and be written back.
        if (Key merged; MakeKey(merged, fileName, ""))
        {
            registry->Remove(VQStd::string(MergeRoot) + merged.c_str());
        }
        if (!registry->MergeSettings(text, Registry::Format::JsonMergePatch, MergeRoot))
        {
            // Nor is an earlier read's working copy the file's any more: no write may take it for the file.
            if (Key working; MakeKey(working, fileName, ""))
            {
                registry->Remove(VQStd::string_view(working.c_str(), working.size()));
            }
            m_localBookmarks.clear();
            m_lastKnownLocation.reset();
            m_slotsPastFloatRange.clear();
            m_locationPastFloatRange = false;
            return false;
        }

        ViewBookmarkVisitor visitor;
        const bool visited = VQ::SettingsRegistryVisitorUtils::VisitObject(*registry,
            [&visitor, registry](const Registry::VisitArgs& args)
            {
                const VQStd::string member(args.m_fieldName);
                if (visitor.m_bookmarkMap.find(member) == visitor.m_bookmarkMap.end())
                {
                    ViewBookmarks bookmarks;
                    bookmarks.m_localBookmarks = DefaultBookmarks();
                    visitor.m_bookmarkMap.emplace(member, std::move(bookmarks));
                    registry->Visit(visitor, args.m_jsonKeyPath);
                }
                return Registry::VisitResponse::Continue;
            },
            MergeRoot);
        if (!visited)
        {
            return false;
        }

        const ViewBookmarks& entry = visitor.m_bookmarkMap[VQStd::string(fileName.Native())];
        m_localBookmarks = entry.m_localBookmarks;
        m_lastKnownLocation = entry.m_lastKnownLocation;
        m_slotsPastFloatRange = entry.m_slotsPastFloatRange;
        m_locationPastFloatRange = entry.m_locationPastFloatRange;

        Key key;
        if (MakeKey(key, fileName, "/LocalBookmarks"))
        {
            registry->SetObject(key, &m_localBookmarks, VQ::VqTypeInfo<VQStd::vector<ViewBookmark>>::Uuid());
        }
        if (m_lastKnownLocation && MakeKey(key, fileName, "/LastKnownLocation"))
        {
            registry->SetObject(key, &*m_lastKnownLocation, VQ::VqTypeInfo<ViewBookmark>::Uuid());
        }
        // A marked bookmark holds 0 in the working copy where the file has a coordinate no float keeps. Every save
        // writes the whole working copy, so it takes such a bookmark as the file holds it.
        for (const int slot : m_slotsPastFloatRange)
        {
            KeepAsRead(*registry, fileName, "/LocalBookmarks/" + std::to_string(slot));
        }
        if (m_locationPastFloatRange)
        {
            KeepAsRead(*registry, fileName, "/LastKnownLocation");
        }
        return true;
    }

    bool LocalViewBookmarkLoader::ReadBeforeChanging(const VQ::IO::PathView& fileName)
    {
        if (ReadViewBookmarksSettingsRegistryFromFile(fileName))
        {
            return true;
        }
        // A file that does not read (a hand edit gone wrong) still holds the person's bookmarks: written over, they
        // would all be lost for the one change. It stays as it is until it reads again.
        const VQStd::string_view name = fileName.Native();
        VQ_Error(Window, false, "Local View Bookmark file \"%.*s\" could not be read and is not written over", static_cast<int>(name.size()),
            name.data());
        return false;
    }

    bool LocalViewBookmarkLoader::SaveBookmarkAtIndex(const ViewBookmark& bookmark, int index)
    {
        if (index < 0 || index >= BookmarkCount)
        {
            VQ_Error(Window, false, "Attempting to save bookmark at invalid index");
            return false;
        }
        Registry* registry = GetRegistry();
        if (!registry)
        {
            VQ_Error(Window, false, "Unable to access global settings registry. Editor Preferences cannot be saved");
            return false;
        }
        LocalViewBookmarkComponent* component = FindComponentFor("SaveBookmarkAtIndex");
        if (!component)
        {
            return false;
        }
        const VQ::IO::PathView fileName(component->GetLocalBookmarksFileName());
        if (!ReadBeforeChanging(fileName))
        {
            return false;
        }
        Key key;
        const VQStd::string suffix = "/LocalBookmarks/" + std::to_string(index);
        if (!Storable(bookmark) || !MakeKey(key, fileName, suffix.c_str()) ||
            !registry->SetObject(key, &bookmark, VQ::VqTypeInfo<ViewBookmark>::Uuid()))
        {
            VQ_Error(Window, false, "Couldn't save View Bookmark at index %d", index);
            return false;
        }
        return WriteViewBookmarksSettingsRegistryToFile(fileName);
    }

    bool LocalViewBookmarkLoader::SaveLastKnownLocation(const ViewBookmark& bookmark)
    {
        LocalViewBookmarkComponent* component = FindComponentFor("SaveLastKnownLocation");
        if (!component)
        {
            return false;
        }
        const VQ::IO::PathView fileName(component->GetLocalBookmarksFileName());
        if (!ReadBeforeChanging(fileName))
        {
            return false;
        }
        Registry* registry = GetRegistry();
        Key key;
        if (!registry || !Storable(bookmark) || !MakeKey(key, fileName, "/LastKnownLocation") ||
            !registry->SetObject(key, &bookmark, VQ::VqTypeInfo<ViewBookmark>::Uuid()))
        {
            VQ_Error(Window, false, "View Bookmark x=%.4f, y=%.4f, z=%.4f couldn't be saved", bookmark.m_position.GetX(), bookmark.m_position.GetY(),
                bookmark.m_position.GetZ());
            return false;
        }
        return WriteViewBookmarksSettingsRegistryToFile(fileName);
    }

    VQStd::optional<ViewBookmark> LocalViewBookmarkLoader::LoadBookmarkAtIndex(int index)
    {
        LocalViewBookmarkComponent* component = FindComponentFor("LoadBookmarkAtIndex");
        if (!component)
        {
            return std::nullopt;
        }
        ReadViewBookmarksSettingsRegistryFromFile(VQ::IO::PathView(component->GetLocalBookmarksFileName()));
        if (index < 0 || index >= static_cast<int>(m_localBookmarks.size()))
        {
            VQ_Error(Window, false, "Couldn't load View Bookmark from file.");
            return std::nullopt;
        }
        if (std::find(m_slotsPastFloatRange.begin(), m_slotsPastFloatRange.end(), index) != m_slotsPastFloatRange.end())
        {
            VQ_Error(Window, false, "View Bookmark %d holds a coordinate past the float range and is not loaded.", index);
            return std::nullopt;
        }
        return m_localBookmarks[static_cast<std::size_t>(index)];
    }

    VQStd::optional<ViewBookmark> LocalViewBookmarkLoader::LoadLastKnownLocation()
    {
        LocalViewBookmarkComponent* component = FindComponentFor("LoadLastKnownLocation");
        if (!component)
        {
            return std::nullopt;
        }
        ReadViewBookmarksSettingsRegistryFromFile(VQ::IO::PathView(component->GetLocalBookmarksFileName()));
        if (m_locationPastFloatRange)
        {
            VQ_Error(Window, false, "The last known location holds a coordinate past the float range and is not loaded.");
            return std::nullopt;
        }
        return m_lastKnownLocation;
    }

    bool LocalViewBookmarkLoader::RemoveBookmarkAtIndex(int index)
    {
        if (index < 0 || index >= BookmarkCount)
        {
            return false;
        }
        LocalViewBookmarkComponent* component = FindComponentFor("RemoveBookmarkAtIndex");
        if (!component)
        {
            return false;
        }
        const VQ::IO::PathView fileName(component->GetLocalBookmarksFileName());
        // Every write drops the working copy, so the file is read first: what is removed is what the file holds.
        if (!ReadBeforeChanging(fileName))
        {
            return false;
        }
        Registry* registry = GetRegistry();
        Key key;
        const VQStd::string suffix = "/LocalBookmarks/" + std::to_string(index);
        if (!registry || !MakeKey(key, fileName, suffix.c_str()) || !registry->Remove(key))
        {
            VQ_Error(Window, false, "Couldn't remove View Bookmark at index %d", index);
            return false;
        }
        return WriteViewBookmarksSettingsRegistryToFile(fileName);
    }

    VQ::IO::Path GenerateBookmarkFileName()
    {
        auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get();
        if (!ownership)
        {
            VQ_Assert(false, "PrefabEditorEntityOwnershipInterface is not found.");
            return {};
        }
        const Prefab::TemplateId templateId = ownership->GetRootPrefabTemplateId();
        if (templateId == Prefab::InvalidTemplateId)
        {
            return {};
        }
        auto* prefabSystem = VQ::Interface<Prefab::PrefabSystemComponentInterface>::Get();
        if (!prefabSystem)
        {
            VQ_Assert(false,
                "Prefab System Component Interface could not be found. It is a requirement for the LocalViewBookmarkLoader class. Check that it "
                "is being correctly initialized.");
            return {};
        }
        Prefab::TemplateReference prefabTemplate = prefabSystem->FindTemplate(templateId);
        if (!prefabTemplate)
        {
            return {};
        }
        const VQ::IO::PathView stem = prefabTemplate->get().GetFilePath().Filename().Stem();
        const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
        char time[33];
        std::snprintf(time, sizeof(time), "%ld", static_cast<long>(ticks));
        const VQStd::string name = VQStd::string(stem.Native()) + "_" + time + ".setreg";
        return VQ::IO::Path(VQStd::string_view(name), '/');
    }

    VQStd::optional<ViewBookmark> StoreViewBookmarkLastKnownLocationFromCameraState(const VqFramework::CameraState& cameraState)
    {
        auto* bookmarks = VQ::Interface<ViewBookmarkInterface>::Get();
        if (!bookmarks)
        {
            return std::nullopt;
        }
        const ViewBookmark bookmark = BookmarkFromCamera(cameraState);
        return bookmarks->SaveLastKnownLocation(bookmark) ? VQStd::optional<ViewBookmark>(bookmark) : std::nullopt;
    }

    VQStd::optional<ViewBookmark> StoreViewBookmarkFromCameraStateAtIndex(int index, const VqFramework::CameraState& cameraState)
    {
        auto* bookmarks = VQ::Interface<ViewBookmarkInterface>::Get();
        if (!bookmarks)
        {
            return std::nullopt;
        }
        const ViewBookmark bookmark = BookmarkFromCamera(cameraState);
        return bookmarks->SaveBookmarkAtIndex(bookmark, index) ? VQStd::optional<ViewBookmark>(bookmark) : std::nullopt;
    }

    VQStd::optional<ViewBookmark> StoreViewBookmarkLastKnownLocationFromActiveCamera()
    {
        VqFramework::CameraState camera;
        if (!ActiveCameraState(camera))
        {
            return std::nullopt;
        }
        return StoreViewBookmarkLastKnownLocationFromCameraState(camera);
    }

    VQStd::optional<ViewBookmark> StoreViewBookmarkFromActiveCameraAtIndex(int index)
    {
        VqFramework::CameraState camera;
        if (!ActiveCameraState(camera))
        {
            return std::nullopt;
        }
        return StoreViewBookmarkFromCameraStateAtIndex(index, camera);
    }
} // namespace VqToolsFramework
