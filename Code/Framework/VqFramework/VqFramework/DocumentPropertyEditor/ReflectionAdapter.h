#pragma once
// Shows a reflected object as a property document and writes the user's edits
// back into it. The rows come from a walk of the object through its serialize
// and edit contexts; every property editor carries a write-back callback and
// every container row a record of its live container, both keyed by the row's
// path and rebuilt with the document. Container buttons, disable requests and
// the answers to key and subclass queries come back as adapter messages.
// Everything runs on the thread that owns the adapter, its views and the object.

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/RoutingAdapter.h>

#include <VqCore/EBus/Event.h>

#include <memory>

namespace VQ::DocumentPropertyEditor
{
    class AdapterBuilder;
    class ReflectionAdapterReflectionImpl;

    class ReflectionAdapter : public RoutingAdapter
    {
    public:
        //! One edit that reached the object; valid only during the call that receives it.
        struct PropertyChangeInfo
        {
            const Dom::Path& m_path;
            const Dom::Value& m_newValue;
            Nodes::ValueChangeType m_changeType;
        };
        using PropertyChangeEvent = Event<const PropertyChangeInfo&>;

        ReflectionAdapter();
        //! The object is not owned and must outlive the adapter or be replaced through SetValue first.
        ReflectionAdapter(void* instance, Uuid typeId);
        ~ReflectionAdapter() override;

        //! Repoints the adapter; the document is dropped and rebuilt on the next read.
        void SetValue(void* instance, Uuid typeId);
        void* GetInstance() const { return m_instance; }
        const Uuid& GetTypeId() const { return m_typeId; }

        void ConnectPropertyChangeHandler(PropertyChangeEvent::Handler& handler);
        void NotifyPropertyChanged(const PropertyChangeInfo& changeInfo);

        //! Runs a property editor node's "ChangeNotify" and, when it asks for a refresh, its "RequestTreeUpdate".
        static void InvokeChangeNotify(const Dom::Value& node);

        //! The label of a row; derived adapters may decorate it by the value's serialized path.
        virtual void CreateLabel(AdapterBuilder* builder, VQStd::string_view labelText, VQStd::string_view serializedPath);
        //! Makes the document show an edit: by default a replace of the editor's "Value" when it changed.
        virtual void UpdateDomContents(const PropertyChangeInfo& changeInfo);

        //! Rows are remembered by their label texts, which survive rows coming and going above them.
        ExpanderSettings* CreateExpanderSettings(
            DocumentAdapter* referenceAdapter, const VQStd::string& settingsKey = {}, const VQStd::string& propertyEditorName = {}) override;

    protected:
        Dom::Value GenerateContents() override;
        Dom::Value HandleMessage(const AdapterMessage& message) override;

    private:
        void HandleContainerAction(const Dom::Path& buttonPath);
        void SetNodeDisabled(bool disabled, const Dom::Path& nodePath);

        void* m_instance = nullptr;
        Uuid m_typeId;
        std::unique_ptr<ReflectionAdapterReflectionImpl> m_impl;
        PropertyChangeEvent m_propertyChangeEvent;
    };
} // namespace VQ::DocumentPropertyEditor
