#include <VqToolsFramework/UI/PropertyEditor/VectorPropertyHandler.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqCore/Debug/Report.h>

#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace VqToolsFramework
{
    namespace
    {
        constexpr float DegreesToRadians = 0.017453292f;

        //! One unit below the float nearest to 180 / pi, so that angles read back the way they always have.
        float RadiansToDegrees()
        {
            const VQ::u32 bits = 0x42652ee0;
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof(value));
            return value;
        }

        //! The components are floats: a bound beyond their range would let a value through that no float holds.
        double FloatRange(double bound)
        {
            const double limit = static_cast<double>(std::numeric_limits<float>::max());
            return std::clamp(bound, -limit, limit);
        }
    } // namespace

    bool VectorPropertyHandlerCommon::ShowsOnlyTheEndFor(const VqQtComponents::VectorElement& element, float held)
    {
        if (std::isfinite(held))
        {
            return false;
        }
        // The box clamps an infinity to the end on its side and a NaN to its maximum.
        const VqQtComponents::DoubleSpinBox* box = element.getSpinBox();
        const double end = held < 0.0f ? box->minimum() : box->maximum();
        return element.getValue() == end;
    }

    namespace
    {
        const char* const ShownValuesProperty = "vqShownValues";
    } // namespace

    void VectorPropertyHandlerCommon::RememberShownValues(VqQtComponents::VectorInput* input, int elementCount)
    {
        QVariantList shown;
        VqQtComponents::VectorElement** elements = input->getElements();
        for (int i = 0; i < elementCount; ++i)
        {
            shown.push_back(elements[i]->getValue());
        }
        input->setProperty(ShownValuesProperty, shown);
    }

    bool VectorPropertyHandlerCommon::IsEdited(const VqQtComponents::VectorInput* input, int index)
    {
        const QVariantList shown = input->property(ShownValuesProperty).toList();
        if (index >= shown.size())
        {
            return true;
        }
        const double before = shown[index].toDouble();
        const double now = input->getElements()[index]->getValue();
        // A box filled with no finite number compares unequal to itself, yet nobody changed it.
        return !(now == before || (std::isnan(now) && std::isnan(before)));
    }

    void VectorPropertyHandlerCommon::NoteWritten(
        VqQtComponents::VectorInput* input, int elementCount, std::size_t index, const InstanceDataNode* node)
    {
        if (node && index + 1 == node->GetNumInstances())
        {
            RememberShownValues(input, elementCount);
        }
    }

    VqQtComponents::VectorInput* VectorPropertyHandlerCommon::ConstructGUI(QWidget* parent) const
    {
        auto* input = new VqQtComponents::VectorInput(parent, m_elementCount, m_elementsPerRow, QString::fromUtf8(m_customLabels.c_str()));
        QObject::connect(input, &VqQtComponents::VectorInput::valueChanged, input,
            [input](double) { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, input); });
        QObject::connect(input, &VqQtComponents::VectorInput::editingFinished, input,
            [input]() { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, input); });
        input->setMinimum(-static_cast<double>(std::numeric_limits<float>::max()));
        input->setMaximum(static_cast<double>(std::numeric_limits<float>::max()));
        return input;
    }

    void VectorPropertyHandlerCommon::ConsumeAttributes(
        VqQtComponents::VectorInput* input, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) const
    {
        if (!input || !attrValue)
        {
            return;
        }
        const auto text = [attrValue](QString& out)
        {
            VQStd::string read;
            if (!attrValue->ReadText(read))
            {
                return false;
            }
            out = QString::fromUtf8(read.c_str());
            return true;
        };
        const auto number = [attrValue](double& out) { return attrValue->Read(out); };
        QString label;
        double value = 0.0;
        int precision = 0;
        switch (attrib)
        {
        case 0x46dc59ea: // LabelForX
        case 0x31db697c: // LabelForY
        case 0xa8d238c6: // LabelForZ
        case 0xd663447b: // LabelForW
        {
            const int index = attrib == 0x46dc59ea ? 0 : attrib == 0x31db697c ? 1 : attrib == 0xa8d238c6 ? 2 : 3;
            if (index < m_elementCount && text(label))
            {
                input->setLabel(index, label);
            }
            break;
        }
        case 0x4e381088: // StyleForX
        case 0x393f201e: // StyleForY
        case 0xa03671a4: // StyleForZ
        case 0xde870d19: // StyleForW
        {
            const int index = attrib == 0x4e381088 ? 0 : attrib == 0x393f201e ? 1 : attrib == 0xa03671a4 ? 2 : 3;
            if (index < m_elementCount && text(label))
            {
                input->setLabelStyle(index, label);
            }
            break;
        }
        case 0x43b9fe3c: // Step
            // An endless step would throw the value to the end of the range at one click of an arrow.
            if (number(value) && std::isfinite(value))
            {
                input->setStep(value);
            }
            break;
        case 0xa17b1dd0: // Min
            if (number(value))
            {
                input->setMinimum(FloatRange(value));
            }
            break;
        case 0x9d762289: // Max
            if (number(value))
            {
                input->setMaximum(FloatRange(value));
            }
            break;
        case 0xb5b087de: // Suffix
            if (text(label))
            {
                input->setSuffix(label);
            }
            break;
        case 0x7252f046: // Decimals
            if (attrValue->Read(precision))
            {
                input->setDecimals(precision);
            }
            else
            {
                static bool warned = false;
                VQ_Warning("VqToolsFramework", warned, "Failed to read 'Decimals' attribute from property '%s' into Vector", debugName ? debugName : "");
                warned = true;
            }
            break;
        case 0x31f5f3a0: // DisplayDecimals
            if (attrValue->Read(precision))
            {
                input->setDisplayDecimals(precision);
            }
            else
            {
                static bool warned = false;
                VQ_Warning("VqToolsFramework", warned, "Failed to read 'DisplayDecimals' attribute from property '%s' into Vector",
                    debugName ? debugName : "");
                warned = true;
            }
            break;
        default:
            break;
        }
    }

    void QuaternionPropertyHandler::WriteGUIValuesIntoProperty(
        std::size_t index, VqQtComponents::VectorInput* input, VQ::Quaternion& instance, InstanceDataNode* node)
    {
        // A rotation kept for want of finite angles has taken no edit: the boxes still differ from what it holds.
        if (WriteAngles(input, instance, node == nullptr))
        {
            VectorPropertyHandlerCommon::NoteWritten(input, m_common.GetElementCount(), index, node);
        }
    }

    bool QuaternionPropertyHandler::WriteAngles(VqQtComponents::VectorInput* input, VQ::Quaternion& instance, bool everyBox) const
    {
        VqQtComponents::VectorElement** elements = input->getElements();
        // The rotation is built from all three angles, so one still standing for a held angle of no finite number
        // (shown as such, or as the box's end) would turn the others by a figure nobody entered: the rotation is
        // kept until every angle has a finite value.
        // An angle the person did not edit is each selected object's own, so an edit of one angle turns every
        // object about that axis alone.
        const VQ::Vector3 held = instance.GetEulerRadians() * RadiansToDegrees();
        float degrees[3];
        for (int i = 0; i < 3; ++i)
        {
            const bool edited = everyBox || VectorPropertyHandlerCommon::IsEdited(input, i);
            degrees[i] = edited ? static_cast<float>(elements[i]->getValue()) : held.GetElement(i);
            if (!std::isfinite(degrees[i]) || (edited && VectorPropertyHandlerCommon::ShowsOnlyTheEndFor(*elements[i], held.GetElement(i))))
            {
                return false;
            }
        }
        const VQ::Vector3 radians(degrees[0] * DegreesToRadians, degrees[1] * DegreesToRadians, degrees[2] * DegreesToRadians);
        VQ::Quaternion rotation;
        rotation.SetFromEulerRadians(radians);
        instance = rotation;
        return true;
    }

    bool QuaternionPropertyHandler::ReadValuesIntoGUI(
        std::size_t, VqQtComponents::VectorInput* input, const VQ::Quaternion& instance, InstanceDataNode*)
    {
        const QSignalBlocker blocker(input);
        const VQ::Vector3 degrees = instance.GetEulerRadians() * RadiansToDegrees();
        for (int i = 0; i < m_common.GetElementCount(); ++i)
        {
            input->setValuebyIndex(static_cast<double>(degrees.GetElement(i)), i);
        }
        VectorPropertyHandlerCommon::RememberShownValues(input, m_common.GetElementCount());
        return false;
    }

    void RegisterVectorHandlers()
    {
        PropertyHandlerBase* handlers[] = { new Vector2PropertyHandler(), new Vector3PropertyHandler(), new Vector4PropertyHandler(),
            new QuaternionPropertyHandler() };
        for (PropertyHandlerBase* handler : handlers)
        {
            BuiltInPropertyHandlers::Register(handler);
        }
    }
} // namespace VqToolsFramework
