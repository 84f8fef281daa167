#pragma once
// The ordered settings of one source scene: groups and rules, each an
// IManifestObject held by shared pointer, an object at most once. The manifest
// is stored beside the source asset as its .assetinfo file, written as JSON by
// the JSON serializer; the older form, an XML object stream, is still read and
// becomes JSON the next time the file is saved.
//
// Loading always clears the manifest first. Load and save failures are reported
// once on the trace (window "SceneManifest") and returned as false or as an
// error text; nothing throws. A null context argument means the application's.

#include <SceneCore/DataTypes/IManifestObject.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/expected.h>
#include <VqCore/std/string/string.h>

#include <rapidjson/document.h>

namespace VQ
{
    class JsonRegistrationContext;
    class ReflectContext;
    class SerializeContext;
    namespace Serialize
    {
        class DataElementNode;
    }
} // namespace VQ

namespace VQ::SceneAPI::Containers
{
    class SceneManifest
    {
    public:
        VQ_RTTI(SceneManifest, "{9274AD17-3212-4651-9F3B-7DCCB080E467}");
        VQ_CLASS_ALLOCATOR(SceneManifest, VQ::SystemAllocator);

        using Entry = VQStd::shared_ptr<DataTypes::IManifestObject>;
        using LoadOutcome = VQ::Outcome<void, VQStd::string>;
        using DocumentOutcome = VQStd::expected<rapidjson::Document, VQStd::string>;
        static constexpr std::size_t InvalidIndex = static_cast<std::size_t>(-1);

        virtual ~SceneManifest() = default;

        static void Reflect(VQ::ReflectContext* context);
        //! Upgrades stored manifests of version 0 (named pairs) to the list of entries.
        static bool VersionConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& node);
        static VQStd::shared_ptr<const DataTypes::IManifestObject> SceneManifestConstDataConverter(const Entry& value) { return value; }

        //! False, with a printed warning, when the object is already an entry.
        bool AddEntry(Entry&& value);
        //! False, with an assertion, when the object is no entry.
        bool RemoveEntry(const DataTypes::IManifestObject* value);
        void Clear();

        std::size_t GetEntryCount() const { return m_values.size(); }
        const Entry& GetValue(std::size_t index) const { return m_values[index]; }
        //! The entry's position, InvalidIndex when the object is no entry.
        std::size_t FindIndex(const DataTypes::IManifestObject* value) const;

        //! False without a message when no file exists at the path.
        bool LoadFromFile(const VQStd::string& filePath, VQ::SerializeContext* context = nullptr);
        LoadOutcome LoadFromString(const VQStd::string& fileContents, VQ::SerializeContext* context = nullptr,
            VQ::JsonRegistrationContext* registrationContext = nullptr, bool loadXml = false);
        bool SaveToFile(const VQStd::string& filePath, VQ::SerializeContext* context = nullptr);
        DocumentOutcome SaveToJsonDocument(VQ::SerializeContext* context = nullptr, VQ::JsonRegistrationContext* registrationContext = nullptr);

    private:
        //! Drops null entries and rebuilds the lookup after a load.
        void Init();

        VQStd::unordered_map<const DataTypes::IManifestObject*, std::size_t> m_storageLookup;
        VQStd::vector<Entry> m_values;
    };
} // namespace VQ::SceneAPI::Containers
