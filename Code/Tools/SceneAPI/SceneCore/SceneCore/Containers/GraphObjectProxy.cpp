/*
 * Lets scripts call methods and read properties of a graph object whose concrete class they give
 * by name. CastWithTypeName selects the behavior class; until it has succeeded, Invoke and Fetch
 * just warn and fail. Both then look up a behavior method and hand it to InvokeBehaviorMethod,
 * which fills the argument slots through ConvertArgument, prepares a place for the result, makes
 * the call and returns the result as an any. ConvertArgument passes a value of the exact type by
 * address and otherwise converts between the listed number types.
 */
#include <SceneCore/Containers/GraphObjectProxy.h>

#include <SceneCore/Python/PythonBehaviorInfo.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>

namespace VQ::SceneAPI::Containers
{
    namespace
    {
        constexpr const char* Window = "SceneAPI";
        constexpr std::size_t SlotAlignment = 16;
        // A value result must fit a slot's buffer with room to spare; 32 bytes already do not.
        constexpr std::size_t LargestValueResult = 31;

        // The order in which held and parameter types are tried.
        using NumericTypes =
            std::tuple<double, float, signed char, unsigned char, short, unsigned short, int, unsigned int, long long, unsigned long long>;

        // A floating value outside the intermediate integer has no defined
        // conversion; it is clamped to that integer's range (NaN becomes 0).
        template<class Intermediate, class Floating>
        Intermediate TruncateToward(Floating value)
        {
            // NaN compares false with both limits below, so without this test it would reach the
            // undefined cast at the end.
            if (std::isnan(value))
            {
                return 0;
            }
            constexpr auto low = static_cast<long double>(std::numeric_limits<Intermediate>::lowest());
            constexpr auto high = static_cast<long double>(std::numeric_limits<Intermediate>::max());
            const auto wide = static_cast<long double>(value);
            if (wide <= low)
            {
                return std::numeric_limits<Intermediate>::lowest();
            }
            // The test is >= and not >: where long double is no wider than double, the long long
            // maximum 2^63 - 1 rounds up to 2^63, a value the cast could not hold.
            if (wide >= high)
            {
                return std::numeric_limits<Intermediate>::max();
            }
            return static_cast<Intermediate>(value);
        }

        // A floating value becomes an integer in two steps: truncated and clamped to an
        // intermediate type, then cut to the low bits of the target. So 300.7 to unsigned char
        // goes through int 300 and gives 44, and 1e10 to short is clamped to 2147483647 and gives
        // -1. For unsigned int the intermediate is long long, so -1.5 becomes -1 and then
        // 4294967295; for unsigned long long the clamp is direct and -1.5 gives 0.
        template<class To, class From>
        To ConvertNumber(From value)
        {
            if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>)
            {
                if constexpr (sizeof(To) < sizeof(int) || std::is_same_v<To, int>)
                {
                    return static_cast<To>(TruncateToward<int>(value));
                }
                else if constexpr (std::is_same_v<To, unsigned long long>)
                {
                    return TruncateToward<unsigned long long>(value);
                }
                else
                {
                    return static_cast<To>(TruncateToward<long long>(value));
                }
            }
            else
            {
                // Integer to integer keeps the low bits (modular), as the language defines it.
                return static_cast<To>(value);
            }
        }

        // Writes the converted number into the slot's own buffer, so the slot does not depend on
        // the source any afterwards. The caller must have matched From to the type behind source,
        // since the pointer is cast without a check.
        template<class To, class From>
        bool ConvertNumericArgument(const void* source, const VQ::BehaviorParameter& parameter, VQ::BehaviorArgument& slot)
        {
            // The allocation is at least sizeof(To), so the write below fits even if the helper
            // reports a smaller size.
            const std::size_t size = parameter.m_rttiHelper ? parameter.m_rttiHelper->GetTypeSize() : sizeof(To);
            void* target = slot.m_conversionBuffer.allocate(size < sizeof(To) ? sizeof(To) : size, SlotAlignment);
            if (!target)
            {
                return false;
            }
            *static_cast<To*>(target) = ConvertNumber<To>(*static_cast<const From*>(source));
            // Type and address are set after the allocation has succeeded; on failure the slot
            // still has its former value pointer.
            slot.m_typeId = parameter.m_typeId;
            slot.m_value = target;
            return true;
        }

        // Finds the target type by comparing the parameter's type id with the listed types, From
        // being already fixed. Equal types are skipped, because ConvertArgument has dealt with an
        // exact match before it comes here.
        template<class From, std::size_t... ToIndex>
        bool ConvertFrom(const void* source, const VQ::BehaviorParameter& parameter, VQ::BehaviorArgument& slot, std::index_sequence<ToIndex...>)
        {
            bool converted = false;
            auto attempt = [&]<class To>(std::type_identity<To>)
            {
                if (!converted && !std::is_same_v<From, To> && parameter.m_typeId == VQ::VqTypeInfo<To>::Uuid())
                {
                    converted = ConvertNumericArgument<To, From>(source, parameter, slot);
                    // True means that the type was found, not that the conversion worked: it ends
                    // the || fold, while converted carries the outcome.
                    return true;
                }
                return false;
            };
            (attempt(std::type_identity<std::tuple_element_t<ToIndex, NumericTypes>>{}) || ...);
            return converted;
        }

        // Turns a run-time type id into a compile-time type: this search finds From, then
        // ConvertFrom does the same for the target. An int held for a float parameter stops here
        // at the seventh entry, and ConvertFrom stops at its second. A type outside the list on
        // either side gives false.
        template<std::size_t... FromIndex>
        bool ConvertNumeric(const VQ::Uuid& heldType, const void* source, const VQ::BehaviorParameter& parameter, VQ::BehaviorArgument& slot,
            std::index_sequence<FromIndex...>)
        {
            constexpr auto all = std::make_index_sequence<std::tuple_size_v<NumericTypes>>{};
            bool matched = false;
            bool converted = false;
            auto attempt = [&]<class From>(std::type_identity<From>)
            {
                if (!matched && heldType == VQ::VqTypeInfo<From>::Uuid())
                {
                    matched = true;
                    converted = ConvertFrom<From>(source, parameter, slot, all);
                }
                return matched;
            };
            (attempt(std::type_identity<std::tuple_element_t<FromIndex, NumericTypes>>{}) || ...);
            return converted;
        }

        // Tells whether slot 0 belongs to the object. Besides members this covers a free function
        // or lambda whose first parameter is of the class itself, the form in which GetClassInfo
        // is reflected below. The type ids must be equal, so a first parameter of a base class
        // does not count and is filled from the script's values.
        bool TakesObjectFirst(const VQ::BehaviorMethod& method, const VQ::BehaviorClass& behaviorClass)
        {
            if (method.IsMember())
            {
                return true;
            }
            const VQ::BehaviorParameter* first = method.GetNumArguments() > 0 ? method.GetArgument(0) : nullptr;
            return first && first->m_typeId == behaviorClass.m_typeId;
        }

        // Failure is an any that holds false, which a script cannot tell from a method that
        // returned false. It differs from the empty any that InvokeBehaviorMethod returns when
        // there is no object to copy.
        VQStd::any Failed()
        {
            return VQStd::any(false);
        }
    } // namespace

    bool ConvertArgument(VQStd::any& value, const VQ::BehaviorParameter& parameter, VQ::BehaviorArgument& slot)
    {
        const VQ::Uuid heldType = VQ::Serialize::GetAnyTypeId(value);
        void* address = VQ::Serialize::GetAnyValueAddress(value);
        // An empty any has no value to point at, so it is refused instead of being passed on as
        // null.
        if (!address || heldType.IsNull())
        {
            return false;
        }
        if (heldType == parameter.m_typeId)
        {
            slot.m_typeId = parameter.m_typeId;
            // No copy is made: the slot points into the any, which must therefore stay alive and
            // unmoved until the call is over.
            slot.m_value = address;
            return true;
        }
        return ConvertNumeric(heldType, address, parameter, slot, std::make_index_sequence<std::tuple_size_v<NumericTypes>>{});
    }

    GraphObjectProxy::GraphObjectProxy(VQStd::shared_ptr<const DataTypes::IGraphObject> graphObject)
        : m_graphObject(std::move(graphObject))
    {
    }

    GraphObjectProxy::~GraphObjectProxy()
    {
        // The class info was built from m_behaviorClass, so it is let go before that pointer is
        // cleared. The behavior class itself is not owned here.
        m_pythonBehaviorInfo.reset();
        m_graphObject.reset();
        m_behaviorClass = nullptr;
    }

    bool GraphObjectProxy::CastWithTypeName(const VQStd::string& className)
    {
        const VQ::BehaviorClass* behaviorClass = VQ::BehaviorContextHelper::GetClass(className);
        if (!behaviorClass || !behaviorClass->m_rttiHelper)
        {
            return false;
        }
        // The object answers through its own type information: the class's helper
        // would first treat the address as its own class, which it need not be.
        const VQ::Uuid typeId = behaviorClass->m_rttiHelper->GetTypeId();
        // Once m_behaviorClass is set, the object is not null, has a part of that class, and the
        // class has a type helper. InvokeBehaviorMethod relies on this and tests none of it again.
        // A refused cast returns before the assignment, so an earlier successful one stays in
        // force.
        if (!m_graphObject || !m_graphObject->RTTI_AddressOf(typeId))
        {
            return false;
        }
        m_behaviorClass = behaviorClass;
        return true;
    }

    VQ::Python::PythonBehaviorInfo* GraphObjectProxy::GetClassInfo()
    {
        // Built at the first request and kept by the proxy; the caller borrows the raw pointer.
        // Before a successful cast there is no class to describe and the result is null.
        if (m_pythonBehaviorInfo)
        {
            return m_pythonBehaviorInfo.get();
        }
        if (!m_behaviorClass)
        {
            return nullptr;
        }
        m_pythonBehaviorInfo = VQStd::make_shared<VQ::Python::PythonBehaviorInfo>(m_behaviorClass);
        return m_pythonBehaviorInfo.get();
    }

    VQStd::any GraphObjectProxy::Invoke(VQStd::string_view method, VQStd::vector<VQStd::any> values)
    {
        if (!m_behaviorClass)
        {
            VQ_Warning(Window, false, "Use the CastWithTypeName() to assign the concrete type of IGraphObject to Invoke().");
            return Failed();
        }
        auto found = m_behaviorClass->m_methods.find(VQStd::string(method));
        if (found == m_behaviorClass->m_methods.end() || !found->second)
        {
            // A string_view need not end in a zero, so the name is printed with its length.
            VQ_Warning(Window, false, "Missing method %.*s from class %s", static_cast<int>(method.size()), method.data(),
                m_behaviorClass->m_name.c_str());
            return Failed();
        }
        return InvokeBehaviorMethod(found->second, std::move(values));
    }

    VQStd::any GraphObjectProxy::Fetch(VQStd::string_view property)
    {
        if (!m_behaviorClass)
        {
            VQ_Warning(Window, false, "Empty behavior class. Use the CastWithTypeName() to assign the concrete type of IGraphObject to Invoke().");
            return Failed();
        }
        auto found = m_behaviorClass->m_properties.find(VQStd::string(property));
        if (found == m_behaviorClass->m_properties.end() || !found->second)
        {
            VQ_Warning(Window, false, "Missing property %.*s from class %s", static_cast<int>(property.size()), property.data(),
                m_behaviorClass->m_name.c_str());
            return Failed();
        }
        if (!found->second->m_getter)
        {
            VQ_Warning(Window, false, "Property %.*s from class %s has a NULL getter", static_cast<int>(property.size()), property.data(),
                m_behaviorClass->m_name.c_str());
            return Failed();
        }
        // Reading a property is a call of its getter with no script values; if the getter takes
        // the object, InvokeBehaviorMethod supplies it.
        return InvokeBehaviorMethod(found->second->m_getter, {});
    }

    // Takes the values by value because slots may point into them: they live until the call has
    // returned. The method must not be null, which Invoke and Fetch check beforehand.
    VQStd::any GraphObjectProxy::InvokeBehaviorMethod(const VQ::BehaviorMethod* method, VQStd::vector<VQStd::any> values)
    {
        const std::size_t argumentCount = method->GetNumArguments();
        // The count includes the object's slot, so a member function has room for one script value
        // less than MaxArgumentSlots.
        if (argumentCount > MaxArgumentSlots)
        {
            VQ_Error(Window, false, "Unsupported behavior method; supports max %zu but %s has %zu argument slots", MaxArgumentSlots,
                method->m_name.c_str(), argumentCount);
            return Failed();
        }

        VQ::BehaviorArgument slots[MaxArgumentSlots];
        const bool objectFirst = TakesObjectFirst(*method, *m_behaviorClass);
        const std::size_t offset = objectFirst ? 1 : 0;

        // The cast class may be a second base of the content, away from its IGraphObject part: the methods
        // get the address of that class within the object. Scripts only read graph content; the call
        // interface is not const-aware.
        void* objectAddress = const_cast<void*>(m_graphObject->RTTI_AddressOf(m_behaviorClass->m_rttiHelper->GetTypeId()));
        if (objectFirst)
        {
            const VQ::BehaviorParameter* self = method->GetArgument(0);
            slots[0].Set(*self);
            // A parameter taken by pointer wants the address of a pointer, so it gets that of the
            // local variable, which must outlive the call; otherwise the object's address is
            // passed directly.
            slots[0].m_value = (self->m_traits & VQ::BehaviorParameter::Pointer) != 0 ? static_cast<void*>(&objectAddress) : objectAddress;
        }

        std::size_t converted = 0;
        // Values beyond the method's parameters are ignored, and missing ones lower the count
        // given to Call. With three slots, the first for the object, five values fill slots 1 and
        // 2 and Call is told 3; a single value makes that 2.
        for (std::size_t i = 0; i < values.size() && i + offset < argumentCount; ++i)
        {
            const VQ::BehaviorParameter* parameter = method->GetArgument(i + offset);
            // One value that cannot be converted ends the attempt before the method has run. The
            // index in the message counts the script's values, not the slots.
            if (!parameter || !ConvertArgument(values[i], *parameter, slots[i + offset]))
            {
                const VQ::Uuid heldType = VQ::Serialize::GetAnyTypeId(values[i]);
                const VQ::Uuid wanted = parameter ? parameter->m_typeId : VQ::Uuid();
                VQ_Error(Window, false, "Could not convert from %s to %s at index %zu", heldType.ToString<VQStd::string>().c_str(),
                    wanted.ToString<VQStd::string>().c_str(), i);
                return Failed();
            }
            ++converted;
        }

        VQ::BehaviorArgument result;
        const bool hasResult = method->HasResult() && method->GetResult();
        void* pointerCells = nullptr;
        VQStd::any valueResult;
        if (hasResult)
        {
            const VQ::BehaviorParameter* resultParameter = method->GetResult();
            result.Set(*resultParameter);
            const std::size_t size = resultParameter->m_rttiHelper ? resultParameter->m_rttiHelper->GetTypeSize() : 0;
            // Pointer and reference results are not held to the size limit, since just an address
            // is stored for them; the object is cloned into an any after the call.
            if ((resultParameter->m_traits & VQ::BehaviorParameter::Pointer) != 0)
            {
                pointerCells = result.m_conversionBuffer.allocate(2 * sizeof(void*), SlotAlignment);
                auto** cells = static_cast<void**>(pointerCells);
                cells[0] = nullptr;
                cells[1] = &cells[0];
                result.m_value = &cells[1];
            }
            else if ((resultParameter->m_traits & VQ::BehaviorParameter::Reference) != 0)
            {
                // The call is expected to put the referred object's address here; if it stays
                // null, the answer below is an empty any.
                result.m_value = nullptr;
            }
            else if (size > LargestValueResult)
            {
                // Refused before the call, so the method does not run when its result could not be
                // handed back. A type without a helper counts as size 0 and passes this test.
                VQ_Warning(Window, false, "Can't invoke method since the return value is too big; %d bytes", static_cast<int>(size));
                return Failed();
            }
            else if (VQ::SerializeContext* serializeContext = VQ::EntityUtils::GetApplicationSerializeContext())
            {
                // The call assigns its value over the slot's target, so the target must be a live object of
                // the result type: raw bytes would be "assigned" as a container or string and leak or crash.
                valueResult = serializeContext->CreateAny(result.m_typeId);
                // The call writes straight into the any's storage, so valueResult must not be
                // moved or reassigned before the call returns.
                result.m_value = VQ::Serialize::GetAnyValueAddress(valueResult);
            }
            // Without a live object to take it, a value result has no target: the call then drops it itself.
            // Raw slot bytes would be assigned to as if they held an object of the type; the result could
            // not come back anyway, since the serialize context cannot make an any of its type.
        }

        if (!method->Call(slots, static_cast<VQ::u32>(offset + converted), hasResult ? &result : nullptr))
        {
            return Failed();
        }
        if (!hasResult)
        {
            // A method without a result answers true, so that a script can tell success from
            // Failed().
            return VQStd::any(true);
        }

        VQ::SerializeContext* serializeContext = VQ::EntityUtils::GetApplicationSerializeContext();
        if (!serializeContext)
        {
            VQ_Error(Window, false, "VQ::SerializeContext should be prepared.");
            return Failed();
        }
        // A value result was filled in place by the call and needs no clone.
        if (valueResult.has_value())
        {
            return valueResult;
        }
        VQStd::any created = serializeContext->CreateAny(result.m_typeId);
        void* target = VQ::Serialize::GetAnyValueAddress(created);
        // A pointer result was written over the second cell; read through it to the object.
        const void* source = pointerCells ? *static_cast<void**>(result.m_value) : result.m_value;
        // Reached with nothing to copy when the method returned a null pointer, when a value
        // result had no target, or when the context could not create the type. The method has run,
        // so the answer is an empty any and not Failed().
        if (!target || !source)
        {
            return {};
        }
        // The script receives its own copy, so the any does not depend on how long the returned
        // object lives.
        serializeContext->CloneObjectInplace(target, source, result.m_typeId);
        return created;
    }

    void GraphObjectProxy::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        // GetClassInfo below returns this type, so it has to be reflected for scripts as well.
        VQ::Python::PythonBehaviorInfo::Reflect(context);

        // Registered by name alone, without methods or properties: scripts reach the content
        // through the proxy.
        behavior->Class<DataTypes::IGraphObject>("IGraphObject");

        behavior->Class<GraphObjectProxy>()
            ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Automation)
            ->Attribute(VQ::Script::Attributes::Storage, VQ::Script::Attributes::StorageType::Value)
            ->Attribute(VQ::Script::Attributes::Module, "scene.graph")
            ->Attribute(VQ::Script::Attributes::ExcludeFrom, VQ::Script::Attributes::ExcludeFlags::ListAndDocumentation)
            ->Method("CastWithTypeName", &GraphObjectProxy::CastWithTypeName)
            ->Method("Invoke", &GraphObjectProxy::Invoke)
            ->Method("Fetch", &GraphObjectProxy::Fetch)
            ->Method("GetClassInfo", +[](GraphObjectProxy& proxy) -> VQ::Python::PythonBehaviorInfo* { return proxy.GetClassInfo(); });
    }
} // namespace VQ::SceneAPI::Containers
