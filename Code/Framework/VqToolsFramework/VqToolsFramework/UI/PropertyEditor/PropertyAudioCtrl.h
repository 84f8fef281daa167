#pragma once
// Audio control names (triggers, parameters, switches, environments, preload
// requests) edit in a browse field: the browse button asks the audio editor's
// picker for the kind of control the value names, Return accepts a typed
// name and the clear button empties it. The picker belongs to an audio editor
// that answers AudioControlSelectorRequests; without one the button changes nothing.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

#include <QObject>
#include <QString>
#include <QWidget>

#include <string_view>

class QHBoxLayout;
class QMimeData;

namespace VQ
{
    class ReflectContext;
}

namespace VqQtComponents
{
    class BrowseEdit;
}

namespace VqToolsFramework
{
    enum AudioPropertyType : unsigned int
    {
        Trigger = 0,
        Rtpc,
        Switch,
        SwitchState,
        Environment,
        Preload,
        NumTypes,
    };

    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<AudioPropertyType>);
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<AudioPropertyType>);

    //! The name and kind of one audio control.
    class CReflectedVarAudioControl
    {
    public:
        VQ_RTTI(CReflectedVarAudioControl, "{00016E8C-06FB-48D2-B482-1848343094D3}")
        VQ_CLASS_ALLOCATOR(CReflectedVarAudioControl, VQ::SystemAllocator);

        virtual ~CReflectedVarAudioControl() = default;

        static void Reflect(VQ::ReflectContext* context);

        VQStd::string m_controlName;
        AudioPropertyType m_propertyType = NumTypes;
    };

    //! Answered by the audio editor, one handler per kind of control: the control the user picks.
    class AudioControlSelectorRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = AudioPropertyType;
        virtual ~AudioControlSelectorRequests() = default;

        virtual VQStd::string SelectAudioControl(std::string_view currentValue) = 0;
    };
    using AudioControlSelectorRequestBus = VQ::EBus<AudioControlSelectorRequests>;

    class AudioControlSelectorWidget : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(AudioControlSelectorWidget, VQ::SystemAllocator);

        explicit AudioControlSelectorWidget(QWidget* parent = nullptr);
        ~AudioControlSelectorWidget() override;

        void SetControlName(const QString& controlName);
        QString GetControlName() const { return m_controlName; }
        //! Kind NumTypes (unset) is ignored.
        void SetPropertyType(AudioPropertyType type);
        AudioPropertyType GetPropertyType() const { return m_propertyType; }
        void UpdateWidget();
        bool IsCorrectMimeData(const QMimeData* data) const;
        static VQStd::string GetResourceSelectorNameFromType(AudioPropertyType type);
        VqQtComponents::BrowseEdit* GetBrowseEdit() const { return m_browseEdit; }

    signals:
        void ControlNameChanged(const QString& path);

    public slots:
        void OnClearControl();
        void OnOpenAudioControlSelector();

    protected:
        bool event(QEvent* event) override;
        bool eventFilter(QObject* object, QEvent* event) override;
        void dragEnterEvent(QDragEnterEvent* event) override;
        void dragLeaveEvent(QDragLeaveEvent* event) override;
        void dropEvent(QDropEvent* event) override;
        void focusInEvent(QFocusEvent* event) override;

    private:
        //! Stores, shows and announces a name that differs from the stored one.
        void ChangeControlName(const QString& name);

        VqQtComponents::BrowseEdit* m_browseEdit = nullptr;
        QHBoxLayout* m_mainLayout = nullptr;
        AudioPropertyType m_propertyType = NumTypes;
        QString m_controlName;
    };

    class AudioControlSelectorWidgetHandler
        : public QObject
        , public PropertyHandler<CReflectedVarAudioControl, AudioControlSelectorWidget>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(AudioControlSelectorWidgetHandler, VQ::SystemAllocator);

        VQ::u32 GetHandlerName() const override { return 0x16E7CA6E; } // "AudioControl"
        bool IsDefaultHandler() const override { return true; }
        QWidget* CreateGUI(QWidget* parent) override;
        //! The editor may destroy the widget when an edit ends, inside the key press or click that chose the name.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }
        void ConsumeAttribute(AudioControlSelectorWidget*, VQ::u32, PropertyAttributeReader*, const char*) override {}
        void WriteGUIValuesIntoProperty(
            std::size_t index, AudioControlSelectorWidget* widget, CReflectedVarAudioControl& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(
            std::size_t index, AudioControlSelectorWidget* widget, const CReflectedVarAudioControl& instance, InstanceDataNode* node) override;
    };

    void RegisterAudioPropertyHandler();
} // namespace VqToolsFramework
