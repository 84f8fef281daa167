/*
 * Holds one group's settings objects in a map by id, answers bus lookups and additions from it,
 * and moves the whole map to and from an XML object stream. Load hands the stream to a blocking
 * reader, which passes what it made to OnSettingLoaded, and that swaps the loaded map in. Save
 * serializes the map into memory, writes a temporary file and renames it over the real one.
 * UserSettingsComponent loads before it calls Activate, so listeners told of the activation find
 * the file's settings in place. Deactivate empties the map, so a save has to come before it.
 */
#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <filesystem>
#include <system_error>

namespace VQ
{
    namespace
    {
        constexpr const char* UserSettingsWindow = "UserSettings";

        //! Destroys an object the reader made, through its class's factory.
        void DestroyLoadedObject(void* classPtr, const Uuid& classId, SerializeContext* serializeContext)
        {
            const Serialize::ClassData* classData = serializeContext ? serializeContext->FindClassData(classId) : nullptr;
            if (classPtr && classData && classData->m_factory)
            {
                classData->m_factory->Destroy(classPtr);
            }
        }
    } // namespace

    void UserSettingsProvider::Activate(u32 providerId)
    {
        // Connected before the event goes out, so a listener that answers it with a lookup at this
        // id already reaches this provider.
        BusConnect(providerId);
        UserSettingsNotificationBus::Event(providerId, &UserSettingsNotifications::OnProviderActivated);
    }

    void UserSettingsProvider::Deactivate()
    {
        // Off the bus first, so that bus calls no longer arrive at the map being emptied.
        BusDisconnect();
        m_settings.m_map.clear();
    }

    UserSettings::pointer_type UserSettingsProvider::FindUserSettings(u32 id)
    {
        auto found = m_settings.m_map.find(id);
        // An unknown id gives an empty pointer and leaves the map alone; indexing the map instead
        // would insert an empty entry that the next save would meet.
        return found == m_settings.m_map.end() ? UserSettings::pointer_type() : found->second;
    }

    void UserSettingsProvider::AddUserSettings(u32 id, UserSettings* settings)
    {
        VQ_Error(UserSettingsWindow, settings == nullptr || !settings->RTTI_GetType().IsNull(),
            "Attempting to add user setting type with invalid Uuid. You must reflect this type with the serialize context or we will not be "
            "able to save he settings!");
        // The pointer is built before emplace looks at the id. With id 7 already present nothing
        // is inserted and the temporary pointer goes away, so a caller that needs the object in
        // use has to look the id up afterwards.
        m_settings.m_map.emplace(id, UserSettings::pointer_type(settings));
    }

    bool UserSettingsProvider::Load(const char* settingsPath, SerializeContext* serializeContext)
    {
        if (!IO::SystemFile::Exists(settingsPath))
        {
            return false;
        }
        // Only a regular file is opened: a pipe standing at the name would wait for a writer for good, and a
        // folder opens but holds nothing to load.
        std::error_code statusError;
        // With the error code the check does not throw: a status that cannot be read counts as not
        // regular and ends in the warning below.
        const bool regular = std::filesystem::is_regular_file(settingsPath, statusError);
        IO::SystemFileStream stream;
        if (!regular || !stream.Open(settingsPath, IO::OpenMode::Read | IO::OpenMode::Binary))
        {
            VQ_Warning(UserSettingsWindow, false, "UserSettingsProvider cannot open %s. Settings were not loaded!", settingsPath);
            return false;
        }
        if (serializeContext == nullptr)
        {
            return false;
        }
        // Settings of unknown classes do not fail the load; OnSettingLoaded drops the empty
        // entries they leave.
        const ObjectStream::FilterDescriptor filter(&Data::AssetFilterNoAssetLoading, ObjectStream::FilterIgnoreUnknownClasses);
        // The call blocks, so the local stream and the captured provider are still there when the
        // callback runs.
        return ObjectStream::LoadBlocking(&stream, *serializeContext,
            [this](void* classPtr, const Uuid& classId, SerializeContext* context) { OnSettingLoaded(classPtr, classId, context); }, filter);
    }

    bool UserSettingsProvider::Save(const char* settingsPath, SerializeContext* serializeContext)
    {
        // The temporary file stands in the same folder as its target, "a.xml.tmp" beside "a.xml",
        // so the rename does not have to cross file systems.
        const VQStd::string tempPath = VQStd::string(settingsPath) + ".tmp";
        // Only a regular file, or none, is written at the temporary name: opened for writing, a FIFO standing there
        // would wait for a reader for good, and once one came it would be renamed over the settings file.
        std::error_code statusError;
        const std::filesystem::file_status tempStatus = std::filesystem::status(tempPath.c_str(), statusError);
        const bool writable = !std::filesystem::exists(tempStatus) || std::filesystem::is_regular_file(tempStatus);
        IO::SystemFile tempFile;
        if (!writable || !tempFile.Open(tempPath.c_str(), IO::SystemFile::OpenWriteOnly | IO::SystemFile::OpenCreate))
        {
            VQ_Error(UserSettingsWindow, false, "UserSettingsProvider cannot write to temp file %s. Settings were not saved!", tempPath.c_str());
            return false;
        }

        // Both stay false without a context, so the save fails before the rename and the settings
        // file keeps its content.
        bool written = false;
        bool finalized = false;
        VQStd::vector<u8> bytes;
        if (serializeContext != nullptr)
        {
            IO::ByteContainerStream byteStream(&bytes);
            if (ObjectStream* objectStream = ObjectStream::Create(&byteStream, *serializeContext, ObjectStream::StreamXml))
            {
                written = objectStream->WriteClass(&m_settings, VqTypeInfo<UserSettingsContainer>::Uuid());
                // Called even when WriteClass failed, with its result kept apart, so that neither
                // success hides the other's failure. The bytes go to the file only after this.
                finalized = objectStream->Finalize();
            }
        }
        const bool allBytesWritten = tempFile.Write(bytes.data(), bytes.size()) == bytes.size();
        // Closed before the rename, because Windows can refuse to rename a file that is still
        // open.
        tempFile.Close();

        if (!(written && finalized && allBytesWritten))
        {
            return false;
        }
        if (!IO::SystemFile::Rename(tempPath.c_str(), settingsPath, true))
        {
            VQ_Error(UserSettingsWindow, false, "UserSettingsProvider cannot write to settings file %s. Settings were saved to temporary file %s.",
                settingsPath, tempPath.c_str());
            return false;
        }
        return true;
    }

    void UserSettingsProvider::OnSettingLoaded(void* classPtr, const Uuid& classId, SerializeContext* serializeContext)
    {
        VQ_Assert(classPtr != nullptr, "classPtr is nullptr!");
        const Uuid containerId = VqTypeInfo<UserSettingsContainer>::Uuid();
        if (classId != containerId)
        {
            VQ_Assert(false, "Bad class Id!, the class passed in is not a UserSettingsContainer!");
            DestroyLoadedObject(classPtr, classId, serializeContext);
            return;
        }
        if (classPtr == nullptr)
        {
            return;
        }
        // The context is used unchecked here: Load turns a null one away before the reader starts.
        auto* container = static_cast<UserSettingsContainer*>(serializeContext->DownCast(classPtr, classId, containerId));
        VQ_Assert(container != nullptr, "Failed to cast classPtr to UserSettingsContainter*!");
        if (container == nullptr)
        {
            DestroyLoadedObject(classPtr, classId, serializeContext);
            return;
        }
        // A load replaces and does not merge: with ids 1 and 2 held and 2 and 3 in the file, 2 and
        // 3 remain. The former settings move into the loaded container and go when it is destroyed
        // below.
        m_settings.m_map.swap(container->m_map);
        // Classes that were skipped at load leave empty pointers behind.
        for (auto entry = m_settings.m_map.begin(); entry != m_settings.m_map.end();)
        {
            // erase returns the entry after the removed one, while stepping on from an erased
            // entry would be invalid.
            entry = entry->second ? std::next(entry) : m_settings.m_map.erase(entry);
        }
        DestroyLoadedObject(classPtr, classId, serializeContext);
    }
} // namespace VQ
