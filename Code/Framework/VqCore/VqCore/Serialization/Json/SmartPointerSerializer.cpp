/*
 * Connects smart pointers to the general JSON load and store through the container adapter
 * registered for the pointer's type. Both directions first look up that adapter and report the
 * type as unsupported when it is missing, then ask it for its element: the address of the raw
 * pointer inside the smart pointer. Loading continues either straight through that raw pointer or
 * through a temporary one whose object is handed to the adapter afterwards. Storing passes on the
 * raw pointer addresses of the value and its default, so the held object is written by the shared
 * pointer handling.
 */
#include <VqCore/Serialization/Json/SmartPointerSerializer.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        //! Why the type cannot be handled as a smart pointer, or null with its adapter in container.
        const char* FindSmartPointerContainer(const SerializeContext* serializeContext, const Uuid& typeId, Serialize::IDataContainer*& container)
        {
            // A null context ends up on the same path as an unregistered type, so callers need no
            // check of their own.
            const SerializeContext::ClassData* classData = serializeContext ? serializeContext->FindClassData(typeId) : nullptr;
            if (!classData)
            {
                return "Unable to retrieve information for definition of the smart pointer instance. Only registered classes can be serialized.";
            }
            if (!classData->m_container)
            {
                return "Unable to retrieve information for representation of the smart pointer instance. Only smart pointers that have a "
                       "registered container can be serialized.";
            }
            // Having an adapter is not enough: the code below relies on an element that is a raw
            // pointer, which only a smart pointer's adapter promises.
            if (!classData->m_container->IsSmartPointer())
            {
                return "The provided type to the JsonSmartPointer isn't a smart pointer.";
            }
            // Written only after every check has passed; after a non-null return the caller's
            // container keeps its old value and must not be used.
            container = classData->m_container;
            return nullptr;
        }

        // The adapter's answer about its element. m_address is where the raw pointer is kept, not
        // the object, so reaching the object takes one more dereference. A null m_address means
        // that no element was reported.
        struct PointerElement
        {
            void* m_address = nullptr;
            Uuid m_typeId;
            const Serialize::ClassElement* m_classElement = nullptr;
        };

        PointerElement FindPointerElement(Serialize::IDataContainer& container, void* smartPointer)
        {
            PointerElement element;
            container.EnumElements(smartPointer,
                                   [&element](void* address, const Uuid& typeId, const SerializeContext::ClassData*, const Serialize::ClassElement* classElement)
                                   {
                                       // Returning false ends the enumeration, so the first
                                       // element reported is the one kept.
                                       element = PointerElement{ address, typeId, classElement };
                                       return false;
                                   });
            return element;
        }
    } // namespace

    Result JsonSmartPointerSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                            JsonDeserializerContext& context)
    {
        Serialize::IDataContainer* container = nullptr;
        if (const char* problem = FindSmartPointerContainer(context.GetSerializeContext(), outputValueTypeId, container))
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported, problem);
        }
        // Handled before the element is looked up: JSON null empties the pointer through the
        // adapter, whatever it held before.
        if (inputValue.IsNull())
        {
            container->ClearElements(outputValue, nullptr);
            return context.Report(Tasks::ReadField, Outcomes::Success, "The smart pointer was explicitly set to null.");
        }

        ResultCode result(Tasks::ReadField);
        const PointerElement element = FindPointerElement(*container, outputValue);
        if (element.m_address)
        {
            void* held = *static_cast<void**>(element.m_address);
            // An empty pointer has no object to load into, so it takes the replacement path
            // whatever the JSON holds.
            bool replace = held == nullptr;
            // Only a JSON object can name a type. For other input, such as a number, a held object
            // stays and is loaded in place.
            if (held && inputValue.IsObject())
            {
                const IRttiHelper* rtti = element.m_classElement ? element.m_classElement->m_azRtti : nullptr;
                // The held object may be of a class derived from the declared one, so its real
                // type is asked for; without an RTTI helper the declared type has to do.
                const Uuid actualType = rtti ? rtti->GetInstanceTypeId(held) : element.m_typeId;
                Uuid namedType;
                bool isExplicit = false;
                const ResultCode typeResult = LoadTypeId(namedType, inputValue, context, &element.m_typeId, &isExplicit);
                if (typeResult.GetProcessing() == Processing::Halted)
                {
                    return context.Report(typeResult, "Failed to retrieve a target type for the data in the smart pointer.");
                }
                // With a Derived held in a pointer to Base, {"x": 1} names no type and loads into
                // the Derived, as does an explicit Derived; an explicit Other sets replace.
                // Without the isExplicit test a missing type name could discard the held object.
                replace = isExplicit && namedType != actualType;
            }
            if (!replace)
            {
                result = ContinueLoading(element.m_address, element.m_typeId, inputValue, context, ContinuationFlags::ThroughPointer);
            }
            else
            {
                // Starts as null so that the load creates a new object here while the smart
                // pointer still holds the old one.
                void* created = nullptr;
                result = ContinueLoading(&created, element.m_typeId, inputValue, context, ContinuationFlags::ThroughPointer);
                const Processing processing = result.GetProcessing();
                // A halted or altered load leaves the smart pointer as it was; any other outcome,
                // a partial one included, is installed.
                if (processing != Processing::Halted && processing != Processing::Altered)
                {
                    // The order matters: the slot is reserved, filled with the new address, and
                    // only then given to StoreElement, which has to find the pointer already in
                    // place.
                    void* slot = container->ReserveElement(outputValue, element.m_classElement);
                    *static_cast<void**>(slot) = created;
                    container->StoreElement(outputValue, slot);
                }
            }
        }

        const char* message = result.GetProcessing() == Processing::Completed ? "Successfully read data into smart pointer."
                              : result.GetProcessing() == Processing::Halted  ? "Failed to read data for smart pointer."
                                                                              : "Partially read data into smart pointer.";
        return context.Report(result, message);
    }

    Result JsonSmartPointerSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                             JsonSerializerContext& context)
    {
        Serialize::IDataContainer* container = nullptr;
        if (const char* problem = FindSmartPointerContainer(context.GetSerializeContext(), valueTypeId, container))
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported, problem);
        }
        // The adapter takes mutable addresses; storing only reads through them.
        const PointerElement element = FindPointerElement(*container, const_cast<void*>(inputValue));
        // Without a default the element stays blank, and its null address tells ContinueStoring
        // that there is nothing to compare with.
        const PointerElement defaultElement = defaultValue ? FindPointerElement(*container, const_cast<void*>(defaultValue)) : PointerElement{};
        const ResultCode result =
            ContinueStoring(outputValue, element.m_address, defaultElement.m_address, element.m_typeId, context, ContinuationFlags::ThroughPointer);
        return context.Report(result, result.GetProcessing() == Processing::Halted ? "A problem occurred while processing a smart pointer."
                                                                                   : "Successfully processed smart pointer.");
    }
} // namespace VQ
