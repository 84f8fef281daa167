#pragma once
// The default editors of the math vectors and of quaternions: a row of numeric
// boxes, one per component. Vectors are edited component by component; a
// quaternion as three Euler angles in degrees, always recomputed from the
// stored rotation. With several objects selected the first one's value shows
// and an edit writes every shown component into all of them. GUI thread only.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqQtComponents/Components/Widgets/VectorInput.h>

#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/std/string/string.h>

#include <QSignalBlocker>

namespace VqToolsFramework
{
    //! Building the input and applying the attributes, shared by every vector handler.
    class VectorPropertyHandlerCommon
    {
    public:
        VectorPropertyHandlerCommon(int elementCount, int elementsPerRow, VQStd::string customLabels)
            : m_elementCount(elementCount)
            , m_elementsPerRow(elementsPerRow)
            , m_customLabels(std::move(customLabels))
        {
        }

        //! An input over the whole float range that asks its editor to write on every change.
        VqQtComponents::VectorInput* ConstructGUI(QWidget* parent) const;
        void ConsumeAttributes(VqQtComponents::VectorInput* input, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) const;
        int GetElementCount() const { return m_elementCount; }
        //! True when held is an infinity or a NaN and the element still shows the end of its range that stands
        //! for it: the box holds no such value, so writing what it shows would store a number nobody entered.
        static bool ShowsOnlyTheEndFor(const VqQtComponents::VectorElement& element, float held);
        //! Notes what the boxes show after they were filled from the first selected object.
        static void RememberShownValues(VqQtComponents::VectorInput* input, int elementCount);
        //! Whether the box at the index holds another value than it was filled with (true when it never was): only
        //! such a component is the person's edit, every other stays as each selected object holds it.
        static bool IsEdited(const VqQtComponents::VectorInput* input, int index);
        //! Once the last selected object is written, every one holds what the boxes show for the edited components,
        //! so the boxes as they are become what the next edit is told from (an edit back to the old value included).
        static void NoteWritten(VqQtComponents::VectorInput* input, int elementCount, std::size_t index, const InstanceDataNode* node);

    private:
        int m_elementCount;
        int m_elementsPerRow;
        VQStd::string m_customLabels;
    };

    template<class TypeBeingHandled>
    class VectorPropertyHandlerBase : public PropertyHandler<TypeBeingHandled, VqQtComponents::VectorInput>
    {
    public:
        VectorPropertyHandlerBase(int elementCount, int elementsPerRow = -1, VQStd::string customLabels = {})
            : m_common(elementCount, elementsPerRow, std::move(customLabels))
        {
        }

        VQ::u32 GetHandlerName() const override { return 0x47a7620c; }
        bool IsDefaultHandler() const override { return true; }

        QWidget* CreateGUI(QWidget* parent) override { return m_common.ConstructGUI(parent); }
        //! The editor may destroy the input when an edit ends, inside the key press of a box that ended it.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }
        void ConsumeAttribute(VqQtComponents::VectorInput* input, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override
        {
            m_common.ConsumeAttributes(input, attrib, attrValue, debugName);
        }
        QWidget* GetFirstInTabOrder(VqQtComponents::VectorInput* input) override { return input->GetFirstInTabOrder(); }
        QWidget* GetLastInTabOrder(VqQtComponents::VectorInput* input) override { return input->GetLastInTabOrder(); }
        void UpdateWidgetInternalTabbing(VqQtComponents::VectorInput* input) override { input->UpdateTabOrder(); }

        void WriteGUIValuesIntoProperty(std::size_t index, VqQtComponents::VectorInput* input, TypeBeingHandled& instance, InstanceDataNode* node) override
        {
            TypeBeingHandled value = instance;
            VqQtComponents::VectorElement** elements = input->getElements();
            // A value written for a check (no node) is a scratch copy: it takes every box.
            const bool everyBox = node == nullptr;
            for (int i = 0; i < m_common.GetElementCount(); ++i)
            {
                if ((everyBox || VectorPropertyHandlerCommon::IsEdited(input, i)) &&
                    !VectorPropertyHandlerCommon::ShowsOnlyTheEndFor(*elements[i], value.GetElement(i)))
                {
                    value.SetElement(i, static_cast<float>(elements[i]->getValue()));
                }
            }
            instance = value;
            VectorPropertyHandlerCommon::NoteWritten(input, m_common.GetElementCount(), index, node);
        }

        //! Shows the first selected object only.
        bool ReadValuesIntoGUI(std::size_t, VqQtComponents::VectorInput* input, const TypeBeingHandled& instance, InstanceDataNode*) override
        {
            const QSignalBlocker blocker(input);
            for (int i = 0; i < m_common.GetElementCount(); ++i)
            {
                input->setValuebyIndex(static_cast<double>(instance.GetElement(i)), i);
            }
            VectorPropertyHandlerCommon::RememberShownValues(input, m_common.GetElementCount());
            return false;
        }

    protected:
        VectorPropertyHandlerCommon m_common;
    };

    class Vector2PropertyHandler : public VectorPropertyHandlerBase<VQ::Vector2>
    {
    public:
        Vector2PropertyHandler()
            : VectorPropertyHandlerBase(2)
        {
        }
        VQ::u32 GetHandlerName() const override { return 0xe6775839; } // "Vector2"
    };

    class Vector3PropertyHandler : public VectorPropertyHandlerBase<VQ::Vector3>
    {
    public:
        Vector3PropertyHandler()
            : VectorPropertyHandlerBase(3)
        {
        }
        VQ::u32 GetHandlerName() const override { return 0x917068af; } // "Vector3"
    };

    class Vector4PropertyHandler : public VectorPropertyHandlerBase<VQ::Vector4>
    {
    public:
        Vector4PropertyHandler()
            : VectorPropertyHandlerBase(4)
        {
        }
        VQ::u32 GetHandlerName() const override { return 0x0f14fd0c; } // "Vector4"
    };

    //! Edits the rotation as Euler angles in degrees, converted in single precision.
    class QuaternionPropertyHandler : public VectorPropertyHandlerBase<VQ::Quaternion>
    {
    public:
        QuaternionPropertyHandler()
            : VectorPropertyHandlerBase(3)
        {
        }
        VQ::u32 GetHandlerName() const override { return 0x4be832b9; } // "Quaternion"
        void WriteGUIValuesIntoProperty(std::size_t index, VqQtComponents::VectorInput* input, VQ::Quaternion& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(std::size_t index, VqQtComponents::VectorInput* input, const VQ::Quaternion& instance, InstanceDataNode* node) override;

    private:
        //! Builds the rotation from the edited angles (every angle with everyBox) and the object's own for the others;
        //! false, the rotation kept, while an angle has no finite value.
        bool WriteAngles(VqQtComponents::VectorInput* input, VQ::Quaternion& instance, bool everyBox) const;
    };

    void RegisterVectorHandlers();
} // namespace VqToolsFramework
