#pragma once
// The base every property handler derives from, and the template layers that
// turn the untyped calls of a property row (a QWidget and an instance node)
// into typed calls on the handler's widget class and value type. A handler
// never writes into the edited objects on its own: its widgets ask the editor,
// and the editor calls the write operations here.

#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAttributeReader.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>

#include <VqCore/DOM/DomNumber.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/DOM/DomValue.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Serialization/Json/JsonSerializationResult.h>
#include <VqCore/RTTI/AttributeReader.h>

#include <QString>
#include <string_view>
#include <type_traits>
#include <QWidget>

namespace VQ::DocumentPropertyEditor
{
    class PropertyEditorSystemInterface;
}

namespace VqToolsFramework
{
    class PropertyHandlerBase
    {
    public:
        virtual ~PropertyHandlerBase() = default;

        virtual void RegisterWithPropertySystem(VQ::DocumentPropertyEditor::PropertyEditorSystemInterface* /*system*/) {}
        virtual VQ::u32 GetHandlerName() const = 0;
        virtual bool IsDefaultHandler() const { return false; }
        virtual bool AutoDelete() const { return true; }
        virtual int Priority() { return 0; }
        virtual QWidget* CreateGUI(QWidget* parent) = 0;
        virtual void DestroyGUI(QWidget* widget);
        virtual bool ModifyRowLabel(QWidget* /*widget*/, QString& /*label*/) { return false; }
        virtual bool ModifyTooltip(QWidget* /*widget*/, QString& /*tooltip*/) { return false; }
        //! Reserved for the property editor core; no built-in handler uses it.
        virtual void ReservedHook() {}
        virtual void RegisterDpeHandler() {}
        virtual void UnregisterDpeHandler() {}
        virtual bool ResetGUIToDefaults_Internal(QWidget* widget) = 0;
        virtual void ConsumeAttributes_Internal(QWidget* widget, InstanceDataNode* node) = 0;
        virtual void WriteGUIValuesIntoProperty_Internal(QWidget* widget, InstanceDataNode* node) = 0;
        virtual void WriteGUIValuesIntoTempProperty_Internal(QWidget* widget, void* value, const VQ::Uuid& typeId, VQ::SerializeContext* context) = 0;
        virtual void ReadValuesIntoGUI_Internal(QWidget* widget, InstanceDataNode* node) = 0;
        virtual bool HandlesType(const VQ::Uuid& typeId) const = 0;
        virtual VQ::Uuid GetHandledType() const = 0;
        virtual QWidget* GetFirstInTabOrder_Internal(QWidget* widget) = 0;
        virtual QWidget* GetLastInTabOrder_Internal(QWidget* widget) = 0;
        virtual void UpdateWidgetInternalTabbing_Internal(QWidget* widget) = 0;

    protected:
        //! DestroyGUI for widgets that may be destroyed from inside one of their own signals, while Qt is
        //! still handling the event that raised it: the widget is hidden and silenced at once and deleted
        //! once control is back in the event loop.
        static void DestroyGUILater(QWidget* widget);
    };

    namespace PropertyHandlerDetail
    {
        using WrapperFactory = VQStd::function<PropertyHandlerInstance()>;

        //! The document property editor registration a handler holds while registered.
        struct DpeRegistration
        {
            DpeRegistration() = default;
            DpeRegistration(const DpeRegistration&) = delete;
            DpeRegistration& operator=(const DpeRegistration&) = delete;
            //! A handler destroyed while registered takes its record with it: the record asks the handler about
            //! types and makes wrappers around it, and reads its name from here.
            ~DpeRegistration();

            PropertyHandlerId m_handle = nullptr;
            VQ::Name m_name;
        };

        //! Walks attributes of the node's class element and edit data into the two consume callbacks, with the
        //! object that holds the field (the nearest enclosing non-container object) as their instance.
        using ConsumeCallback = VQStd::function<void(VQ::u32, PropertyAttributeReader*, const char*)>;
        void ConsumeAttributes(InstanceDataNode* node, const ConsumeCallback& consume, const ConsumeCallback& consumeParent);

        //! Registers with the document property editor's tools system; false (warned once per flag) without one.
        void RegisterDpeHandler(DpeRegistration& registration, PropertyHandlerBase& handler, WrapperFactory factory, bool& warned);
        void UnregisterDpeHandler(DpeRegistration& registration, bool& warned);

        //! The cast value, else instance i converted by the handled type's class data, else null.
        void* CastInstanceForRead(const InstanceDataNode* node, std::size_t index, const VQ::Uuid& handledType, void* cast);
        //! The value given as the handled type, through a downcast or a generic type of the same id; null when neither works.
        void* CastTempValue(void* value, const VQ::Uuid& typeId, const VQ::Uuid& handledType, VQ::SerializeContext* context);
        void* DownCast(void* instance, const InstanceDataNode* node, const VQ::Uuid& fromId, const VQ::Uuid& toId);
        VQ::SerializeContext* ApplicationSerializeContext();
        //! The parent of a handler's message box: the active window, else the editor's main window (null without a host).
        QWidget* MessageBoxParent();
        void ReportCastFailure();
        void ReportWrongWidget();

        //! What the document property editor's wrapper needs to know of the value type it holds for a handler:
        //! how to make, copy and drop one, and how it crosses to and from DOM values.
        struct WrapperValueOps
        {
            VQ::Uuid m_typeId;
            void* (*m_create)() = nullptr;
            void (*m_destroy)(void*) = nullptr;
            void (*m_copy)(void* to, const void* from) = nullptr;
            //! False, with the value untouched, when the DOM value does not convert to the type.
            bool (*m_fromDom)(const VQ::Dom::Value& dom, void* value) = nullptr;
            VQ::Dom::Value (*m_toDom)(const void* value) = nullptr;
            //! The types of one named value and of a list of them (a value with its text) when the
            //! type is one the document carries named values of; null ids otherwise.
            VQ::Uuid m_namedValueTypeId;
            VQ::Uuid m_namedValueListTypeId;
        };

        //! Numbers, booleans and strings in their DOM forms; other types as an opaque copy, a pointer this
        //! process marshalled, or anything their JSON form loads from.
        template<class T>
        bool ValueFromDom(const VQ::Dom::Value& dom, void* value)
        {
            T& target = *static_cast<T*>(value);
            if constexpr (std::is_same_v<T, bool>)
            {
                if (!dom.IsBool())
                {
                    return false;
                }
                target = dom.GetBool();
                return true;
            }
            else if constexpr (std::is_floating_point_v<T> || std::is_integral_v<T>)
            {
                // NaN, an infinity or a value out of the type's range is refused, not cast.
                const VQ::NumberConversion::Checked<T> number = VQ::Dom::Utils::NumberAs<T>(dom);
                if (!number)
                {
                    return false;
                }
                target = number.GetValue();
                return true;
            }
            else if constexpr (std::is_same_v<T, VQStd::string>)
            {
                if (!dom.IsString())
                {
                    return false;
                }
                const std::string_view text = dom.GetString();
                target.assign(text.data(), text.size());
                return true;
            }
            else
            {
                if (const void* held = VQ::Dom::Utils::TryMarshalValueToPointer(dom, VQ::VqTypeInfo<T>::Uuid()))
                {
                    target = *static_cast<const T*>(held);
                    return true;
                }
                if (dom.IsOpaqueValue() || !VQ::Dom::Utils::CanLoadViaJsonSerialization(VQ::VqTypeInfo<T>::Uuid(), dom))
                {
                    return false;
                }
                T loaded{};
                const auto result = VQ::Dom::Utils::LoadViaJsonSerialization(&loaded, VQ::VqTypeInfo<T>::Uuid(), dom);
                if (result.GetProcessing() == VQ::JsonSerializationResult::Processing::Halted)
                {
                    return false;
                }
                target = std::move(loaded);
                return true;
            }
        }

        //! Integers as signed or unsigned DOM integers by their type, reals as doubles, booleans and strings
        //! as themselves, everything else as an opaque copy.
        template<class T>
        VQ::Dom::Value ValueToDom(const void* value)
        {
            const T& source = *static_cast<const T*>(value);
            if constexpr (std::is_same_v<T, bool>)
            {
                return VQ::Dom::Value(source);
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                return VQ::Dom::Value(static_cast<double>(source));
            }
            else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            {
                return VQ::Dom::Value(static_cast<int64_t>(source));
            }
            else if constexpr (std::is_integral_v<T>)
            {
                return VQ::Dom::Value(static_cast<uint64_t>(source));
            }
            else if constexpr (std::is_same_v<T, VQStd::string>)
            {
                return VQ::Dom::Value(std::string_view(source), true);
            }
            else
            {
                return VQ::Dom::Value::FromOpaqueValue(VQ::Dom::Utils::GetTypeHandler<T>()(&source));
            }
        }

        template<class T>
        inline constexpr bool HasNamedValues = std::is_integral_v<T> || std::is_same_v<T, VQ::Crc32> || std::is_same_v<T, VQStd::string>;

        template<class T>
        VQ::Uuid NamedValueTypeId(bool list)
        {
            if constexpr (HasNamedValues<T>)
            {
                using Named = std::pair<T, VQStd::string>;
                return list ? VQ::VqTypeInfo<VQStd::vector<Named>>::Uuid() : VQ::VqTypeInfo<Named>::Uuid();
            }
            else
            {
                (void)list;
                return VQ::Uuid();
            }
        }

        template<class T>
        const WrapperValueOps& ValueOpsOf()
        {
            static const WrapperValueOps s_ops{ VQ::VqTypeInfo<T>::Uuid(), []() -> void* { return new T{}; },
                [](void* value) { delete static_cast<T*>(value); },
                [](void* to, const void* from) { *static_cast<T*>(to) = *static_cast<const T*>(from); }, &ValueFromDom<T>,
                &ValueToDom<T>, NamedValueTypeId<T>(false), NamedValueTypeId<T>(true) };
            return s_ops;
        }

        //! The untyped handlers' wrapper holds a pointer: opaque pointers and marshalled pointers load into it.
        const WrapperValueOps& PointerValueOps();

        PropertyHandlerInstance MakeWrapper(PropertyHandlerBase& handler, const WrapperValueOps& ops);

        //! Template types (strings, containers) are known to a context only once something reflected them.
        void EnsureReflected(VQ::GenericClassInfo* genericInfo, const VQ::Uuid& typeId);

        template<class T>
        WrapperFactory MakeWrapperFactory(PropertyHandlerBase& handler)
        {
            return [&handler]()
            {
                EnsureReflected(VQ::SerializeGenericTypeInfo<T>::GetGenericInfo(), VQ::VqTypeInfo<T>::Uuid());
                return MakeWrapper(handler, ValueOpsOf<T>());
            };
        }
        inline WrapperFactory MakeGenericWrapperFactory(PropertyHandlerBase& handler)
        {
            return [&handler]() { return MakeWrapper(handler, PointerValueOps()); };
        }
    } // namespace PropertyHandlerDetail

    template<class WidgetType>
    class PropertyHandler_Internal : public PropertyHandlerBase
    {
    public:
        virtual bool ResetGUIToDefaults(WidgetType* /*widget*/) { return false; }
        virtual void BeforeConsumeAttributes(WidgetType* /*widget*/, InstanceDataNode* /*node*/) {}
        virtual void ConsumeAttribute(WidgetType* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) = 0;
        virtual void ConsumeParentAttribute(
            WidgetType* /*widget*/, VQ::u32 /*attrib*/, PropertyAttributeReader* /*attrValue*/, const char* /*debugName*/)
        {
        }
        virtual QWidget* GetFirstInTabOrder(WidgetType* widget) { return widget; }
        virtual QWidget* GetLastInTabOrder(WidgetType* widget) { return widget; }
        virtual void UpdateWidgetInternalTabbing(WidgetType* /*widget*/) {}

        bool ResetGUIToDefaults_Internal(QWidget* widget) override { return ResetGUIToDefaults(static_cast<WidgetType*>(widget)); }
        QWidget* GetFirstInTabOrder_Internal(QWidget* widget) override { return GetFirstInTabOrder(static_cast<WidgetType*>(widget)); }
        QWidget* GetLastInTabOrder_Internal(QWidget* widget) override { return GetLastInTabOrder(static_cast<WidgetType*>(widget)); }
        void UpdateWidgetInternalTabbing_Internal(QWidget* widget) override { UpdateWidgetInternalTabbing(static_cast<WidgetType*>(widget)); }

        void ConsumeAttributes_Internal(QWidget* widget, InstanceDataNode* node) override
        {
            WidgetType* typed = dynamic_cast<WidgetType*>(widget);
            if (!typed)
            {
                PropertyHandlerDetail::ReportWrongWidget();
                return;
            }
            BeforeConsumeAttributes(typed, node);
            PropertyHandlerDetail::ConsumeAttributes(node,
                [this, typed](VQ::u32 id, PropertyAttributeReader* reader, const char* name) { ConsumeAttribute(typed, id, reader, name); },
                [this, typed](VQ::u32 id, PropertyAttributeReader* reader, const char* name) { ConsumeParentAttribute(typed, id, reader, name); });
        }
    };

    template<class PropertyType, class WidgetType>
    class TypedPropertyHandler_Internal : public PropertyHandler_Internal<WidgetType>
    {
    public:
        ~TypedPropertyHandler_Internal() override = default;

        virtual void WriteGUIValuesIntoProperty(std::size_t index, WidgetType* widget, PropertyType& instance, InstanceDataNode* node) = 0;
        virtual bool ReadValuesIntoGUI(std::size_t index, WidgetType* widget, const PropertyType& instance, InstanceDataNode* node) = 0;
        virtual void* CastTo(void* instance, const InstanceDataNode* node, const VQ::Uuid& fromId, const VQ::Uuid& toId) const
        {
            return PropertyHandlerDetail::DownCast(instance, node, fromId, toId);
        }

        bool HandlesType(const VQ::Uuid& typeId) const override { return typeId == GetHandledType(); }
        VQ::Uuid GetHandledType() const override { return VQ::VqTypeInfo<PropertyType>::Uuid(); }

        void RegisterDpeHandler() override
        {
            // A wrapper holds a value of the type; abstract types have none to hold.
            if constexpr (!std::is_abstract_v<PropertyType>)
            {
                static bool warned = false;
                PropertyHandlerDetail::RegisterDpeHandler(
                    m_registration, *this, PropertyHandlerDetail::MakeWrapperFactory<PropertyType>(*this), warned);
            }
        }
        void UnregisterDpeHandler() override
        {
            static bool warned = false;
            PropertyHandlerDetail::UnregisterDpeHandler(m_registration, warned);
        }

        void WriteGUIValuesIntoProperty_Internal(QWidget* widget, InstanceDataNode* node) override
        {
            if (!node->GetClassMetadata())
            {
                return;
            }
            for (std::size_t i = 0; i < node->GetNumInstances(); ++i)
            {
                void* cast = CastTo(node->GetInstance(i), node, node->GetClassMetadata()->m_typeId, GetHandledType());
                if (!cast)
                {
                    PropertyHandlerDetail::ReportCastFailure();
                    continue;
                }
                WriteGUIValuesIntoProperty(i, static_cast<WidgetType*>(widget), *static_cast<PropertyType*>(cast), node);
            }
        }

        void WriteGUIValuesIntoTempProperty_Internal(QWidget* widget, void* value, const VQ::Uuid& typeId, VQ::SerializeContext* context) override
        {
            void* cast = PropertyHandlerDetail::CastTempValue(value, typeId, GetHandledType(), context);
            if (!cast)
            {
                PropertyHandlerDetail::ReportCastFailure();
                return;
            }
            WriteGUIValuesIntoProperty(0, static_cast<WidgetType*>(widget), *static_cast<PropertyType*>(cast), nullptr);
        }

        void ReadValuesIntoGUI_Internal(QWidget* widget, InstanceDataNode* node) override
        {
            // Slow widgets show up in the tools budget while rows are filled.
            VQ_PROFILE_SCOPE(VqToolsFramework, "ReadValuesIntoGUI_Internal");
            if (!node->GetClassMetadata() || !PropertyHandlerDetail::ApplicationSerializeContext() || node->GetNumInstances() == 0)
            {
                return;
            }
            for (std::size_t i = 0; i < node->GetNumInstances(); ++i)
            {
                void* cast = CastTo(node->GetInstance(i), node, node->GetClassMetadata()->m_typeId, GetHandledType());
                void* value = PropertyHandlerDetail::CastInstanceForRead(node, i, GetHandledType(), cast);
                if (!value)
                {
                    PropertyHandlerDetail::ReportCastFailure();
                    return;
                }
                if (!ReadValuesIntoGUI(i, static_cast<WidgetType*>(widget), *static_cast<const PropertyType*>(value), node))
                {
                    return;
                }
            }
        }

    private:
        PropertyHandlerDetail::DpeRegistration m_registration;
    };

    template<class PropertyType, class WidgetType>
    class PropertyHandler : public TypedPropertyHandler_Internal<PropertyType, WidgetType>
    {
    };

    //! A handler of values of any type; it sees them untyped.
    template<class WidgetType>
    class GenericPropertyHandler : public PropertyHandler_Internal<WidgetType>
    {
    public:
        virtual void WriteGUIValuesIntoProperty(std::size_t /*index*/, WidgetType* /*widget*/, void* /*value*/, const VQ::Uuid& /*propertyType*/) {}
        virtual bool ReadValueIntoGUI(std::size_t /*index*/, WidgetType* /*widget*/, void* /*value*/, const VQ::Uuid& /*propertyType*/)
        {
            return false;
        }

        bool HandlesType(const VQ::Uuid& /*typeId*/) const override { return true; }
        VQ::Uuid GetHandledType() const override { return VQ::Uuid(); }

        void RegisterDpeHandler() override
        {
            static bool warned = false;
            PropertyHandlerDetail::RegisterDpeHandler(m_registration, *this, PropertyHandlerDetail::MakeGenericWrapperFactory(*this), warned);
        }
        void UnregisterDpeHandler() override
        {
            static bool warned = false;
            PropertyHandlerDetail::UnregisterDpeHandler(m_registration, warned);
        }

        void WriteGUIValuesIntoProperty_Internal(QWidget* widget, InstanceDataNode* node) override
        {
            const VQ::Uuid type = node->GetClassMetadata() ? node->GetClassMetadata()->m_typeId : VQ::Uuid();
            for (std::size_t i = 0; i < node->GetNumInstances(); ++i)
            {
                WriteGUIValuesIntoProperty(i, static_cast<WidgetType*>(widget), node->GetInstance(i), type);
            }
        }
        void WriteGUIValuesIntoTempProperty_Internal(QWidget* widget, void* value, const VQ::Uuid& typeId, VQ::SerializeContext*) override
        {
            WriteGUIValuesIntoProperty(0, static_cast<WidgetType*>(widget), value, typeId);
        }
        void ReadValuesIntoGUI_Internal(QWidget* widget, InstanceDataNode* node) override
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "ReadValuesIntoGUI_Internal");
            const VQ::Uuid type = node->GetClassMetadata() ? node->GetClassMetadata()->m_typeId : VQ::Uuid();
            for (std::size_t i = 0; i < node->GetNumInstances(); ++i)
            {
                if (!ReadValueIntoGUI(i, static_cast<WidgetType*>(widget), node->GetInstance(i), type))
                {
                    return;
                }
            }
        }

    private:
        PropertyHandlerDetail::DpeRegistration m_registration;
    };
} // namespace VqToolsFramework
