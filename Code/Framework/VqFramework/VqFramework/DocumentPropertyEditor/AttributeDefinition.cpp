/*
 * Converts between document values and the C++ forms that property attributes take: type ids,
 * names, string lists, enumeration constants, attribute pointers and callback arguments. The
 * helpers in Internal do the work that needs no template parameter and serve the definition
 * templates of the header. The two definitions at the end build on them to go from document value
 * to reflection attribute, back again, and to and from the plain C++ value. No state is kept here,
 * but turning a crc back into a name needs the registered PropertyEditorSystemInterface. Input of
 * the wrong kind gives null, an empty optional or a default value, depending on the function.
 */
#include <VqFramework/DocumentPropertyEditor/AttributeDefinition.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystemInterface.h>
#include <VqFramework/DocumentPropertyEditor/Reflection/GenericAttributes.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/SerializeContextEnum.h>

namespace VQ::DocumentPropertyEditor
{
    namespace Internal
    {
        // Null covers three cases alike: the form is no object, it has no attribute member, or its
        // pointer has another type. CallbackAttributeDefinition reports them all as a
        // non-invokable attribute.
        Attribute* LegacyAttributeOf(const Dom::Value& form)
        {
            if (!form.IsObject())
            {
                return nullptr;
            }
            const auto field = form.FindMember(VQStd::string_view(Attribute::AttributeField));
            if (field == form.MemberEnd())
            {
                return nullptr;
            }
            void* const pointer = Dom::Utils::TryMarshalValueToPointer(field->second);
            return Dom::Utils::IsMarshalledPointer(pointer, VqTypeInfo<Attribute>::Uuid()) ? static_cast<Attribute*>(pointer) : nullptr;
        }

        Dom::Value TypedPointerArgument(const void* pointer, const Uuid& pointeeType)
        {
            Dom::Value value = Dom::Utils::MarshalTypedPointerToValue(pointer, pointeeType);
            // Added only when marshalling left the member out. The id's text lives in a temporary,
            // so it is passed with the copy flag; a value that merely referred to it would dangle
            // after the statement.
            if (!value.HasMember(VQStd::string_view("pointerType")))
            {
                // The id's text reads back as the same id, so the receiver's typed lookup finds the pointer.
                value.AddMember(VQStd::string_view("pointerType"), Dom::Value(VQStd::string_view(pointeeType.ToFixedString().c_str()), true));
            }
            return value;
        }

        // Tries the three forms from the most to the least specific. The result is a copy in each
        // case, so it does not depend on the lifetime of the value or of a list it points to.
        std::optional<VQStd::vector<VQStd::string>> StringListFromDom(const Dom::Value& value)
        {
            using StringList = VQStd::vector<VQStd::string>;
            if (value.IsOpaqueValue())
            {
                // An opaque value is settled here: when it holds something other than a string
                // list the answer is empty, and the later forms are not tried.
                return OpaqueAs<StringList>(value);
            }
            if (const auto* pointed = static_cast<const StringList*>(Dom::Utils::TryMarshalValueToPointer(value, VqTypeInfo<StringList>::Uuid())))
            {
                return *pointed;
            }
            JsonDeserializerSettings settings;
            // A value that is not a list is an answer here, not a fault: nothing is reported.
            settings.m_issueCallback = [](VQStd::string_view, JsonSerializationResult::ResultCode result, VQStd::string_view) { return result; };
            StringList list;
            // Only a halted load counts as no list. Any lesser problem still returns the list with
            // whatever was loaded into it.
            if (Dom::Utils::LoadViaJsonSerialization(&list, VqTypeInfo<StringList>::Uuid(), value, settings).GetProcessing() ==
                JsonSerializationResult::Processing::Halted)
            {
                return std::nullopt;
            }
            return list;
        }

        // Const variables are local to their source file by default; the extern declarations in
        // the header are what let the callback templates link to these.
        const char* const NonInvokableAttributeError = "Attempted to invoke a non-invokable attribute";
        const char* const InvalidAttributeParametersError = "Attempted to invoke an VQ::Attribute with invalid parameters";
        const char* const WrongSignatureError = "This property does not contain a callback with the correct signature";
        const char* const ReturnConversionError = "Failed to convert return value type";
        const char* const NotANodeError = "Value is not a Node";

        CallbackError MissingAttributeError(const Name& name)
        {
            CallbackError error("No \"");
            // The text is appended by pointer and length, because a string view need not end in a
            // null character.
            const std::string_view text = name.GetStringView();
            error.append(text.data(), text.size());
            error.append("\" attribute found");
            return error;
        }

        Dom::Value InstanceArguments(const PointerObject& instance)
        {
            Dom::Value arguments(Dom::Type::Array);
            arguments.ArrayPushBack(Dom::Value::FromOpaqueValue(Dom::OpaqueType(instance.m_address)));
            return arguments;
        }

        Dom::Value GenericAttributeToDomValue(const PointerObject& instance, Attribute* attribute)
        {
            std::optional<Dom::Value> value = Reflection::ReadGenericAttributeToDomValue(instance, attribute);
            return value ? std::move(*value) : Dom::Value();
        }

        VQStd::shared_ptr<Attribute> GenericAttributeFromDomValue(const Dom::Value& value)
        {
            return Reflection::WriteDomValueToGenericAttribute(value);
        }

        Attribute* HeldAttributePointer(const Dom::Value& value)
        {
            if (!value.IsOpaqueValue())
            {
                return nullptr;
            }
            // The any_cast matches the exact type Attribute*, so a pointer stored as a pointer to
            // a derived attribute class is not found and gives null.
            Attribute* const* held = std::any_cast<Attribute*>(&value.GetOpaqueValue());
            return held ? *held : nullptr;
        }

        // A value that is neither an opaque Uuid nor a string gives a default Uuid, so a caller
        // cannot tell it from a missing id; TypeIdAttributeDefinition::DomToValue makes that
        // distinction.
        Uuid TypeIdFromDom(const Dom::Value& value)
        {
            if (std::optional<Uuid> held = OpaqueAs<Uuid>(value))
            {
                return *held;
            }
            return value.IsString() ? Dom::Utils::DomValueToTypeId(value) : Uuid();
        }

        Crc32 NameCrc(const Dom::Value& value)
        {
            if (!value.IsString() || value.GetString().empty())
            {
                return Crc32();
            }
            const VQStd::string_view text = value.GetString();
            // The last argument lower-cases the text for the hash, so "Color" and "color" give the
            // same crc.
            return Crc32(text.data(), text.size(), true);
        }

        Dom::Value NameFromCrc(Crc32 crc)
        {
            Name name;
            // Zero stands for no name and is not looked up, so it gives empty text without needing
            // the system or raising the assert.
            if (static_cast<u32>(crc) != 0)
            {
                if (PropertyEditorSystemInterface* system = Interface<PropertyEditorSystemInterface>::Get())
                {
                    name = system->LookupNameFromId(crc);
                }
                else
                {
                    VQ_Assert(false, "Attempted to retrieve a CRC32 value without PropertyEditorSystem");
                }
            }
            // The text is copied: the system's table lets a name go when a later registration takes its id (the
            // number given for an id not yet registered, first of all), and a string referring to it would dangle.
            return Dom::Value(VQStd::string_view(name.GetStringView()), true);
        }

        bool ReadSerializedEnumConstant(Attribute* attribute, u64& value, VQStd::string& description)
        {
            Serialize::EnumConstant constant;
            // Reads into a local first, so on false both outputs keep their contents.
            // GenericValueAttributeDefinition relies on being able to try its other readers on the
            // same pair.
            if (!attribute || !ReadAttributeKinds(attribute, nullptr, constant))
            {
                return false;
            }
            value = constant.m_value;
            description = std::move(constant.m_description);
            return true;
        }
    } // namespace Internal

    // The flag that lets the base class decline a conversion is ignored, and the result is never
    // empty: an unreadable value becomes an attribute holding a default Uuid.
    VQStd::shared_ptr<Attribute> TypeIdAttributeDefinition::DomValueToLegacyAttribute(const Dom::Value& value, bool) const
    {
        return std::make_shared<AttributeData<Uuid>>(Internal::TypeIdFromDom(value));
    }

    Dom::Value TypeIdAttributeDefinition::LegacyAttributeToDomValue(PointerObject instance, Attribute* attribute) const
    {
        Uuid id;
        // Unlike the base class, a failed read is not followed by an attempt to invoke the
        // attribute; the answer is a null value.
        if (!attribute || !Internal::ReadLegacyAttribute(attribute, instance.m_address, id))
        {
            return Dom::Value();
        }
        return Dom::Utils::TypeIdToDomValue(id);
    }

    Dom::Value TypeIdAttributeDefinition::ValueToDom(const Uuid& value) const
    {
        return Dom::Utils::TypeIdToDomValue(value);
    }

    std::optional<Uuid> TypeIdAttributeDefinition::DomToValue(const Dom::Value& value) const
    {
        if (std::optional<Uuid> held = Internal::OpaqueAs<Uuid>(value))
        {
            // An opaque Uuid is returned as it is, even a null one. Only for text, below, does a
            // null id mean that there is no value.
            return held;
        }
        if (value.IsString())
        {
            const Uuid id = Dom::Utils::DomValueToTypeId(value);
            if (!id.IsNull())
            {
                return id;
            }
        }
        return std::nullopt;
    }

    // As with type ids, the flag is ignored and an attribute always comes back; a value that is no
    // string, or an empty one, gives it the default crc.
    VQStd::shared_ptr<Attribute> NamedCrcAttributeDefinition::DomValueToLegacyAttribute(const Dom::Value& value, bool) const
    {
        return std::make_shared<AttributeData<Crc32>>(Internal::NameCrc(value));
    }

    Dom::Value NamedCrcAttributeDefinition::LegacyAttributeToDomValue(PointerObject instance, Attribute* attribute) const
    {
        if (!attribute)
        {
            // Nothing to read gives the empty name, as an attribute that cannot be read does.
            return Internal::NameFromCrc(Crc32());
        }
        Crc32 crc;
        // The id may be held as a Crc32 or as a plain u32, so both are tried. If neither can be
        // read the result is still a string, the empty name, never a null value.
        if (!Internal::ReadLegacyAttribute(attribute, instance.m_address, crc))
        {
            u32 raw = 0;
            crc = Internal::ReadLegacyAttribute(attribute, instance.m_address, raw) ? Crc32(raw) : Crc32();
        }
        return Internal::NameFromCrc(crc);
    }

    Dom::Value NamedCrcAttributeDefinition::ValueToDom(const Name& value) const
    {
        return Dom::Value(VQStd::string_view(value.GetStringView()), true);
    }

    // Takes the text directly, with no crc or lookup, so its case survives, which the lower-cased
    // crc of the legacy path cannot preserve. An empty string counts as a value and gives the
    // empty name; only a non-string gives none.
    std::optional<Name> NamedCrcAttributeDefinition::DomToValue(const Dom::Value& value) const
    {
        if (!value.IsString())
        {
            return std::nullopt;
        }
        return Name(std::string_view(value.GetString()));
    }
} // namespace VQ::DocumentPropertyEditor
