/*
 * Keeps an ordered list of manifest entries with a table from object address to list position, and
 * moves that list between memory, JSON and the older XML form. Only the list is serialized, so
 * each successful load ends in Init, which rebuilds the table. Loading from a file tries JSON and
 * then XML through LoadFromString, which empties the manifest first; saving writes JSON only, by
 * way of SaveToJsonDocument. Reflect registers the list, the converter for version 0 data and the
 * script functions, and has to run on a context before that context can serve a load or save.
 */
#include <SceneCore/Containers/SceneManifest.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/WholeFile.h>

#include <VqToolsFramework/Debug/TraceContextBus.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

#include <sys/stat.h>

namespace VQ::SceneAPI::Containers
{
    namespace
    {
        // Passed as the window name of the messages below.
        constexpr const char* Window = "SceneManifest";

        // Informational lines are printed only while the trace shows info (level 3 and up).
        bool ShowsInfo()
        {
            return VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        }

        VQStd::string FileStem(const VQStd::string& filePath)
        {
            return VQ::IO::PathView(filePath).Stem().String();
        }
    } // namespace

    bool SceneManifest::AddEntry(Entry&& value)
    {
        // Entries are told apart by address, not by content, so two equal but separate objects can
        // both be added. On a refusal the argument has not been moved from, and the caller still
        // holds the object.
        if (m_storageLookup.find(value.get()) != m_storageLookup.end())
        {
            if (ShowsInfo())
            {
                VQ_Printf("Warning", "Manifest Object has already been registered with the manifest.");
            }
            return false;
        }
        // Both the address and the position must be taken before the push: afterwards value is
        // empty and the size is one too high. With two entries present, the new one is filed under
        // position 2.
        m_storageLookup.emplace(value.get(), m_values.size());
        m_values.push_back(std::move(value));
        VQ_Assert(m_values.size() == m_storageLookup.size(), "SceneManifest values and storage-lookup tables have gone out of lockstep (%i vs %i)",
            static_cast<int>(m_values.size()), static_cast<int>(m_storageLookup.size()));
        return true;
    }

    bool SceneManifest::RemoveEntry(const DataTypes::IManifestObject* value)
    {
        auto found = m_storageLookup.find(value);
        if (found == m_storageLookup.end())
        {
            VQ_Assert(false, "Value not registered in SceneManifest.");
            return false;
        }
        // Copied out because the table entry it comes from is erased before the loop below needs
        // the number.
        const std::size_t position = found->second;
        // Dropping the entry may destroy the object, so value must not be dereferenced from here
        // on.
        m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(position));
        m_storageLookup.erase(found);
        // Erasing from the list moves each later entry down by one, and the table has to follow.
        // With A, B and C at 0, 1 and 2, removing B leaves A at 0 and turns C's 2 into 1. The loop
        // visits the whole table, so the cost of a removal grows with the number of entries.
        for (auto& [object, index] : m_storageLookup)
        {
            if (index > position)
            {
                --index;
            }
        }
        return true;
    }

    void SceneManifest::Clear()
    {
        // List and table are emptied together; a table entry left behind would give a position
        // that no longer exists, and AddEntry would refuse an object at that address.
        m_storageLookup.clear();
        m_values.clear();
    }

    std::size_t SceneManifest::FindIndex(const DataTypes::IManifestObject* value) const
    {
        // Looks up by address alone and does not touch the object. The position holds only until
        // an entry is removed or the manifest is loaded or cleared, since later entries then move.
        auto found = m_storageLookup.find(value);
        return found != m_storageLookup.end() ? found->second : InvalidIndex;
    }

    void SceneManifest::Init()
    {
        // Null entries go before the numbering, so that the positions in the table match the
        // shortened list: A, null, B becomes A at 0 and B at 1.
        m_values.erase(std::remove(m_values.begin(), m_values.end(), nullptr), m_values.end());
        m_storageLookup.clear();
        for (std::size_t index = 0; index < m_values.size(); ++index)
        {
            m_storageLookup[m_values[index].get()] = index;
        }
    }

    // Replaces the manifest with a file's content. The early returns, for an empty path, a missing
    // file or a failed read, leave the present entries alone; once parsing has begun the old
    // entries are gone, and a double failure leaves the manifest empty.
    bool SceneManifest::LoadFromFile(const VQStd::string& filePath, VQ::SerializeContext* context)
    {
        if (filePath.empty())
        {
            VQ_Error(Window, false, "Unable to load Scene Manifest: no file path was provided.");
            return false;
        }
        // A missing file is reported through the return value alone, without an error message,
        // unlike a file that exists but cannot be read.
        if (!VQ::IO::SystemFile::Exists(filePath.c_str()))
        {
            return false;
        }
        auto text = VQ::Utils::ReadFile<VQStd::string>(VQ::IO::PathView(filePath));
        if (!text.IsSuccess())
        {
            VQ_Error(Window, false, "%s", text.GetError().c_str());
            return false;
        }

        // JSON is tried first, and XML text fails there and falls through to the second attempt.
        // The JSON outcome is kept, because when both fail the message gives both reasons: the
        // format the file was meant to have is not known.
        const LoadOutcome json = LoadFromString(text.GetValue(), context, nullptr, false);
        if (json.IsSuccess())
        {
            return true;
        }
        const LoadOutcome xml = LoadFromString(text.GetValue(), context, nullptr, true);
        if (xml.IsSuccess())
        {
            if (ShowsInfo())
            {
                VQ_Printf(Window,
                    "Scene Manifest ( %s ) is using the deprecated XML file format. It will be upgraded to JSON the next time it is modified.\n",
                    FileStem(filePath).c_str());
            }
            return true;
        }
        VQ_Error(Window, false, "Unable to deserialize ( %s ) using JSON or XML. \nJSON reported error: %s\nXML reported error: %s",
            FileStem(filePath).c_str(), json.GetError().c_str(), xml.GetError().c_str());
        return false;
    }

    SceneManifest::LoadOutcome SceneManifest::LoadFromString(
        const VQStd::string& fileContents, VQ::SerializeContext* context, VQ::JsonRegistrationContext* registrationContext, bool loadXml)
    {
        // A load replaces and does not merge. Clearing before anything can fail also means that
        // each failure return leaves an empty manifest.
        Clear();
        if (loadXml)
        {
            // The stream reader wants a context of its own; a null one means the application's.
            if (!context)
            {
                context = VQ::EntityUtils::GetApplicationSerializeContext();
            }
            if (!context)
            {
                return LoadOutcome::Failure("Unable to load Scene Manifest as XML");
            }
            VQ::IO::MemoryStream stream(fileContents.data(), fileContents.size());
            const VQ::ObjectStream::FilterDescriptor filter(&VQ::Data::AssetFilterNoAssetLoading, VQ::ObjectStream::FilterIgnoreUnknownClasses);
            // Reads straight into this object, so entries may already be stored when the reader
            // fails. Version 0 data is brought to the present layout by VersionConverter, which
            // Reflect registers with the class.
            if (!VQ::Utils::LoadObjectFromStreamInPlace(stream, context, VQ::VqTypeInfo<SceneManifest>::Uuid(), this, filter))
            {
                // The entries read before the reader gave up are no manifest.
                Clear();
                return LoadOutcome::Failure("Unable to load Scene Manifest as XML");
            }
            // The reader has filled only the list. Without this step FindIndex would not know the
            // loaded entries and RemoveEntry would refuse them.
            Init();
            return LoadOutcome::Success();
        }

        auto document = VQ::JsonSerializationUtils::ReadJsonString(fileContents);
        if (!document.IsSuccess())
        {
            // The parser's own message is passed on; LoadFromFile prints it beside the XML error.
            return LoadOutcome::Failure(document.GetError());
        }
        // The serializer reads nothing from any other value and only warns: an empty manifest would then pass
        // for the settings of a file that holds none.
        if (!document.GetValue().IsObject())
        {
            return LoadOutcome::Failure("The JSON document is not an object, so it holds no Scene Manifest");
        }
        VQ::JsonDeserializerSettings settings;
        settings.m_serializeContext = context;
        settings.m_registrationContext = registrationContext;
        const VQ::JsonSerializationResult::ResultCode result =
            VQ::JsonSerialization::Load(this, VQ::VqTypeInfo<SceneManifest>::Uuid(), document.GetValue(), settings);
        // Only a halted run counts as failure. Any lesser result is accepted, and the entries that
        // were read are kept.
        if (result.GetProcessing() == VQ::JsonSerializationResult::Processing::Halted)
        {
            // The entries stored before the broken one are no manifest.
            Clear();
            return LoadOutcome::Failure(result.ToString(""));
        }
        // As with XML, the lookup table has to be built from the list that was just read.
        Init();
        return LoadOutcome::Success();
    }

    bool SceneManifest::SaveToFile(const VQStd::string& filePath, VQ::SerializeContext* context)
    {
        // Reports made while saving name the manifest they are about.
        using VqToolsFramework::Debug::TraceContext;
        using VqToolsFramework::Debug::TraceContextBus;
        const VQStd::thread_id thread = VQStd::this_thread::get_id();
        // Pushed before the path is checked, so that even the error about an empty path is
        // reported within this context.
        TraceContextBus::Broadcast(&TraceContext::PushStringEntry, thread, "SceneManifest", filePath.c_str());
        // Pops the entry on each way out, including the early failures below. A return that
        // skipped the pop would leave this manifest's name attached to later reports of the
        // thread.
        struct PopOnReturn
        {
            VQStd::thread_id m_thread;
            ~PopOnReturn() { TraceContextBus::Broadcast(&TraceContext::PopEntry, m_thread); }
        } popOnReturn{ thread };

        if (filePath.empty())
        {
            VQ_Error(Window, false, "Unable to save Scene Manifest: no file path was provided.");
            return false;
        }
        const VQStd::string prefix = "Unable to save Scene Manifest to ( " + filePath + " ):\n";
        // The name comes from the source asset's: what stands there may be no file, and a pipe would hold the save
        // until a reader came, which may be never.
        struct stat info;
        // A failing stat, as for a file that does not exist yet, lets the save go on and create
        // it. stat follows symbolic links, so a link to a regular file passes, while a directory
        // or a pipe is refused.
        if (::stat(filePath.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        {
            VQ_Error(Window, false, "%s%s is not a file.", prefix.c_str(), filePath.c_str());
            return false;
        }
        // The whole document is built before the file is touched, so a failed serialization leaves
        // the earlier file unchanged.
        DocumentOutcome document = SaveToJsonDocument(context, nullptr);
        if (!document)
        {
            VQ_Error(Window, false, "%s%s", prefix.c_str(), document.error().c_str());
            return false;
        }
        const auto written = VQ::JsonSerializationUtils::WriteJsonFile(document.value(), filePath);
        if (!written.IsSuccess())
        {
            VQ_Error(Window, false, "%s%s", prefix.c_str(), written.GetError().c_str());
            return false;
        }
        return true;
    }

    SceneManifest::DocumentOutcome SceneManifest::SaveToJsonDocument(VQ::SerializeContext* context, VQ::JsonRegistrationContext* registrationContext)
    {
        // Not const, because the return below moves it out.
        rapidjson::Document document;
        VQ::JsonSerializerSettings settings;
        settings.m_serializeContext = context;
        settings.m_registrationContext = registrationContext;
        const VQ::JsonSerializationResult::ResultCode result = VQ::JsonSerialization::Store(
            document, document.GetAllocator(), this, nullptr, VQ::VqTypeInfo<SceneManifest>::Uuid(), settings);
        // The same threshold as in loading: only a halted run gives an error in place of a
        // document.
        if (result.GetProcessing() == VQ::JsonSerializationResult::Processing::Halted)
        {
            return VQStd::unexpected(VQStd::string("JSON serialization failed: ") + result.ToString(""));
        }
        // A rapidjson document cannot be copied. Returning the local moves it into the outcome,
        // together with the allocator that owns its values.
        return document;
    }

    // Rewrites the node in place in three steps: copy the objects out of the old pairs, remove all
    // old elements, then add one "values" list holding the objects. Pairs ("a", X) and ("b", Y)
    // become a list of X, named "a", and Y, named "b", in the same order.
    bool SceneManifest::VersionConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& node)
    {
        const unsigned int version = node.GetVersion();
        if (version != 0)
        {
            if (ShowsInfo())
            {
                VQ_Printf(Window, "Unable to upgrade SceneManifest from version %i.", static_cast<int>(version));
            }
            return false;
        }

        // Version 0 kept (name, entry) pairs; the name moves into the entry when it has one.
        VQStd::vector<VQ::Serialize::DataElementNode> entries;
        for (int index = 0; index < node.GetNumSubElements(); ++index)
        {
            VQ::Serialize::DataElementNode& pair = node.GetSubElement(index);
            if (pair.GetNumSubElements() < 2)
            {
                // A pair without its entry carries nothing to keep.
                continue;
            }
            VQStd::string name;
            // If the name cannot be read, the entry is still kept, with whatever name it already
            // holds.
            const bool hasName = pair.GetSubElement(0).GetData(name);
            VQ::Serialize::DataElementNode& pointer = pair.GetSubElement(1);
            // The pair's second element is a pointer whose first child is the object. A pointer
            // without a child holds no object, so the pair is dropped.
            if (pointer.GetNumSubElements() < 1)
            {
                continue;
            }
            // Taken as a copy and not as a reference, because the loop further down removes the
            // pairs this object sits in.
            VQ::Serialize::DataElementNode object = pointer.GetSubElement(0);
            if (hasName)
            {
                // An object without a "name" element is kept as it is, and the pair's name is then
                // lost.
                if (VQ::Serialize::DataElementNode* nameElement = object.FindSubElement(VQ::Crc32("name")))
                {
                    nameElement->SetData(context, name);
                }
            }
            entries.push_back(std::move(object));
        }

        while (node.GetNumSubElements() > 0)
        {
            // Removes from the end, so that no remaining element has to change its index.
            node.RemoveElement(node.GetNumSubElements() - 1);
        }
        // The name has to match the field registered in Reflect, or the converted list would not
        // be read into m_values.
        const int valuesIndex = node.AddElement<VQStd::vector<Entry>>(context, "values");
        if (valuesIndex < 0)
        {
            return false;
        }
        VQ::Serialize::DataElementNode& values = node.GetSubElement(valuesIndex);
        for (VQ::Serialize::DataElementNode& object : entries)
        {
            object.SetName("element");
            // Each object is wrapped in a pointer element of its own, the same nesting the old
            // pairs had: the list holds pointers, and each pointer holds one object.
            const int pointerIndex = values.AddElement<Entry>(context, "element");
            if (pointerIndex < 0)
            {
                return false;
            }
            values.GetSubElement(pointerIndex).AddElement(object);
        }
        if (ShowsInfo())
        {
            VQ_Printf("Warning", "The SceneManifest has been updated from version %i. It's recommended to save the updated file.",
                static_cast<int>(version));
        }
        return true;
    }

    void SceneManifest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The converter accepts version 0 only. Raising the number here calls for a branch in
            // VersionConverter that handles version 1, or manifests saved until then would be
            // refused.
            serialize->Class<SceneManifest>()->Version(1, &SceneManifest::VersionConverter)->Field("values", &SceneManifest::m_values);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            behavior->Class<SceneManifest>()
                ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Common)
                ->Attribute(VQ::Script::Attributes::Module, "scene")
                ->Method("ImportFromJson",
                    +[](SceneManifest& manifest, VQStd::string_view jsonText)
                    {
                        // The view is copied because LoadFromString takes a string. An import
                        // discards the entries the manifest held, even when the text is then
                        // refused.
                        const LoadOutcome outcome = manifest.LoadFromString(VQStd::string(jsonText));
                        // The error is asked for only on failure, since a successful outcome has
                        // none to give.
                        VQ_Warning(Window, outcome.IsSuccess(), "LoadFromString outcome failure (%s)", outcome.IsSuccess() ? "" : outcome.GetError().c_str());
                        // A script must learn that its text was refused and the manifest left empty.
                        return outcome.IsSuccess();
                    })
                ->Method("ExportToJson",
                    +[](SceneManifest& manifest) -> VQStd::string
                    {
                        DocumentOutcome document = manifest.SaveToJsonDocument();
                        if (!document)
                        {
                            VQ_Warning(Window, false, "SaveToJsonDocument outcome failure (%s)", document.error().c_str());
                            // Empty text tells the script that the export failed; it cannot be
                            // mistaken for a result, since the JSON writer puts out at least some
                            // characters for any value.
                            return {};
                        }
                        rapidjson::StringBuffer buffer;
                        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                        document.value().Accept(writer);
                        // The text is copied with its length, because the buffer ends with this
                        // call.
                        return VQStd::string(buffer.GetString(), buffer.GetSize());
                    });
        }
    }
} // namespace VQ::SceneAPI::Containers
