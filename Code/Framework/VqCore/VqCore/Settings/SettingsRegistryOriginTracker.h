#pragma once
// Records which file set each setting and to what value: every change
// notification of one settings registry adds an origin (the merged file and the
// key's value right after the change) to the history of the key, newest first.
// A change below a key without history also records the ancestors, up to the
// first that has one. No lock of its own: queries must not run while the
// registry changes.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <deque>
#include <map>
#include <optional>

namespace VQ
{
    class SettingsRegistryOriginTracker
    {
    public:
        //! The process-wide tracker is found through VQ::Interface.
        VQ_TYPE_INFO(SettingsRegistryOriginTracker, "{F533D5B0-CC7F-4DAA-82CA-F1B6403DD36E}")

        struct SettingsRegistryOrigin
        {
            //! Whitespace in the values is ignored: a dump with blanks equals one without.
            bool operator==(const SettingsRegistryOrigin& other) const;
            bool operator!=(const SettingsRegistryOrigin& other) const { return !(*this == other); }

            IO::Path m_originPath;
            VQStd::string m_settingsKey;
            //! Absent when the key no longer existed; "<array>", "<object>" or the compact JSON dump otherwise.
            std::optional<VQStd::string> m_mergedValue;
        };
        using OriginHistory = std::deque<SettingsRegistryOrigin>;
        using TrackingFilter = VQStd::function<bool(VQStd::string_view)>;
        using OriginVisitor = VQStd::function<bool(const SettingsRegistryOrigin&)>;

        explicit SettingsRegistryOriginTracker(SettingsRegistryInterface& registry);
        ~SettingsRegistryOriginTracker();
        SettingsRegistryOriginTracker(const SettingsRegistryOriginTracker&) = delete;
        SettingsRegistryOriginTracker& operator=(const SettingsRegistryOriginTracker&) = delete;

        SettingsRegistryInterface& GetSettingsRegistry() { return m_settingsRegistry; }
        const SettingsRegistryInterface& GetSettingsRegistry() const { return m_settingsRegistry; }

        //! A key (or ancestor key) the filter rejects is not recorded.
        void SetTrackingFilter(TrackingFilter filter);
        void AddOrigin(VQStd::string_view key, IO::PathView originPath);
        void RemoveOrigin(VQStd::string_view key, IO::PathView originPath, bool removeChildren);
        //! The newest origin's file of the key or of its nearest ancestor with a history; false when the result is empty.
        bool FindLastOrigin(IO::Path& originPath, VQStd::string_view key) const;
        //! Origins of the key and of every key below it, parents first, each history newest first;
        //! a visitor returning false skips the rest of that key's history. The visitor sees the origins as
        //! they were when the walk began, whatever it changes meanwhile.
        void VisitOrigins(VQStd::string_view key, const OriginVisitor& visitor) const;

    private:
        //! One key of the origin tree; children by their key segment.
        struct OriginNode
        {
            std::optional<OriginHistory> m_history;
            std::map<VQStd::string, OriginNode> m_children;
        };

        struct SettingsNotificationHandler
        {
            void operator()(const SettingsRegistryInterface::NotifyEventArgs& notifyArgs);
            SettingsRegistryOriginTracker& m_originTracker;
        };

        OriginNode* FindNode(VQStd::string_view key);
        const OriginNode* FindNode(VQStd::string_view key) const;
        SettingsRegistryOrigin MakeOrigin(VQStd::string_view key, IO::PathView originPath);

        SettingsRegistryInterface& m_settingsRegistry;
        SettingsRegistryInterface::NotifyEventHandler m_notifyHandler;
        OriginNode m_originTree;
        TrackingFilter m_trackingFilter;
    };
} // namespace VQ
