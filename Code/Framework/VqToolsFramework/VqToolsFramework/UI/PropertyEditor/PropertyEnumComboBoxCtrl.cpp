/*
 * Keeps a combo box and a vector of value and label pairs in step, so that a row number in the box
 * is also the index of its value in m_enumValues. Entries enter both lists together, and lookups
 * go from value to row in setValue and from row to value in value and the change slot. Changes
 * made through the control's own methods block the box's signals, so valueChanged reports changes
 * of row that come from elsewhere, such as the user's pick. The free functions serve the handler
 * templates: one finds the serialize context, one recognises typed enumeration constants, one
 * registers the handlers.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyEnumComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqCore/Debug/Report.h>

#include <QHBoxLayout>

#include <algorithm>
#include <string>
#include <string_view>

namespace VqToolsFramework
{
    namespace EnumHandlerDetail
    {
        // Stays null when nothing answers the broadcast, so callers test the result.
        VQ::SerializeContext* SerializeContext()
        {
            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            return context;
        }

        // Compares type names because the enumeration inside the constant is unknown here; a null
        // reader or attribute counts as no match.
        bool HoldsTypedEnumConstant(const PropertyAttributeReader* reader)
        {
            const VQ::Attribute* attribute = reader ? reader->GetAttribute() : nullptr;
            if (!attribute)
            {
                return false;
            }
            // "AttributeData<EnumConstant<", taken from one instance so that it follows the type names.
            static const std::string prefix = [] {
                const std::string name = VQ::AttributeData<VQ::Edit::EnumConstant<int>>::TYPEINFO_Name();
                // In "AttributeData<EnumConstant<int>>" the brackets are at 13 and 26, so the
                // first 27 characters are kept. With fewer than two brackets the whole name is the
                // prefix.
                const std::size_t inner = name.find('<', name.find('<') + 1);
                return inner == std::string::npos ? name : name.substr(0, inner + 1);
            }();
            const char* name = attribute->RTTI_GetTypeName();
            return name && std::string_view(name).substr(0, prefix.size()) == prefix;
        }
    } // namespace EnumHandlerDetail

    void RegisterEnumComboBoxHandler()
    {
        const auto registerOne = &BuiltInPropertyHandlers::Register;
        // char, signed char and unsigned char are three distinct types in C++, so each needs its
        // own handler.
        registerOne(new defaultEnumPropertyComboBoxHandler());
        registerOne(new charEnumPropertyComboBoxHandler());
        registerOne(new s8EnumPropertyComboBoxHandler());
        registerOne(new u8EnumPropertyComboBoxHandler());
        registerOne(new s16EnumPropertyComboBoxHandler());
        registerOne(new u16EnumPropertyComboBoxHandler());
        registerOne(new u32EnumPropertyComboBoxHandler());
        registerOne(new s64EnumPropertyComboBoxHandler());
        registerOne(new u64EnumPropertyComboBoxHandler());
    }

    PropertyEnumComboBoxCtrl::PropertyEnumComboBoxCtrl(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        m_pComboBox = new DHQComboBox(this);
        layout->setSpacing(4);
        layout->setContentsMargins(1, 0, 1, 0);
        layout->addWidget(m_pComboBox);
        m_pComboBox->setMinimumWidth(30);
        m_pComboBox->setFixedHeight(18);
        m_pComboBox->setFocusPolicy(Qt::StrongFocus);
        setLayout(layout);
        // Focus given to the outer widget lands on the combo box.
        setFocusProxy(m_pComboBox);
        setFocusPolicy(m_pComboBox->focusPolicy());
        connect(m_pComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(onChildComboBoxValueChange(int)));
    }

    // Compares value and label: (1, "A") and (1, "B") both stay, and setValue(1) then selects
    // whichever was added first.
    bool PropertyEnumComboBoxCtrl::Contains(const VQStd::pair<VQ::s64, VQStd::string>& entry) const
    {
        return std::find(m_enumValues.begin(), m_enumValues.end(), entry) != m_enumValues.end();
    }

    // Callers block the box's signals first, since inserting into an empty box makes row 0 current
    // and would emit a change.
    void PropertyEnumComboBoxCtrl::Append(const VQStd::pair<VQ::s64, VQStd::string>& entry)
    {
        m_enumValues.push_back(entry);
        m_pComboBox->insertItem(m_pComboBox->count(), QString::fromUtf8(entry.second.c_str()));
    }

    void PropertyEnumComboBoxCtrl::addEnumValue(VQStd::pair<VQ::s64, VQStd::string>& val)
    {
        m_pComboBox->blockSignals(true);
        if (!Contains(val))
        {
            Append(val);
        }
        m_pComboBox->blockSignals(false);
    }

    // Drops the previous selection: the first entry becomes current, or none if the list is empty,
    // so the value has to be set again afterwards.
    void PropertyEnumComboBoxCtrl::setEnumValues(VQStd::vector<VQStd::pair<VQ::s64, VQStd::string>>& vals)
    {
        m_pComboBox->blockSignals(true);
        m_pComboBox->clear();
        m_enumValues.clear();
        for (const auto& entry : vals)
        {
            if (!Contains(entry))
            {
                Append(entry);
            }
        }
        m_pComboBox->blockSignals(false);
    }

    // An unknown value leaves the current row alone. With values 1, 2 and 4, setting 4 selects row
    // 2, 3 warns, and 0 is passed over silently; in an empty list 0 warns too.
    void PropertyEnumComboBoxCtrl::setValue(VQ::s64 val)
    {
        m_pComboBox->blockSignals(true);
        const auto found = std::find_if(m_enumValues.begin(), m_enumValues.end(), [val](const auto& entry) { return entry.first == val; });
        if (found != m_enumValues.end())
        {
            m_pComboBox->setCurrentIndex(static_cast<int>(found - m_enumValues.begin()));
        }
        else if (val != 0 || m_enumValues.empty())
        {
            VQ_Warning("VqToolsFramework", false, "No index in property enum for value %lld", static_cast<long long>(val));
        }
        m_pComboBox->blockSignals(false);
    }

    VQ::s64 PropertyEnumComboBoxCtrl::value() const
    {
        const int index = m_pComboBox->currentIndex();
        // The index is -1 while no row is current.
        if (index < 0 || static_cast<std::size_t>(index) >= m_enumValues.size())
        {
            VQ_Assert(false, "Out of range combo box index %d", index);
            return 0;
        }
        return m_enumValues[static_cast<std::size_t>(index)].first;
    }

    void PropertyEnumComboBoxCtrl::onChildComboBoxValueChange(int comboBoxIndex)
    {
        if (comboBoxIndex < 0 || static_cast<std::size_t>(comboBoxIndex) >= m_enumValues.size())
        {
            VQ_Assert(false, "Out of range combo box index %d", comboBoxIndex);
            return;
        }
        emit valueChanged(m_enumValues[static_cast<std::size_t>(comboBoxIndex)].first);
    }
} // namespace VqToolsFramework
