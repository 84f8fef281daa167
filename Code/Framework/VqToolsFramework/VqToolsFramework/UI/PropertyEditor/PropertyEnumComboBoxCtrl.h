#pragma once
// Integer fields, and enumerations stored as integers, edit in the generic
// combo box filled with named values: single values ("EnumValue"), whole
// lists ("EnumValues") or the reflected enumeration's own values
// ("EnumType"). A value given with EnumAttribute comes twice: as an
// "EnumValue" constant typed by its enumeration, which no integer handler can
// read, and as a "GenericValue" pair of the underlying integer and the label;
// the handler takes the pair and passes over the typed constant. One handler per integer type; each also serves every
// enumeration whose underlying type is its integer type. Parent attributes
// fill the list like the field's own. Everything else is the generic combo
// box handler's. GUI thread only.
//
// PropertyEnumComboBoxCtrl is a standalone combo box of signed 64-bit values
// for hosts that want one; no built-in handler creates it.

#include <VqToolsFramework/UI/PropertyEditor/DHQComboBox.h>
#include <VqToolsFramework/UI/PropertyEditor/GenericComboBoxCtrl.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QWidget>

namespace VqToolsFramework
{
    namespace EnumHandlerDetail
    {
        inline constexpr VQ::u32 EnumValueId = 0xE4F32EED;
        inline constexpr VQ::u32 EnumValuesId = 0xC551A2E0;
        inline constexpr VQ::u32 EnumTypeId = 0xB177E1B5;
        inline constexpr VQ::u32 GenericValueId = 0x7A28C4BC;

        VQ::SerializeContext* SerializeContext();

        //! One value and label from an enumeration constant, a pair with a string, or a pair with a C string.
        template<class T>
        bool ReadEntry(PropertyAttributeReader* reader, VQStd::pair<T, VQStd::string>& entry)
        {
            VQ::Edit::EnumConstant<T> constant;
            if (reader->Read(constant))
            {
                entry = { static_cast<T>(constant.m_storedValue), constant.m_description };
                return true;
            }
            if (reader->Read(entry))
            {
                return true;
            }
            VQStd::pair<T, const char*> chars;
            if (reader->Read(chars))
            {
                entry = { chars.first, chars.second ? chars.second : "" };
                return true;
            }
            return false;
        }

        //! Whether the attribute holds an enumeration constant typed by its enumeration (EnumAttribute's
        //! "EnumValue"); every such constant has the type name "EnumConstant<...>".
        bool HoldsTypedEnumConstant(const PropertyAttributeReader* reader);

        //! The list forms of ReadEntry, converted element by element in order.
        template<class T>
        bool ReadEntries(PropertyAttributeReader* reader, VQStd::vector<VQStd::pair<T, VQStd::string>>& entries)
        {
            VQStd::vector<VQ::Edit::EnumConstant<T>> constants;
            if (reader->Read(constants))
            {
                for (const auto& constant : constants)
                {
                    entries.emplace_back(static_cast<T>(constant.m_storedValue), constant.m_description);
                }
                return true;
            }
            if (reader->Read(entries))
            {
                return true;
            }
            VQStd::vector<VQStd::pair<T, const char*>> chars;
            if (reader->Read(chars))
            {
                for (const auto& [value, label] : chars)
                {
                    entries.emplace_back(value, label ? label : "");
                }
                return true;
            }
            return false;
        }
    } // namespace EnumHandlerDetail

    template<class T>
    class GenericEnumPropertyComboBoxHandler : public GenericComboBoxHandler<T>
    {
        using Base = GenericComboBoxHandler<T>;

    public:
        VQ_CLASS_ALLOCATOR(GenericEnumPropertyComboBoxHandler, VQ::SystemAllocator);

        bool HandlesType(const VQ::Uuid& typeId) const override
        {
            if (typeId == this->GetHandledType())
            {
                return true;
            }
            VQ::SerializeContext* context = EnumHandlerDetail::SerializeContext();
            return (context ? context->GetUnderlyingTypeId(typeId) : typeId) == this->GetHandledType();
        }

        void ConsumeParentAttribute(GenericComboBoxCtrlBase* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override
        {
            ConsumeAttribute(widget, attrib, attrValue, debugName);
        }

        void ConsumeAttribute(GenericComboBoxCtrlBase* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override
        {
            using Control = GenericComboBoxCtrl<T>;
            Control* control = VQ::RttiCast<Control>(widget);
            if (!control || !attrValue)
            {
                return;
            }
            const char* name = debugName ? debugName : "";
            if (attrib == EnumHandlerDetail::EnumValueId)
            {
                typename Control::Entry entry;
                if (EnumHandlerDetail::ReadEntry(attrValue, entry))
                {
                    const QSignalBlocker blocker(control->GetComboBox());
                    control->AddElement(entry);
                }
                else if (!EnumHandlerDetail::HoldsTypedEnumConstant(attrValue))
                {
                    static bool warned = false;
                    VQ_Warning(GenericComboBoxDetail::Window, warned,
                        "Failed to read 'EnumValue' attribute from property '%s' into enum combo box. Expected pair<IntegerType, char*> or "
                        "pair<IntegerType, VQStd::string>, where IntegerType is int or u32 ",
                        name);
                    warned = true;
                }
            }
            else if (attrib == EnumHandlerDetail::GenericValueId)
            {
                // Only the pair form: a bare generic value is no entry of a list.
                VQStd::pair<T, const char*> chars;
                typename Control::Entry entry;
                if (attrValue->Read(chars))
                {
                    entry = { chars.first, chars.second ? chars.second : "" };
                }
                else if (!attrValue->Read(entry))
                {
                    return;
                }
                const QSignalBlocker blocker(control->GetComboBox());
                control->AddElement(entry);
            }
            else if (attrib == EnumHandlerDetail::EnumValuesId)
            {
                VQStd::vector<typename Control::Entry> entries;
                if (!EnumHandlerDetail::ReadEntries(attrValue, entries))
                {
                    static bool warned = false;
                    VQ_Warning(GenericComboBoxDetail::Window, warned, "Failed to read 'EnumValue' attribute from property '%s' into enum combo box",
                        name);
                    warned = true;
                }
                control->SetElements(entries);
            }
            else if (attrib == EnumHandlerDetail::EnumTypeId)
            {
                VQ::Uuid enumType;
                VQ::SerializeContext* context = EnumHandlerDetail::SerializeContext();
                VQ::EditContext* edit = context ? context->GetEditContext() : nullptr;
                const VQ::Edit::ElementData* enumData = edit && attrValue->Read(enumType) ? edit->GetEnumElementData(enumType) : nullptr;
                if (enumData)
                {
                    for (const auto& [id, attribute] : enumData->m_attributes)
                    {
                        PropertyAttributeReader reader(attrValue->GetInstance(), attribute);
                        this->ConsumeAttribute(widget, VQ::u32(id), &reader, debugName);
                    }
                }
            }
            else
            {
                Base::ConsumeAttribute(widget, attrib, attrValue, debugName);
            }
        }
    };

    class defaultEnumPropertyComboBoxHandler : public GenericEnumPropertyComboBoxHandler<int>
    {
    };
    class charEnumPropertyComboBoxHandler : public GenericEnumPropertyComboBoxHandler<char>
    {
    };
    class s8EnumPropertyComboBoxHandler : public GenericEnumPropertyComboBoxHandler<signed char>
    {
    };
    class u8EnumPropertyComboBoxHandler : public GenericEnumPropertyComboBoxHandler<unsigned char>
    {
    };
    class s16EnumPropertyComboBoxHandler : public GenericEnumPropertyComboBoxHandler<short>
    {
    };
    class u16EnumPropertyComboBoxHandler : public GenericEnumPropertyComboBoxHandler<unsigned short>
    {
    };
    class u32EnumPropertyComboBoxHandler : public GenericEnumPropertyComboBoxHandler<unsigned int>
    {
    };
    class s64EnumPropertyComboBoxHandler : public GenericEnumPropertyComboBoxHandler<long long>
    {
    };
    class u64EnumPropertyComboBoxHandler : public GenericEnumPropertyComboBoxHandler<unsigned long long>
    {
    };

    //! The nine enumeration handlers, int first.
    void RegisterEnumComboBoxHandler();

    class PropertyEnumComboBoxCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyEnumComboBoxCtrl, VQ::SystemAllocator);

        explicit PropertyEnumComboBoxCtrl(QWidget* parent = nullptr);

        void addEnumValue(VQStd::pair<VQ::s64, VQStd::string>& val);
        void setEnumValues(VQStd::vector<VQStd::pair<VQ::s64, VQStd::string>>& vals);
        //! The current entry's value; 0, with an assertion, while no entry is current.
        VQ::s64 value() const;
        QWidget* GetFirstInTabOrder() { return m_pComboBox; }
        QWidget* GetLastInTabOrder() { return m_pComboBox; }
        void UpdateTabOrder() {}
        DHQComboBox* GetComboBox() const { return m_pComboBox; }

    signals:
        void valueChanged(VQ::s64 newValue);

    public slots:
        void setValue(VQ::s64 val);

    protected slots:
        void onChildComboBoxValueChange(int comboBoxIndex);

    private:
        bool Contains(const VQStd::pair<VQ::s64, VQStd::string>& entry) const;
        void Append(const VQStd::pair<VQ::s64, VQStd::string>& entry);

        DHQComboBox* m_pComboBox = nullptr;
        VQStd::vector<VQStd::pair<VQ::s64, VQStd::string>> m_enumValues;
    };
} // namespace VqToolsFramework
