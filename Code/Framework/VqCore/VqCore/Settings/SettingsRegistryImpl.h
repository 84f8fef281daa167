#pragma once
// The one implementation of the settings registry. The document lives behind
// a recursive settings mutex; change notifications are queued and delivered
// in arrival order on the changing thread with no registry lock held, so a
// handler may read or write the registry (its own writes are delivered after
// it returns).

#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace VQ
{
    class SettingsRegistryImpl final : public SettingsRegistryInterface
    {
    public:
        VQ_RTTI(VQ::SettingsRegistryImpl, "{A3D06E21-8B57-4C1F-9E42-6F0B3C8D7A15}", VQ::SettingsRegistryInterface);

        using ScopedLock = std::unique_lock<std::recursive_mutex>;

        SettingsRegistryImpl();
        explicit SettingsRegistryImpl(bool useFileIo);
        ~SettingsRegistryImpl() override;

        SettingsRegistryImpl(const SettingsRegistryImpl&) = delete;
        SettingsRegistryImpl& operator=(const SettingsRegistryImpl&) = delete;

        //! Locks, then reports a write from inside a visit of this thread; writes to the document
        //! are then refused, since they would move the values under the walk.
        ScopedLock LockForWriting() const;
        ScopedLock LockForReading() const;

        SettingsType GetType(VQStd::string_view path) const override;
        //! The caller holds the lock.
        SettingsType GetTypeNoLock(VQStd::string_view path) const;
        bool Visit(Visitor& visitor, VQStd::string_view path) const override;
        bool Visit(const VisitorCallback& callback, VQStd::string_view path) const override;

        [[nodiscard]] NotifyEventHandler RegisterNotifier(NotifyCallback callback) override;
        void RegisterNotifier(NotifyEventHandler& handler) override;
        void ClearNotifiers();
        //! Merge handlers may merge again and (un)register handlers; the merge goes on in the registry
        //! after them, so they may not destroy it.
        [[nodiscard]] PreMergeEventHandler RegisterPreMergeEvent(MergeEventCallback callback) override;
        void RegisterPreMergeEvent(PreMergeEventHandler& handler) override;
        [[nodiscard]] PostMergeEventHandler RegisterPostMergeEvent(MergeEventCallback callback) override;
        void RegisterPostMergeEvent(PostMergeEventHandler& handler) override;
        void ClearMergeEvents();

        //! Queues a change notification and delivers the queue unless another call already does.
        void SignalNotifier(VQStd::string_view jsonPath, SettingsType type);

        bool Get(bool& result, VQStd::string_view path) const override;
        bool Get(s64& result, VQStd::string_view path) const override;
        bool Get(u64& result, VQStd::string_view path) const override;
        bool Get(double& result, VQStd::string_view path) const override;
        bool Get(VQStd::string& result, VQStd::string_view path) const override;
        bool Get(FixedValueString& result, VQStd::string_view path) const override;
        bool GetObject(void* result, Uuid resultTypeId, VQStd::string_view path) const override;
        using SettingsRegistryInterface::GetObject;
        bool SetObject(VQStd::string_view path, const void* value, Uuid valueTypeId) override;
        using SettingsRegistryInterface::SetObject;

        //! The contexts object reads load with; the component application sets them when it creates them.
        void SetContext(SerializeContext* context);
        void SetContext(JsonRegistrationContext* context);

        bool Set(VQStd::string_view path, bool value) override;
        bool Set(VQStd::string_view path, s64 value) override;
        bool Set(VQStd::string_view path, u64 value) override;
        bool Set(VQStd::string_view path, double value) override;
        bool Set(VQStd::string_view path, VQStd::string_view value) override;
        bool Set(VQStd::string_view path, const char* value) override;
        bool Remove(VQStd::string_view path) override;

        bool MergeCommandLineArgument(VQStd::string_view argument, VQStd::string_view anchorKey,
                                      const CommandLineArgumentSettings& commandLineSettings = {}) override;
        MergeSettingsResult MergeSettings(VQStd::string_view data, Format format, VQStd::string_view anchorKey = "") override;
        MergeSettingsResult MergeSettingsString(VQStd::string jsonData, Format format, VQStd::string_view anchorKey, IO::PathView filePath);
        MergeSettingsResult MergeSettingsFile(VQStd::string_view path, Format format, VQStd::string_view anchorKey = "",
                                              VQStd::vector<char>* scratchBuffer = nullptr) override;
        MergeSettingsResult MergeSettingsFileInternal(const char* path, Format format, VQStd::string_view anchorKey);
        //! "-" reads standard input to its end.
        MergeSettingsResult LoadJsonFileIntoString(VQStd::string& output, const char* path) const;
        MergeSettingsResult MergeSettingsJsonDocument(rapidjson::Document& document, Format format, VQStd::string_view anchorKey,
                                                      IO::PathView filePath);

        MergeSettingsResult MergeSettingsFolder(VQStd::string_view path, const Specializations& specializations,
                                                VQStd::string_view platform = {}, VQStd::string_view anchorKey = "",
                                                VQStd::vector<char>* scratchBuffer = nullptr) override;

        //! One settings file of a folder: its name, its tag hashes (the name tag first) and its kind.
        struct RegistryFile
        {
            static constexpr std::size_t MaxTags = 16;
            IO::FixedMaxPath m_relativePath;
            VQStd::array<u64, MaxTags> m_tags{};
            std::size_t m_tagCount = 0;
            bool m_isPatch = false;
            bool m_isPlatformFile = false;
        };
        static constexpr std::size_t MaxRegistryFolderEntries = 128;

        //! Whether a file of this name takes part in a merge with these specialisations.
        static bool ExtractFileDescription(RegistryFile& output, VQStd::string_view filename, const Specializations& specializations);
        //! The merge order; two files for the same specialisation record a failure in result.
        static bool IsLessThan(MergeSettingsResult& result, const RegistryFile& lhs, const RegistryFile& rhs,
                               const Specializations& specializations, VQStd::string_view folderPath);

        void SetNotifyForMergeOperations(bool notify) override { m_notifyForMergeOperations = notify; }
        bool GetNotifyForMergeOperations() const override { return m_notifyForMergeOperations; }
        void SetUseFileIO(bool useFileIo) override { m_useFileIo = useFileIo; }

    private:
        //! Pushes the merge file path and raises the pre-merge event; the reverse on destruction.
        class ScopedMergeEvent
        {
        public:
            ScopedMergeEvent(SettingsRegistryImpl& registry, MergeEventArgs args);
            ~ScopedMergeEvent();
            ScopedMergeEvent(const ScopedMergeEvent&) = delete;
            ScopedMergeEvent& operator=(const ScopedMergeEvent&) = delete;

        private:
            SettingsRegistryImpl& m_registry;
            MergeEventArgs m_args;
        };

        struct PendingSignal
        {
            // Not bounded: a key path past a fixed string's capacity would reach the handlers empty, that
            // is as a change of the root.
            VQStd::string m_jsonPath;
            SettingsType m_type;
            IO::FixedMaxPath m_mergeFilePath;
        };

        template<class T, class IsKind, class Read>
        bool GetValue(T& result, VQStd::string_view path, IsKind isKind, Read read) const;
        template<class T>
        bool SetValue(VQStd::string_view path, const T& value, SettingsType type);
        const rapidjson::Value* FindValue(VQStd::string_view path) const;
        SettingsType GetTypeOf(const rapidjson::Value& value) const;
        VisitResponse VisitValue(Visitor& visitor, const rapidjson::Value& value, VQStd::string& keyPath, VQStd::string_view fieldName) const;
        //! Stops at the first notification whose handler destroyed the registry.
        void DeliverSignals(NotifyEvent& notifier, std::deque<PendingSignal>& pending, const bool& destroyed);
        //! Takes the registry's handlers out for a delivery on this thread, or puts them back (with null).
        void SetDeliveringNotifiers(NotifyEvent* notifiers);
        //! Disconnects the delivering handlers when another thread cleared the notifiers meanwhile.
        void ApplyClearFromAnotherThread(NotifyEvent& notifiers);

        JsonDeserializerSettings m_deserializerSettings;
        mutable std::recursive_mutex m_settingsMutex;
        mutable std::recursive_mutex m_notifierMutex;
        NotifyEvent m_notifiers;
        //! The handlers a delivery has taken out of the registry, and the thread delivering to them; both under the
        //! notifier mutex. A clear from another thread only marks them, the delivering thread disconnects them.
        NotifyEvent* m_deliveringNotifiers = nullptr;
        std::thread::id m_deliveringThread;
        bool m_clearWhileDelivering = false;
        MergeEvent m_preMergeEvent;
        MergeEvent m_postMergeEvent;
        std::mutex m_signalMutex;
        std::deque<PendingSignal> m_pendingSignals;
        std::atomic<s32> m_signalCount{0};
        //! Set by the delivering call: a handler may destroy the registry, which the delivery must then see.
        bool* m_destroyedWhileDelivering = nullptr;
        rapidjson::Document m_settings;
        bool m_notifyForMergeOperations = false;
        bool m_useFileIo = false;
        std::deque<IO::FixedMaxPath> m_mergeFilePathStack;
        //! Read before the settings mutex is taken, so it must be safe to read from any thread.
        mutable std::atomic<s32> m_visitDepth{0};
    };
} // namespace VQ
