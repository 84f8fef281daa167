#pragma once
// The process-wide settings store: one JSON document whose values are
// addressed by JSON pointers ("/ZENO/Runtime/FilePaths/EngineRootFolder").
// Typed reads and writes, removal, visiting, change notifications and the
// merging of JSON text, settings files and key=value arguments.
//
// Keys under the legacy prefixes "/ZENO/", "/ZENO/Lumora/", "/Vantor/" and
// "/Vantor/DazazIredizire/" are stored under their current roots, so both
// spellings reach the same value.

#include <VqCore/EBus/Event.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

#include <initializer_list>

namespace VQ
{
    class SettingsRegistryInterface
    {
    public:
        VQ_RTTI(VQ::SettingsRegistryInterface, "{5B4F8C37-2E9A-4D61-B0C3-7A8E1F2D6C94}");

        static constexpr std::size_t MaxKeyPathLength = 1024;
        using FixedValueString = VQStd::fixed_string<MaxKeyPathLength>;

        enum class Type : u32
        {
            NoType = 0,
            Null = 1,
            Boolean = 2,
            Integer = 3,
            FloatingPoint = 4,
            String = 5,
            Array = 6,
            Object = 7,
        };
        enum class Signedness : u32
        {
            None = 0,
            Signed = 1,
            Unsigned = 2,
        };
        struct SettingsType
        {
            Type m_type = Type::NoType;
            Signedness m_signedness = Signedness::None;
            bool operator==(const SettingsType&) const = default;
        };

        enum class VisitAction : u32
        {
            Begin = 0,
            Value = 1,
            End = 2,
        };
        enum class VisitResponse : u32
        {
            Continue = 0, //!< go on, into the children of an object or array
            Skip = 1, //!< leave out the children of this object or array
            Done = 2, //!< end the walk
        };

        struct VisitArgs
        {
            VQStd::string_view m_jsonKeyPath; //!< full pointer of the visited value
            VQStd::string_view m_fieldName; //!< member name, or the decimal index of an array element
            SettingsType m_type;
            const SettingsRegistryInterface& m_registry;
        };

        class Visitor
        {
        public:
            virtual ~Visitor() = default;
            virtual VisitResponse Traverse(const VisitArgs& visitArgs, VisitAction action);
            virtual void Visit(const VisitArgs& visitArgs, bool value);
            virtual void Visit(const VisitArgs& visitArgs, s64 value);
            virtual void Visit(const VisitArgs& visitArgs, u64 value);
            virtual void Visit(const VisitArgs& visitArgs, double value);
            virtual void Visit(const VisitArgs& visitArgs, VQStd::string_view value);
        };
        using VisitorCallback = VQStd::function<VisitResponse(const VisitArgs&, VisitAction)>;

        struct NotifyEventArgs
        {
            VQStd::string_view m_jsonKeyPath;
            SettingsType m_type;
            IO::PathView m_mergeFilePath; //!< "<in-memory>" outside a file merge
        };
        using NotifyEvent = Event<const NotifyEventArgs&>;
        using NotifyEventHandler = NotifyEvent::Handler;
        using NotifyCallback = NotifyEventHandler::Callback;

        struct MergeEventArgs
        {
            VQStd::string_view m_mergeFilePath; //!< empty for text merged from memory
            VQStd::string_view m_jsonKeyPath; //!< the anchor
        };
        using MergeEvent = Event<const MergeEventArgs&>;
        using PreMergeEventHandler = MergeEvent::Handler;
        using PostMergeEventHandler = MergeEvent::Handler;
        using MergeEventCallback = MergeEvent::Handler::Callback;

        enum class Format : u32
        {
            JsonPatch = 0, //!< a list of patch operations
            JsonMergePatch = 1, //!< an object merged member by member; null removes
        };

        enum class MergeSettingsReturnCode : s32
        {
            Failure = -1,
            Unset = 0,
            Success = 1,
            PartialSuccess = 2,
        };

        //! What a merge did: a code and newline-separated messages.
        class MergeSettingsResult
        {
        public:
            MergeSettingsResult() = default;
            MergeSettingsResult(MergeSettingsReturnCode code, VQStd::string messages = {})
                : m_returnCode(code)
                , m_operationMessages(std::move(messages))
            {
            }
            //! True for Unset as well: only Failure is false.
            explicit operator bool() const { return static_cast<s32>(m_returnCode) >= 0; }
            MergeSettingsReturnCode GetResultCode() const { return m_returnCode; }
            const VQStd::string& GetMessages() const { return m_operationMessages; }

            //! An Unset argument changes nothing; a failure and a success make a partial success.
            MergeSettingsResult& Combine(const MergeSettingsResult& other);
            MergeSettingsResult& Combine(MergeSettingsReturnCode code);

        private:
            MergeSettingsReturnCode m_returnCode = MergeSettingsReturnCode::Unset;
            VQStd::string m_operationMessages;
        };

        struct CommandLineArgumentSettings
        {
            struct JsonPathValue
            {
                VQStd::string_view m_path;
                VQStd::string_view m_value;
            };
            //! Default: splits at the first '=' or ':' and strips blanks from both parts.
            CommandLineArgumentSettings();
            VQStd::function<JsonPathValue(VQStd::string_view)> m_delimiterFunc;
        };

        //! The active specialisation tags in priority order, lowest first, stored lower-cased with their hashes.
        class Specializations
        {
        public:
            static constexpr std::size_t MaxCount = 15;
            static constexpr std::size_t MaxTagNameSize = 64;
            static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);
            using TagName = VQStd::fixed_string<MaxTagNameSize>;

            Specializations() = default;
            Specializations(std::initializer_list<VQStd::string_view> specializations);
            //! Appends; the tags already present stay.
            Specializations& operator=(std::initializer_list<VQStd::string_view> specializations);

            //! Lower-cased with the global locale, then 64-bit FNV-1a over sign-extended bytes.
            static u64 Hash(VQStd::string_view name);

            //! False with an error when 15 tags are present or the tag is longer than 64 characters.
            bool Append(VQStd::string_view specialization);
            bool Contains(VQStd::string_view specialization) const;
            bool Contains(u64 hash) const;
            //! The tag's position, or NotFound.
            std::size_t GetPriority(VQStd::string_view specialization) const;
            std::size_t GetPriority(u64 hash) const;
            std::size_t GetCount() const { return m_count; }
            VQStd::string_view GetSpecialization(std::size_t index) const;

        private:
            VQStd::array<TagName, MaxCount> m_names;
            VQStd::array<u64, MaxCount> m_hashes{};
            std::size_t m_count = 0;
        };

        virtual ~SettingsRegistryInterface() = default;

        virtual SettingsType GetType(VQStd::string_view path) const = 0;
        //! False when the path is invalid or addresses nothing, true otherwise, also after an early stop.
        virtual bool Visit(Visitor& visitor, VQStd::string_view path) const = 0;
        virtual bool Visit(const VisitorCallback& callback, VQStd::string_view path) const = 0;
        [[nodiscard]] virtual NotifyEventHandler RegisterNotifier(NotifyCallback callback) = 0;
        virtual void RegisterNotifier(NotifyEventHandler& handler) = 0;
        [[nodiscard]] virtual PreMergeEventHandler RegisterPreMergeEvent(MergeEventCallback callback) = 0;
        virtual void RegisterPreMergeEvent(PreMergeEventHandler& handler) = 0;
        [[nodiscard]] virtual PostMergeEventHandler RegisterPostMergeEvent(MergeEventCallback callback) = 0;
        virtual void RegisterPostMergeEvent(PostMergeEventHandler& handler) = 0;

        //! Reads leave the output untouched on failure; the string read appends.
        virtual bool Get(bool& result, VQStd::string_view path) const = 0;
        virtual bool Get(s64& result, VQStd::string_view path) const = 0;
        virtual bool Get(u64& result, VQStd::string_view path) const = 0;
        virtual bool Get(double& result, VQStd::string_view path) const = 0;
        virtual bool Get(VQStd::string& result, VQStd::string_view path) const = 0;
        //! A string that would pass the capacity is reported and not appended; the read still succeeds.
        virtual bool Get(FixedValueString& result, VQStd::string_view path) const = 0;
        //! Loads the reflected object of that type from the value through the JSON serializer; false when
        //! the value is missing or the load halted.
        virtual bool GetObject(void* result, Uuid resultTypeId, VQStd::string_view path) const = 0;
        template<class T>
        bool GetObject(T& result, VQStd::string_view path) const
        {
            return GetObject(&result, VqTypeInfo<T>::Uuid(), path);
        }

        //! Writes create the addressed value and notify after the store is unlocked.
        virtual bool Set(VQStd::string_view path, bool value) = 0;
        virtual bool Set(VQStd::string_view path, s64 value) = 0;
        virtual bool Set(VQStd::string_view path, u64 value) = 0;
        virtual bool Set(VQStd::string_view path, double value) = 0;
        virtual bool Set(VQStd::string_view path, VQStd::string_view value) = 0;
        virtual bool Set(VQStd::string_view path, const char* value) = 0;
        //! Stores the reflected object of that type at the path through the JSON serializer, replacing what was there.
        virtual bool SetObject(VQStd::string_view path, const void* value, Uuid valueTypeId) = 0;
        template<class T>
        bool SetObject(VQStd::string_view path, const T& value)
        {
            return SetObject(path, &value, VqTypeInfo<T>::Uuid());
        }
        virtual bool Remove(VQStd::string_view path) = 0;

        virtual bool MergeCommandLineArgument(VQStd::string_view argument, VQStd::string_view anchorKey,
                                              const CommandLineArgumentSettings& commandLineSettings = {}) = 0;
        virtual MergeSettingsResult MergeSettings(VQStd::string_view data, Format format, VQStd::string_view anchorKey = "") = 0;
        virtual MergeSettingsResult MergeSettingsFile(VQStd::string_view path, Format format, VQStd::string_view anchorKey = "",
                                                      VQStd::vector<char>* scratchBuffer = nullptr) = 0;
        //! Merges the settings files of a folder and of its "Platform/<platform>" sub-folder in specialisation order.
        virtual MergeSettingsResult MergeSettingsFolder(VQStd::string_view path, const Specializations& specializations,
                                                        VQStd::string_view platform = {}, VQStd::string_view anchorKey = "",
                                                        VQStd::vector<char>* scratchBuffer = nullptr) = 0;

        virtual void SetNotifyForMergeOperations(bool notify) = 0;
        virtual bool GetNotifyForMergeOperations() const = 0;
        virtual void SetUseFileIO(bool useFileIo) = 0;
    };

} // namespace VQ
