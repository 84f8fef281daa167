#pragma once
// A combo box offering a fixed list of values of one type, each with a display
// text, and the handler that fills it from edit attributes ("GenericValueList",
// "GenericValue", ...). The non-template base carries the signal, so rows and
// handlers can hold any instance through one pointer; a base pointer casts to
// the typed control only when the value type matches. The control reports the
// chosen entry's text; the handler then writes the entry's value into every
// selected object. A value missing from the list leaves no selection (and is
// warned about). GUI thread only.

#include <VqToolsFramework/UI/PropertyEditor/DHQComboBox.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>
#include <VqToolsFramework/UI/PropertyEditor/WriteThenFinish.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystemInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <string_view>
#include <type_traits>

namespace VqToolsFramework
{
    class GenericComboBoxCtrlBase : public QWidget
    {
        Q_OBJECT
    public:
        VQ_RTTI(GenericComboBoxCtrlBase, "{879D010E-743F-45FB-9D97-2DAD2C25ACBA}")

        explicit GenericComboBoxCtrlBase(QWidget* parent = nullptr)
            : QWidget(parent)
        {
        }
        ~GenericComboBoxCtrlBase() override = default;

        virtual void onChildComboBoxValueChange(int index) = 0;
        virtual QWidget* GetFirstInTabOrder() = 0;
        virtual QWidget* GetLastInTabOrder() = 0;
        virtual void UpdateTabOrder() = 0;

    signals:
        //! The display text of the chosen entry.
        void valueChanged(const VQStd::string& newValue);
    };

    namespace GenericComboBoxDetail
    {
        inline const char* const Window = "VqToolsFramework";
        VQ::Uuid ControlTemplateId();
        //! Shared by every control: the resources the icons live in.
        void InitResources();

        //! The value types the document property editor has generic value definitions for.
        template<class T>
        inline constexpr bool HasValueDefinitions = std::is_same_v<T, VQStd::string> || std::is_same_v<T, bool>
            || std::is_same_v<T, VQ::Crc32> || std::is_same_v<T, char> || std::is_same_v<T, signed char>
            || std::is_same_v<T, unsigned char> || std::is_same_v<T, short> || std::is_same_v<T, unsigned short> || std::is_same_v<T, int>
            || std::is_same_v<T, unsigned int> || std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long>;
    } // namespace GenericComboBoxDetail

    template<class T>
    class GenericComboBoxCtrl : public GenericComboBoxCtrlBase
    {
    public:
        static const char* TYPEINFO_Name() { return "GenericComboBoxCtrl"; }
        static VQ::Uuid TYPEINFO_Uuid()
        {
            static const VQ::Uuid s_id = VQ::Internal::TemplateInstanceTypeId(GenericComboBoxDetail::ControlTemplateId(), { VQ::VqTypeInfo<T>::Uuid() });
            return s_id;
        }
        VQ_RTTI_NO_TYPE_INFO_DECL(GenericComboBoxCtrl, GenericComboBoxCtrlBase)

        using EditOutcome = VQ::Outcome<T, VQStd::basic_fixed_string<char, 256>>;
        using EditCallback = VQStd::function<EditOutcome(T)>;
        using Entry = VQStd::pair<T, VQStd::string>;

        explicit GenericComboBoxCtrl(QWidget* parent = nullptr)
            : GenericComboBoxCtrlBase(parent)
        {
            GenericComboBoxDetail::InitResources();
            auto* layout = new QHBoxLayout(this);
            layout->setSpacing(4);
            layout->setContentsMargins(1, 0, 1, 0);
            m_pComboBox = new DHQComboBox(this);
            m_pComboBox->setMinimumWidth(30);
            m_pComboBox->setFixedHeight(18);
            m_pComboBox->setFocusPolicy(Qt::StrongFocus);
            layout->addWidget(m_pComboBox);
            m_editButton = new QToolButton(this);
            m_editButton->setAutoRaise(true);
            m_editButton->setToolTip(QStringLiteral("Edit"));
            m_editButton->setIcon(QIcon(QStringLiteral(":/stylesheet/img/UI20/open-in-internal-app.svg")));
            m_editButton->setVisible(false);
            layout->addWidget(m_editButton);
            setFocusProxy(m_pComboBox);
            setFocusPolicy(m_pComboBox->focusPolicy());
            // Whoever hears the choice (the editor writing it, then ending the edit) may give this control up, in the
            // event loop of a question even, while the combo box's key press is still being delivered: the combo box
            // outlives this control until it is.
            QObject::connect(m_pComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this](int index) { VqQtComponents::ClosedInCall::run(this, m_pComboBox, [this, index] { onChildComboBoxValueChange(index); }); });
            QObject::connect(m_editButton, &QToolButton::clicked, this, [this]() { OnEditButtonClicked(); });
        }

        ~GenericComboBoxCtrl() override { VqQtComponents::ClosedInCall::releaseWithOwner(this, m_pComboBox); }

        const T& value() const
        {
            const int row = m_pComboBox->currentIndex();
            const int entry = EntryOfRow(row);
            if (entry < 0)
            {
                VQ_Error(GenericComboBoxDetail::Window, false, "Out of range combo box index %d", row);
                // No entry is current: a default value stands in, never one read outside the list.
                static const T s_none{};
                return s_none;
            }
            return m_values[static_cast<std::size_t>(entry)].first;
        }

        void setValue(const T& value)
        {
            const QSignalBlocker blocker(m_pComboBox);
            if (m_values.empty())
            {
                return;
            }
            for (std::size_t i = 0; i < m_values.size(); ++i)
            {
                if (m_values[i].first == value)
                {
                    m_pComboBox->setCurrentIndex(RowOfEntry(static_cast<int>(i)));
                    return;
                }
            }
            m_pComboBox->setCurrentIndex(-1);
            VQ_Warning(GenericComboBoxDetail::Window, false, "GenericValue could not be found in the combo box");
        }

        void AddElement(const Entry& entry)
        {
            for (const Entry& existing : m_values)
            {
                if (existing.first == entry.first && existing.second == entry.second)
                {
                    return;
                }
            }
            m_values.push_back(entry);
            // Rows remember their entry, so rows without one (separators, typed text) never shift the mapping.
            m_pComboBox->addItem(QString::fromUtf8(entry.second.c_str()), QVariant(static_cast<int>(m_values.size() - 1)));
        }

        void SetElements(const VQStd::vector<Entry>& entries)
        {
            // Copied before the list is emptied: the entries may be this box's own (GetElements).
            const VQStd::vector<Entry> wanted = entries;
            const QSignalBlocker blocker(m_pComboBox);
            m_pComboBox->clear();
            m_values.clear();
            for (const Entry& entry : wanted)
            {
                AddElement(entry);
            }
        }

        void SetWarning(const VQStd::string& text)
        {
            if (text.empty() && !m_warningLabel)
            {
                return;
            }
            if (!m_warningLabel)
            {
                m_warningLabel = new QLabel(this);
                m_warningLabel->setPixmap(
                    QPixmap(QStringLiteral(":/PropertyEditor/Resources/warning.png")).scaledToHeight(18, Qt::SmoothTransformation));
                m_warningLabel->hide();
                layout()->addWidget(m_warningLabel);
            }
            m_warningLabel->setToolTip(QString::fromUtf8(text.c_str()));
            m_warningLabel->setVisible(!text.empty());
        }

        void onChildComboBoxValueChange(int index) override
        {
            if (index < 0)
            {
                return;
            }
            const int entry = EntryOfRow(index);
            if (entry < 0)
            {
                VQ_Error(GenericComboBoxDetail::Window, false, "Out of range combo box index %d", index);
                return;
            }
            EmitLabelOf(entry);
        }

        QWidget* GetFirstInTabOrder() override { return m_pComboBox; }
        QWidget* GetLastInTabOrder() override { return m_editButton->isVisible() ? m_editButton : GetFirstInTabOrder(); }
        void UpdateTabOrder() override {}

        const VQStd::vector<Entry>& GetElements() const { return m_values; }
        DHQComboBox* GetComboBox() const { return m_pComboBox; }
        QToolButton* GetEditButton() const { return m_editButton; }
        QLabel* GetWarningLabel() const { return m_warningLabel; }
        void SetEditButtonCallback(EditCallback callback) { m_editButtonCallback = std::move(callback); }
        void SetPostChangeNotify(VQ::Attribute* attribute) { m_postChangeNotify = attribute; }
        VQ::Attribute* GetPostChangeNotify() const { return m_postChangeNotify; }

    private:
        void OnEditButtonClicked()
        {
            if (!m_editButtonCallback)
            {
                return;
            }
            // With no entry current (selected objects that disagree, a value outside the list, typed text) there is
            // no value to start the edit from, and a made-up one would be written back as if the user had chosen it.
            const int current = EntryOfRow(m_pComboBox->currentIndex());
            if (current < 0)
            {
                return;
            }
            // The callback may destroy this control (a dialog whose event loop rebuilds the row): it runs from a
            // copy, and nothing of the control is touched once it is gone.
            const EditCallback callback = m_editButtonCallback;
            const QPointer<QObject> self(this);
            const EditOutcome outcome = callback(T(m_values[static_cast<std::size_t>(current)].first));
            if (!self || !outcome.IsSuccess())
            {
                return;
            }
            setValue(outcome.GetValue());
            if (const int entry = EntryOfRow(m_pComboBox->currentIndex()); entry >= 0)
            {
                EmitLabelOf(entry);
            }
        }
        //! Receivers get a copy: one may refill the list, which would free the entry's own label under the
        //! receivers after it.
        void EmitLabelOf(int entry)
        {
            const VQStd::string label = m_values[static_cast<std::size_t>(entry)].second;
            emit valueChanged(label);
        }

        //! The entry a row shows; -1 for no row, a separator or typed text.
        int EntryOfRow(int row) const
        {
            if (row < 0 || row >= m_pComboBox->count())
            {
                return -1;
            }
            bool isEntry = false;
            const int entry = m_pComboBox->itemData(row).toInt(&isEntry);
            return isEntry && entry >= 0 && static_cast<std::size_t>(entry) < m_values.size() ? entry : -1;
        }
        int RowOfEntry(int entry) const { return m_pComboBox->findData(QVariant(entry)); }

    protected:
        void ClearEntries() { m_values.clear(); }
        bool event(QEvent* event) override { return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event); }

    private:

        QLabel* m_warningLabel = nullptr;
        DHQComboBox* m_pComboBox = nullptr;
        QToolButton* m_editButton = nullptr;
        EditCallback m_editButtonCallback;
        VQStd::vector<Entry> m_values;
        VQ::Attribute* m_postChangeNotify = nullptr;
    };

    template<class T>
    class GenericComboBoxHandler
        : public QObject
        , public PropertyHandler<T, GenericComboBoxCtrlBase>
    {
    public:
        using Control = GenericComboBoxCtrl<T>;
        using PostChangeNotify = VQ::AttributeFunction<void(const T&)>;

        VQ::u32 GetHandlerName() const override { return 0x858d0ae9; } // "ComboBox"
        bool IsDefaultHandler() const override { return false; }
        bool AutoDelete() const override { return true; }

        void RegisterWithPropertySystem(VQ::DocumentPropertyEditor::PropertyEditorSystemInterface* system) override
        {
            static_assert(GenericComboBoxDetail::HasValueDefinitions<T>, "The document property editor has no generic value definitions for this type.");
            namespace Nodes = VQ::DocumentPropertyEditor::Nodes;
            RegisterOnce(*system, Nodes::PropertyEditor::GenericValueList<T>);
            RegisterOnce(*system, Nodes::PropertyEditor::GenericValue<T>);
        }

        QWidget* CreateGUI(QWidget* parent) override
        {
            auto* control = new Control(parent);
            QObject::connect(control, &GenericComboBoxCtrlBase::valueChanged, this,
                [control](const VQStd::string&) { PropertyEditorDetail::WriteThenFinish(control); });
            return control;
        }

        //! The editor may destroy the control when an edit ends, inside the key press or click that chose the value.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }

        void ConsumeAttribute(GenericComboBoxCtrlBase* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override
        {
            Control* control = VQ::RttiCast<Control>(widget);
            if (!control || !attrValue)
            {
                return;
            }
            const char* name = debugName ? debugName : "";
            VQStd::string text;
            switch (attrib)
            {
            case 0x07949bc0: // EditButtonCallback
                if (auto* function = As<VQ::AttributeFunction<typename Control::EditOutcome(T)>>(attrValue->GetAttribute()))
                {
                    void* instance = attrValue->GetInstance();
                    control->SetEditButtonCallback([function, instance](T value) { return function->Invoke(instance, value); });
                }
                break;
            case 0x404e9cc6: // Warning
                if (attrValue->ReadText(text))
                {
                    control->SetWarning(text);
                }
                break;
            case 0x456e84c8: // PostChangeNotify
                if (As<PostChangeNotify>(attrValue->GetAttribute()))
                {
                    control->SetPostChangeNotify(attrValue->GetAttribute());
                }
                else
                {
                    static bool warned = false;
                    VQ_Warning(GenericComboBoxDetail::Window, warned,
                        "Failed to read 'PostChangeNotify' attribute from property '%s' into generic combo box.", name);
                    warned = true;
                }
                break;
            case 0x6847012e: // GenericValueList
            {
                VQStd::vector<typename Control::Entry> entries;
                if (attrValue->Read(entries))
                {
                    control->SetElements(entries);
                }
                else
                {
                    static bool warned = false;
                    VQ_Warning(GenericComboBoxDetail::Window, warned,
                        "Failed to read 'GenericValueList' attribute from property '%s' into generic combo box. Expected a vector of pair<%s, string>.",
                        name, VQ::VqTypeInfo<T>::Name());
                    warned = true;
                }
                break;
            }
            case 0x7a28c4bc: // GenericValue
            {
                typename Control::Entry entry;
                if (attrValue->Read(entry))
                {
                    const QSignalBlocker blocker(control->GetComboBox());
                    control->AddElement(entry);
                }
                else
                {
                    static bool warned = false;
                    VQ_Warning(GenericComboBoxDetail::Window, warned,
                        "Failed to read 'GenericValue' attribute from property '%s' into generic combo box. Expected a pair<%s, string>.", name,
                        VQ::VqTypeInfo<T>::Name());
                    warned = true;
                }
                break;
            }
            case 0x7d2a04bd: // EditButtonToolTip
                if (attrValue->ReadText(text))
                {
                    control->GetEditButton()->setToolTip(QString::fromUtf8(text.c_str()));
                }
                break;
            case 0x7ee76669: // ComboBoxEditable
            {
                bool editable = false;
                if (attrValue->Read(editable))
                {
                    control->GetComboBox()->setEditable(editable);
                }
                else
                {
                    static bool warned = false;
                    VQ_Warning(GenericComboBoxDetail::Window, warned,
                        "Failed to read 'ComboBoxEditable' attribute from property '%s' into generic combo box", name);
                    warned = true;
                }
                break;
            }
            case 0xa623b354: // EditButtonVisible
            {
                bool visible = false;
                if (attrValue->Read(visible))
                {
                    control->GetEditButton()->setVisible(visible);
                }
                break;
            }
            case 0xdf80b99c: // StringList
                control->SetElements({});
                break;
            default:
                break;
            }
        }

        void WriteGUIValuesIntoProperty(std::size_t index, GenericComboBoxCtrlBase* widget, T& instance, InstanceDataNode* node) override
        {
            Control* control = VQ::RttiCast<Control>(widget);
            if (!control)
            {
                return;
            }
            const T previous = instance;
            instance = control->value();
            if (auto* notify = As<PostChangeNotify>(control->GetPostChangeNotify()))
            {
                const VQ::Uuid owner = notify->GetInstanceType();
                void* object = nullptr;
                if (!owner.IsNull())
                {
                    for (InstanceDataNode* current = node; current; current = current->GetParent())
                    {
                        const VQ::Serialize::ClassData* classData = current->GetClassMetadata();
                        if (classData && (classData->m_typeId == owner || (classData->m_azRtti && classData->m_azRtti->IsTypeOf(owner))))
                        {
                            object = index < current->GetNumInstances() ? current->GetInstance(index) : nullptr;
                            break;
                        }
                    }
                }
                // A member function needs its object: without one (a temporary value, no owner among the ancestors) it is not called.
                if (object || owner.IsNull())
                {
                    notify->Invoke(object, previous);
                }
            }
            if (index == 0)
            {
                control->GetComboBox()->SetHeaderOverride(QString());
            }
        }

        bool ReadValuesIntoGUI(std::size_t index, GenericComboBoxCtrlBase* widget, const T& instance, InstanceDataNode* /*node*/) override
        {
            Control* control = VQ::RttiCast<Control>(widget);
            if (!control)
            {
                return true;
            }
            if (index == 0)
            {
                m_lastValue = instance;
                control->setValue(instance);
                control->GetComboBox()->SetHeaderOverride(QString());
            }
            else if (!(instance == m_lastValue))
            {
                const QSignalBlocker blocker(control->GetComboBox());
                control->GetComboBox()->setCurrentIndex(-1);
                control->GetComboBox()->SetHeaderOverride(QStringLiteral("- Multiple selected -"));
            }
            return true;
        }

        QWidget* GetFirstInTabOrder(GenericComboBoxCtrlBase* widget) override { return widget->GetFirstInTabOrder(); }
        QWidget* GetLastInTabOrder(GenericComboBoxCtrlBase* widget) override { return widget->GetLastInTabOrder(); }
        void UpdateWidgetInternalTabbing(GenericComboBoxCtrlBase* widget) override { widget->UpdateTabOrder(); }

    private:
        //! The definitions live as long as the process, and the system keeps them past this handler: a manager
        //! activated again registers its handlers again, which would report a second registration as a misuse.
        template<class Definition>
        static void RegisterOnce(VQ::DocumentPropertyEditor::PropertyEditorSystemInterface& system, const Definition& definition)
        {
            bool known = false;
            system.EnumerateRegisteredAttributes(definition.GetName(),
                [&known, &definition](const VQ::DocumentPropertyEditor::AttributeDefinitionInterface& registered)
                { known = known || &registered == &definition; });
            if (!known)
            {
                system.RegisterNodeAttribute<VQ::DocumentPropertyEditor::Nodes::PropertyEditor>(definition);
            }
        }

        template<class A>
        static A* As(VQ::Attribute* attribute)
        {
            return attribute ? static_cast<A*>(attribute->RTTI_AddressOf(A::TYPEINFO_Uuid())) : nullptr;
        }

        T m_lastValue{};
    };

    //! Makes a handler for T and hands it to the registry, which owns it; null (and nothing made) without a registry.
    template<class T>
    PropertyHandlerBase* RegisterGenericComboBoxHandler()
    {
        if (!PropertyTypeRegistrationMessageBus::HasHandlers())
        {
            return nullptr;
        }
        auto* handler = new GenericComboBoxHandler<T>();
        PropertyTypeRegistrationMessageBus::Broadcast(&PropertyTypeRegistrationMessages::RegisterPropertyType, handler);
        return handler;
    }
} // namespace VqToolsFramework
