#pragma once
// Shows the whole settings registry as a property document: one row per key,
// nested as the JSON tree is, an editor for every scalar, and the source that
// last set each key. A finished edit is written back into the registry; any
// other change of the registry regenerates the document, sent as a difference.

#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>
#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <VqCore/DOM/DomPrefixTree.h>
#include <VqCore/Settings/SettingsRegistry.h>

namespace VQ
{
    class SettingsRegistryOriginTracker;
}

namespace VQ::DocumentPropertyEditor
{
    class SettingsRegistryAdapter : public DocumentAdapter
    {
    public:
        //! Follows the origin tracker registered with the process, if any.
        SettingsRegistryAdapter();
        //! Without a tracker the adapter shows nothing and writes nothing.
        explicit SettingsRegistryAdapter(SettingsRegistryOriginTracker* tracker);
        ~SettingsRegistryAdapter() override;

        SettingsRegistryOriginTracker* GetSettingsRegistryOriginTracker() { return m_tracker; }
        const SettingsRegistryOriginTracker* GetSettingsRegistryOriginTracker() const { return m_tracker; }

        bool BuildField(VQStd::string_view path, VQStd::string_view fieldName, SettingsRegistryInterface::SettingsType type);
        bool BuildBool(VQStd::string_view path);
        bool BuildInt64(VQStd::string_view path);
        bool BuildUInt64(VQStd::string_view path);
        bool BuildFloat(VQStd::string_view path);
        bool BuildString(VQStd::string_view path);

    protected:
        Dom::Value GenerateContents() override;
        Dom::Value HandleMessage(const AdapterMessage& message) override;

    private:
        struct SettingsRegistryDomData
        {
            VQStd::string m_settingsKey;
            //! Writes the edit back; answers the value the editor shows afterwards.
            VQStd::function<Dom::Value(VQStd::string_view, const Dom::Value&)> m_applyEdit;
        };

        template<class T>
        bool BuildScalar(VQStd::string_view path, std::string_view editorType);

        AdapterBuilder m_adapterBuilder;
        SettingsRegistryOriginTracker* m_tracker = nullptr;
        SettingsRegistryInterface::NotifyEventHandler m_registryChangeHandler;
        Dom::DomPrefixTree<SettingsRegistryDomData> m_editTargets;
        //! An edit being written: the key, whether its own notification came, and whether any other did.
        struct Write
        {
            VQStd::string_view m_key;
            bool m_ownNotificationSeen = false;
            bool m_changedMeanwhile = false;
        };
        //! The innermost edit being written (a notifier may edit again); null while none is.
        Write* m_write = nullptr;
        //! Set when the adapter goes while an edit is written or announced, so that the edit touches it no more.
        bool* m_destroyedWhileEditing = nullptr;
    };
} // namespace VQ::DocumentPropertyEditor
