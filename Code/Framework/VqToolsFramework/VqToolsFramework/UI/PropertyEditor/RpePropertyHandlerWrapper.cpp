/*
 * Lets a property handler that works on instance data nodes serve a row of a document property
 * editor. The wrapper owns one value and a made-up node pointing at it; SetValueFromDom fills both
 * from the row's DOM node and has the handler read them into its widget. Edits go the other way:
 * OnValueChanged validates, lets the handler write the value back and sends it out as a new DOM
 * value. Callbacks on that path can rebuild the editor, so m_binding is counted up with each row
 * taken on and shows whether the edited one is still current.
 */
#include <VqToolsFramework/UI/PropertyEditor/RpePropertyHandlerWrapper.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqFramework/DocumentPropertyEditor/AttributeDefinition.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystemInterface.h>
#include <VqFramework/DocumentPropertyEditor/Reflection/GenericAttributes.h>
#include <VqFramework/DocumentPropertyEditor/Reflection/Visitor.h>
#include <VqFramework/DocumentPropertyEditor/ReflectionAdapter.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/PointerObject.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace VqToolsFramework
{
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;
    using VQ::DocumentPropertyEditor::PropertyEditorSystemInterface;

    namespace
    {
        //! An opaque pointer object, an opaque value (its box and type) or a pointer this process marshalled.
        VQ::PointerObject ToPointerObject(const VQ::Dom::Value& value)
        {
            VQ::PointerObject object;
            if (value.IsOpaqueValue())
            {
                auto& opaque = const_cast<VQ::Dom::OpaqueType&>(value.GetOpaqueValue());
                if (const auto* held = std::any_cast<VQ::PointerObject>(&opaque))
                {
                    return *held;
                }
                object.m_typeId = VQ::Serialize::GetAnyTypeId(opaque);
                // The address points into the box held by the DOM value, so the result is good no
                // longer than that value lives.
                object.m_address = object.m_typeId.IsNull() ? nullptr : VQ::Serialize::GetAnyValueAddress(opaque);
                return object;
            }
            if (value.IsObject())
            {
                const auto type = value.FindMember(std::string_view("pointerType"));
                if (type != value.MemberEnd())
                {
                    object.m_typeId = VQ::Dom::Utils::DomValueToTypeId(type->second);
                    // A type that cannot be resolved leaves the address null, and callers turn
                    // such an object down.
                    object.m_address = object.m_typeId.IsNull() ? nullptr : VQ::Dom::Utils::TryMarshalValueToPointer(value, object.m_typeId);
                }
            }
            return object;
        }

        VQ::SerializeContext* SerializeContext()
        {
            // Stays null when nothing answers on the bus, so callers have to allow for that.
            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            return context;
        }

        VQ::Uuid NodeValueType(const VQ::Dom::Value& node)
        {
            // Without the member the result is a null id, which callers read as type unknown.
            const auto member = node.FindMember(Nodes::PropertyEditor::ValueType.GetName());
            return member != node.MemberEnd() ? VQ::Dom::Utils::DomValueToTypeId(member->second) : VQ::Uuid();
        }

        //! The id that an attribute's decimal digits spell: unsigned, or negative as a signed 32-bit id. Digits past
        //! 32 bits are no id, and nothing is returned: cut to their low bits, 2^32 + 12 would name the attribute 12.
        std::optional<VQ::u32> NumericAttributeId(std::string_view name)
        {
            std::size_t consumed = 0;
            // Parsed in 64 bits so that signed and unsigned 32-bit spellings both fit before the
            // range check: -1 becomes 4294967295, while 4294967308 is refused. The count of
            // consumed characters is not used; ConvertAttribute asks LooksLikeInt first.
            const VQ::NumberConversion::Checked<VQ::s64> number = VQ::NumberConversion::ParseLeadingInteger<VQ::s64>(name, consumed);
            if (!number.IsSuccess() || number.GetValue() < std::numeric_limits<VQ::s32>::min() ||
                number.GetValue() > std::numeric_limits<VQ::u32>::max())
            {
                return std::nullopt;
            }
            return static_cast<VQ::u32>(number.GetValue());
        }

        //! A reference to an attribute that lives elsewhere: an opaque attribute pointer or the attribute object form.
        VQ::Attribute* ReferencedAttribute(const VQ::Dom::Value& value)
        {
            if (value.IsOpaqueValue())
            {
                // The pointer form of any_cast gives null for a box of another type instead of
                // throwing.
                if (const auto* held = std::any_cast<VQ::Attribute*>(&value.GetOpaqueValue()))
                {
                    return *held;
                }
                return nullptr;
            }
            if (!value.IsObject())
            {
                return nullptr;
            }
            const auto type = value.FindMember(std::string_view(VQ::Attribute::TypeField));
            // The type tag is tested before the object is read as an attribute, since attribute
            // values can be objects of other kinds.
            if (type == value.MemberEnd() || !type->second.IsString() || type->second.GetString() != "VQ::Attribute")
            {
                return nullptr;
            }
            return VQ::DocumentPropertyEditor::Internal::LegacyAttributeOf(value);
        }

    } // namespace

    namespace PropertyHandlerDetail
    {
        PropertyHandlerInstance MakeWrapper(PropertyHandlerBase& handler, const WrapperValueOps& ops)
        {
            return std::make_unique<RpePropertyHandlerWrapper>(handler, ops);
        }

        // Operations for handlers that work on an object through its address. The value held is a
        // slot for one pointer: creating, copying and destroying act on the slot and leave the
        // object alone, so its owner has to keep it alive while it is in use here.
        const WrapperValueOps& PointerValueOps()
        {
            static const WrapperValueOps s_ops{ VQ::VqTypeInfo<void>::Uuid(), []() -> void* { return new void*(nullptr); },
                [](void* value) { delete static_cast<void**>(value); },
                [](void* to, const void* from) { *static_cast<void**>(to) = *static_cast<void* const*>(from); },
                [](const VQ::Dom::Value& dom, void* value)
                {
                    void* pointer = nullptr;
                    if (dom.IsOpaqueValue())
                    {
                        if (const auto* held = std::any_cast<void*>(&dom.GetOpaqueValue()))
                        {
                            pointer = *held;
                        }
                    }
                    else
                    {
                        pointer = ToPointerObject(dom).m_address;
                    }
                    // A null pointer counts as failure and leaves the slot unwritten; LoadValue
                    // then tries its other ways.
                    if (!pointer)
                    {
                        return false;
                    }
                    *static_cast<void**>(value) = pointer;
                    return true;
                },
                [](const void* value) { return VQ::Dom::Value::FromOpaqueValue(VQ::Dom::OpaqueType(*static_cast<void* const*>(value))); },
                VQ::Uuid(), VQ::Uuid() };
            return s_ops;
        }
    } // namespace PropertyHandlerDetail

    // Builds the single-instance node that the handler will see in place of one from a real
    // hierarchy. It points at members of this object and at m_value, so the links are made once
    // and later loads change the content behind them.
    RpePropertyHandlerWrapper::RpePropertyHandlerWrapper(PropertyHandlerBase& handler, const PropertyHandlerDetail::WrapperValueOps& ops)
        : m_handler(handler)
        , m_ops(ops)
        , m_value(ops.m_create())
    {
        m_classData.m_typeId = ops.m_typeId;
        m_classElement.m_name = "";
        m_classElement.m_typeId = ops.m_typeId;
        m_valueNode.m_classData = &m_classData;
        m_valueNode.m_classElement = &m_classElement;
        m_valueNode.m_context = PropertyHandlerDetail::ApplicationSerializeContext();
        m_valueNode.m_instances.push_back(m_value);
    }

    RpePropertyHandlerWrapper::~RpePropertyHandlerWrapper()
    {
        // The widget may go after this wrapper (a deferred delete): it must not reach back into it then.
        QObject::disconnect(m_widgetGone);
        if (m_widget)
        {
            VQ::ApplicationTypeQuery applicationType;
            VQ::ComponentApplicationBus::Broadcast(&VQ::ComponentApplicationRequests::QueryApplicationType, applicationType);
            // A mask of 0, with no application type set, is treated like the editor.
            if (applicationType.m_maskValue == 0 || applicationType.IsEditor())
            {
                // The widget may be inside the Qt event that brought the wrapper down.
                m_widget->deleteLater();
            }
            else
            {
                // A deferred delete needs a running event loop to take effect; here the widget
                // goes at once.
                delete m_widget.data();
                m_widget.clear();
            }
        }
        // The connection that leaves the bus when the widget is destroyed was cut at the top, so
        // it is left explicitly here.
        IndividualPropertyHandlerEditNotificationBus::Handler::BusDisconnect();
        m_classElement.m_attributes.clear();
        // Comes last because m_valueNode points at the value up to this point.
        m_ops.m_destroy(m_value);
    }

    // Turns the handler's numeric id back into its registered name. The result is empty, after an
    // assertion, when the property editor system does not exist.
    std::string_view RpePropertyHandlerWrapper::GetHandlerName(PropertyHandlerBase& handler)
    {
        auto* system = VQ::Interface<PropertyEditorSystemInterface>::Get();
        if (!system)
        {
            VQ_Assert(false, "RpePropertyHandlerWrapper::GetHandlerName called with an uninitialized PropertyEditorSystemInterface");
            return {};
        }
        return system->LookupNameFromId(VQ::Crc32(handler.GetHandlerName())).GetStringView();
    }

    // Makes the widget on first use, and again if Qt has destroyed the earlier one, since m_widget
    // then reads as null. The result is null when the handler makes none.
    QWidget* RpePropertyHandlerWrapper::GetWidget()
    {
        if (!m_widget)
        {
            // The bus is joined at a widget's address, so the old address is left before a new
            // widget is made.
            IndividualPropertyHandlerEditNotificationBus::Handler::BusDisconnect();
            m_widget = m_handler.CreateGUI(nullptr);
            if (m_widget)
            {
                IndividualPropertyHandlerEditNotificationBus::Handler::BusConnect(m_widget.data());
                QObject::disconnect(m_widgetGone);
                // Covers the widget dying first: otherwise the wrapper would go on listening at an
                // address that another widget may get later.
                m_widgetGone = QObject::connect(m_widget.data(), &QObject::destroyed,
                    [this]() { IndividualPropertyHandlerEditNotificationBus::Handler::BusDisconnect(); });
            }
        }
        return m_widget;
    }

    // Translates one DOM member into an attribute object and adds it to the made-up element under
    // its id. A value that no conversion understands adds nothing.
    void RpePropertyHandlerWrapper::ConvertAttribute(const PropertyEditorSystemInterface& system, std::string_view name, const VQ::Dom::Value& value)
    {
        const std::string nameText(name);
        VQ::u32 id = VQ::u32(VQ::Crc32(name));
        VQStd::shared_ptr<VQ::Attribute> attribute;
        // Named values (an enumeration's entries) are understood by the definitions of every integer
        // type alike; any but the one of the handler's own type would cut the values to its width and
        // hand the handler a list it cannot read. That one wins, else the first that answers.
        auto isOwnForm = [this](const VQ::Uuid& type)
        { return !type.IsNull() && (type == m_ops.m_namedValueTypeId || type == m_ops.m_namedValueListTypeId); };
        // The first round asks for conversions without fallback; the second allows fallback and
        // runs when the first found nothing.
        for (const bool fallback : { false, true })
        {
            bool own = false;
            system.EnumerateRegisteredAttributes(VQ::Name(name),
                [&](const VQ::DocumentPropertyEditor::AttributeDefinitionInterface& definition)
                {
                    const bool ownForm = isOwnForm(definition.GetTypeId());
                    // Suppose three definitions answer and the second is of the handler's own
                    // form: the first result is taken, the second replaces it, and the third is
                    // not asked. If the second returned nothing, the first result would stay.
                    if (own || (attribute && !ownForm))
                    {
                        return;
                    }
                    if (VQStd::shared_ptr<VQ::Attribute> converted = definition.DomValueToLegacyAttribute(value, fallback))
                    {
                        attribute = std::move(converted);
                        own = ownForm;
                    }
                });
            if (attribute)
            {
                break;
            }
        }
        // No registered definition answered, so the kind of attribute is worked out from the value
        // alone.
        if (!attribute)
        {
            attribute = VQ::Reflection::WriteDomValueToGenericAttribute(value);
        }
        if (VQ::StringFunc::LooksLikeInt(nameText.c_str()))
        {
            // A reflected attribute without a registered name travels under its id's decimal digits.
            id = NumericAttributeId(name).value_or(id);
            if (!attribute)
            {
                if (VQ::Attribute* referenced = ReferencedAttribute(value))
                {
                    // The attribute belongs to someone else, so the shared pointer gets a deleter
                    // that does nothing.
                    attribute = VQStd::shared_ptr<VQ::Attribute>(referenced, [](VQ::Attribute*) {});
                }
            }
        }
        if (attribute)
        {
            m_classElement.m_attributes.emplace_back(VQ::AttributeId(id), std::move(attribute));
        }
    }

    // Gives attributes that are evaluated against the parent an object to work on. It reads
    // m_domNode, which has to be set before the call.
    void RpePropertyHandlerWrapper::AddParentInstance()
    {
        const std::optional<VQ::Dom::Value> parent = Nodes::PropertyEditor::ParentValue.ReadFromNode(m_domNode);
        if (!parent)
        {
            return;
        }
        void* instance = nullptr;
        const VQ::PointerObject object = ToPointerObject(*parent);
        // Typed pointer forms are tried first, then a bare void pointer in an opaque value.
        if (object.IsValid())
        {
            instance = object.m_address;
        }
        else if (parent->IsOpaqueValue())
        {
            if (const auto* pointer = std::any_cast<void*>(&parent->GetOpaqueValue()))
            {
                instance = *pointer;
            }
        }
        if (!instance)
        {
            VQ_Assert(false, "Parent instance was nullptr when attempting to add to instance list.");
            return;
        }
        // An object listed twice would look like two instances to code that walks the list.
        if (std::find(m_parentNode.m_instances.begin(), m_parentNode.m_instances.end(), instance) == m_parentNode.m_instances.end())
        {
            m_parentNode.m_instances.push_back(instance);
        }
        // Linked once an instance has been found, so a handler that sees a parent node also finds
        // an object in it.
        m_valueNode.m_parent = &m_parentNode;
    }

    // Tries four ways in turn: reading the DOM value directly, copying an object of the same type,
    // casting along the object's class hierarchy, and a registered type conversion. valueType
    // comes in as the type the node declares; when one of the last three succeeds, it leaves as
    // the object's own type.
    void RpePropertyHandlerWrapper::LoadValue(const VQ::Dom::Value& value, VQ::Uuid& valueType, VQ::SerializeContext* context)
    {
        if (m_ops.m_fromDom(value, m_value))
        {
            // A type declared by the node is kept even when it differs from the one the handler
            // edits.
            if (valueType.IsNull())
            {
                valueType = m_ops.m_typeId;
            }
            return;
        }
        const VQ::PointerObject object = ToPointerObject(value);
        if (!object.IsValid())
        {
            return;
        }
        if (object.m_typeId == m_ops.m_typeId)
        {
            m_ops.m_copy(m_value, object.m_address);
            valueType = object.m_typeId;
            return;
        }
        // The remaining ways look up class data, which needs the context.
        if (!context)
        {
            return;
        }
        const VQ::Serialize::ClassData* objectClass = context->FindClassData(object.m_typeId);
        if (objectClass && objectClass->m_azRtti)
        {
            // The copy is made from the cast address and not the original one, because a base
            // class part can lie at another offset within the object.
            if (void* cast = context->DownCast(object.m_address, object.m_typeId, m_ops.m_typeId, objectClass->m_azRtti))
            {
                m_ops.m_copy(m_value, cast);
                valueType = object.m_typeId;
                return;
            }
        }
        const VQ::Serialize::ClassData* ownClass = context->FindClassData(m_ops.m_typeId);
        if (ownClass && ownClass->CanConvertFromType(object.m_typeId, *context))
        {
            void* converted = nullptr;
            // Success without an object is possible in principle, so both the result and the
            // pointer are tested before the copy.
            if (ownClass->ConvertFromType(converted, object.m_typeId, object.m_address, *context) && converted)
            {
                m_ops.m_copy(m_value, converted);
                valueType = object.m_typeId;
            }
        }
    }

    // Binds the wrapper to a row, possibly after it has shown another, so attributes and parent of
    // the last one are cleared first. The handler is called at the end, when the made-up node is
    // complete.
    void RpePropertyHandlerWrapper::SetValueFromDom(const VQ::Dom::Value& node)
    {
        auto* system = VQ::Interface<PropertyEditorSystemInterface>::Get();
        if (!system)
        {
            VQ_Assert(false, "RpePropertyHandlerWrapper::SetValueFromDom called with an uninitialized PropertyEditorSystemInterface");
            return;
        }
        // Set before the loop, because AddParentInstance reads the parent from m_domNode.
        m_domNode = node;
        // An edit under way compares this number with the one it started with, and so notices that
        // the wrapper was given a new node in between.
        ++*m_binding;
        m_classElement.m_attributes.clear();
        // Attributes are evaluated against this node's parent object only: an earlier row's object may be gone.
        m_parentNode.m_instances.clear();
        m_valueNode.m_parent = nullptr;
        for (auto member = node.MemberBegin(); member != node.MemberEnd(); ++member)
        {
            const std::string_view name = member->first.GetStringView();
            // These members are not passed on as attributes; the value and its type are read
            // separately below.
            if (name == Nodes::PropertyEditor::Type.GetName().GetStringView() || name == Nodes::PropertyEditor::Value.GetName().GetStringView()
                || name == Nodes::PropertyEditor::ValueType.GetName().GetStringView()
                || name == VQ::Reflection::DescriptorAttributes::SerializedPath.GetStringView())
            {
                continue;
            }
            if (name == Nodes::PropertyEditor::ParentValue.GetName().GetStringView())
            {
                AddParentInstance();
                continue;
            }
            ConvertAttribute(*system, name, member->second);
        }

        VQ::SerializeContext* context = SerializeContext();
        VQ_Assert(context, "Serialization context not available");
        m_valueNode.m_context = context;
        VQ::Uuid valueType = NodeValueType(node);
        const auto value = node.FindMember(Nodes::PropertyEditor::Value.GetName());
        // An empty object counts as no value, the same as a missing member.
        const bool hasValue = value != node.MemberEnd() && !(value->second.IsObject() && value->second.ObjectEmpty());
        if (hasValue)
        {
            LoadValue(value->second, valueType, context);
            // Neither the node nor the load gave a type, so the DOM value's own type is the last
            // resort.
            if (valueType.IsNull())
            {
                valueType = VQ::Dom::Utils::GetValueTypeId(value->second);
            }
        }
        if (!valueType.IsNull() && context)
        {
            // Looked up by the row's type and not by the handler's, as the two can differ.
            m_classElement.m_genericClassInfo = context->FindGenericClassInfo(valueType);
        }
        QWidget* widget = GetWidget();
        // Attributes come before the value, because they can affect how the handler shows it.
        m_handler.ConsumeAttributes_Internal(widget, &m_valueNode);
        m_handler.ReadValuesIntoGUI_Internal(widget, &m_valueNode);
    }

    // Does not make a widget just to reset it: without one the answer is false.
    bool RpePropertyHandlerWrapper::ResetToDefaults()
    {
        return m_widget && m_handler.ResetGUIToDefaults_Internal(m_widget);
    }

    QWidget* RpePropertyHandlerWrapper::GetFirstInTabOrder()
    {
        // GetWidget creates a missing widget, so asking for the tab order can bring one into
        // being.
        return m_handler.GetFirstInTabOrder_Internal(GetWidget());
    }

    QWidget* RpePropertyHandlerWrapper::GetLastInTabOrder()
    {
        return m_handler.GetLastInTabOrder_Internal(GetWidget());
    }

    // Packs m_value as the DOM value the row expects. False means it could not be converted to the
    // row's type; out is untouched then, and OnValueChanged skips the OnChanged callback.
    bool RpePropertyHandlerWrapper::MakeDomValue(const VQ::Uuid& valueType, VQ::Dom::Value& out) const
    {
        VQ::SerializeContext* context = SerializeContext();
        const VQ::Serialize::ClassData* valueClass = context && !valueType.IsNull() ? context->FindClassData(valueType) : nullptr;
        // Conversion is for nodes that declare a known class other than the handler's own. Nodes
        // with an EnumType member are exempt, and their value goes out in the handler's type.
        const bool otherType = valueClass && valueType != m_ops.m_typeId
            && m_domNode.FindMember(Nodes::PropertyEditor::EnumType.GetName()) == m_domNode.MemberEnd();
        if (!otherType)
        {
            out = m_ops.m_toDom(m_value);
            return true;
        }
        // The row expects another type than the handler edits: hand it the value converted to that type.
        if (m_ops.m_typeId == VQ::VqTypeInfo<void>::Uuid() || !valueClass->CanConvertFromType(m_ops.m_typeId, *context))
        {
            // Pointer handlers end here as well: their type is void, and a slot holding an address
            // cannot be converted by value.
            return false;
        }
        void* converted = nullptr;
        if (!valueClass->ConvertFromType(converted, m_ops.m_typeId, m_value, *context) || !converted)
        {
            return false;
        }
        // Tried out up front, because the callback below boxes a copy of this type and an any that
        // stays empty would give it nothing to copy into.
        VQStd::any probe = context->CreateAny(valueType);
        if (!probe.has_value())
        {
            return false;
        }
        VQ::Dom::Utils::MarshalTypeTraits traits;
        traits.m_typeId = valueType;
        traits.m_typeSize = valueClass->m_azRtti ? valueClass->m_azRtti->GetTypeSize() : 0;
        out = VQ::Dom::Utils::ValueFromType(converted, traits,
            [context, valueType](const void* data)
            {
                // The copy goes into a box of its own, so it does not depend on the converted
                // object.
                VQStd::any copy = context->CreateAny(valueType);
                if (void* address = VQ::Serialize::GetAnyValueAddress(copy))
                {
                    context->CloneObjectInplace(address, data, valueType);
                }
                return copy;
            });
        return true;
    }

    // Carries an edit from the widget to the document in a fixed order: validate a temporary copy,
    // write m_value, send the DOM value, then notify. A refused edit thus ends before m_value is
    // written or OnChanged is called.
    void RpePropertyHandlerWrapper::OnValueChanged(Nodes::ValueChangeType changeType)
    {
        const VQ::Uuid valueType = NodeValueType(m_domNode);
        QWidget* widget = GetWidget();
        // Taken before callbacks run. The weak pointer tells whether the wrapper still exists and
        // the number whether it still has the same node; both are locals, so they can be tested
        // without touching this object.
        const std::weak_ptr<VQ::u64> binding = m_binding;
        const VQ::u64 boundTo = *m_binding;
        if (m_domNode.FindMember(Nodes::PropertyEditor::ChangeValidate.GetName()) != m_domNode.MemberEnd())
        {
            VQ::SerializeContext* context = SerializeContext();
            if (!context)
            {
                VQ_Assert(false, "Serialization context not available");
            }
            else
            {
                // The new value goes into a temporary and not into m_value, because the validation
                // has yet to accept it.
                VQStd::any temporary = context->CreateAny(valueType);
                void* address = temporary.has_value() ? VQ::Serialize::GetAnyValueAddress(temporary) : nullptr;
                m_handler.WriteGUIValuesIntoTempProperty_Internal(widget, address, valueType, context);
                auto verdict = Nodes::PropertyEditor::ChangeValidate.InvokeOnDomNode(m_domNode, address, valueType);
                // The validation may rebuild the editor, which destroys this wrapper or hands it to another row: the
                // edit belonged to a row the wrapper no longer shows, and writing it would give that row's value away.
                const std::shared_ptr<VQ::u64> still = binding.lock();
                // Say the edit began at number 7. If the validation rebound the wrapper, the
                // counter now reads 8; if it destroyed the wrapper, the lock gives null. Either
                // way the edit ends before a member is used again.
                if (!still || *still != boundTo)
                {
                    return;
                }
                // A missing verdict does not stop the edit; an explicit failure does.
                if (verdict && !verdict.value().IsSuccess())
                {
                    // A refusal is reported for an in-progress edit; for other change types the
                    // edit is dropped without a message.
                    if (changeType == Nodes::ValueChangeType::InProgressEdit)
                    {
                        VqQtComponents::ShowPlainMessage(QMessageBox::Warning, PropertyHandlerDetail::MessageBoxParent(), "Invalid Assignment",
                            QString::fromUtf8(verdict.value().GetError().c_str()));
                        // Asks for the whole tree to be shown again, since the widget still holds
                        // the refused input.
                        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshEntireTree);
                    }
                    return;
                }
            }
        }
        // Writes through the made-up node, which puts the widget's value into m_value for
        // MakeDomValue to read.
        m_handler.WriteGUIValuesIntoProperty_Internal(widget, &m_valueNode);
        // The row's callback may rebuild the editor, which hands this wrapper to another row or destroys it:
        // the change notify after it goes to the edited row and touches nothing of this object.
        const VQ::Dom::Value editedNode = m_domNode;
        VQ::Dom::Value newValue;
        // Has to come before OnChanged, as it reads m_value and m_domNode.
        if (MakeDomValue(valueType, newValue))
        {
            Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(editedNode, newValue, changeType);
        }
        if (changeType == Nodes::ValueChangeType::InProgressEdit)
        {
            VQ::DocumentPropertyEditor::ReflectionAdapter::InvokeChangeNotify(editedNode);
        }
    }

    void RpePropertyHandlerWrapper::InvokeChangeNotify()
    {
        // The node's change notify may rebuild the editor, which rebinds or destroys this wrapper: the refresh it asks
        // for is read from the node that was notified, not from the wrapper's.
        const VQ::Dom::Value notifiedNode = m_domNode;
        VQ::DocumentPropertyEditor::ReflectionAdapter::InvokeChangeNotify(notifiedNode);
    }
} // namespace VqToolsFramework
