/*
 * Builds the closures that carry a view's edit into a reflected string, bool or whole object. Each
 * closure holds the raw address of its target, so it must not run once that object has moved or
 * been destroyed. What it returns is the value for the document: the accepted proposal, the
 * target's current value when a string or bool proposal has the wrong kind, or the object stored
 * afresh. Objects pass through JSON in both directions, and both loads into the instance share the
 * same container setting.
 */
#include <VqFramework/DocumentPropertyEditor/ReflectionAdapterWriteBack.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <rapidjson/document.h>

namespace VQ::DocumentPropertyEditor::Internal
{
    namespace
    {
        // Only a halted run counts as failure here; a result that finished with skipped or partly
        // applied fields passes as success.
        bool Halted(const JsonSerializationResult::ResultCode& result)
        {
            return result.GetProcessing() == JsonSerializationResult::Processing::Halted;
        }

        //! A container's value in these documents is all of its elements: loaded over the old ones, it replaces them.
        JsonDeserializerSettings ReplacingLoad(SerializeContext* serializeContext)
        {
            JsonDeserializerSettings settings;
            settings.m_serializeContext = serializeContext;
            // Without this, loading [1, 2] over an existing [1, 2, 3] could leave old elements
            // beside the new ones.
            settings.m_clearContainers = true;
            return settings;
        }
    } // namespace

    ReflectionAdapterReflectionImpl::WriteBackCallback StringWriteBack(VQStd::string* target)
    {
        return [target](const Dom::Value& value)
        {
            // A value of another kind is refused, as the numeric fields refuse one: emptying the text would lose it.
            if (!value.IsString())
            {
                return Dom::Value(VQStd::string_view(*target), true);
            }
            const VQStd::string_view text = value.GetString();
            // The length is passed explicitly, so text with an embedded zero character is kept
            // whole.
            target->assign(text.data(), text.size());
            return value;
        };
    }

    ReflectionAdapterReflectionImpl::WriteBackCallback BoolWriteBack(bool* target)
    {
        return [target](const Dom::Value& value)
        {
            if (value.IsBool())
            {
                *target = value.GetBool();
                return value;
            }
            // Nothing is converted: for the string "true" the target stays as it is and its
            // present value goes back to the document.
            return Dom::Value(*target);
        };
    }

    Dom::Value StoreWithDefaults(const void* instance, const Uuid& typeId)
    {
        JsonSerializerSettings settings;
        // Fields at their default must appear too, since the result is compared with complete
        // values and shown in the document.
        settings.m_keepDefaults = true;
        Dom::Value stored;
        if (Halted(Dom::Utils::StoreViaJsonSerialization(instance, nullptr, typeId, stored, settings)))
        {
            return Dom::Value();
        }
        return stored;
    }

    ReflectionAdapterReflectionImpl::WriteBackCallback ObjectWriteBack(
        void* instance, Uuid typeId, ReflectionAdapterReflectionImpl* impl, bool reread)
    {
        return [instance, typeId, impl, reread](const Dom::Value& value)
        {
            // A proposal is either an opaque pointer to an object of this type or a plain DOM
            // value; a pointer typed otherwise falls to the second branch.
            if (const void* source = Dom::Utils::TryMarshalValueToPointer(value, typeId))
            {
                rapidjson::Document document;
                JsonSerializerSettings storeSettings;
                storeSettings.m_serializeContext = impl->m_serializeContext;
                // The instance serves as the default object, so the JSON holds what differs from
                // it: with source {a:1, b:5} over instance {a:1, b:2}, only b is written and
                // loaded.
                const JsonSerializationResult::ResultCode stored =
                    JsonSerialization::Store(document, document.GetAllocator(), source, instance, typeId, storeSettings);
                if (Halted(stored))
                {
                    VQ_Error("ReflectionAdapter", false, "Storing new property editor value to JSON for copying to instance has failed with error %s",
                        stored.ToString("").c_str());
                    return value;
                }
                const JsonSerializationResult::ResultCode loaded =
                    JsonSerialization::Load(instance, typeId, document, ReplacingLoad(impl->m_serializeContext));
                if (Halted(loaded))
                {
                    VQ_Error("ReflectionAdapter", false, "Loading JSON value containing new property editor into instance has failed with error %s",
                        loaded.ToString("").c_str());
                    return value;
                }
            }
            else if (!Dom::Utils::DeepCompareIsEqual(StoreWithDefaults(instance, typeId), value))
            {
                // An equal value is skipped: the JSON form need not carry everything (a dynamic field's object), and
                // loading the instance's own form back into it, as a container edit's report does, would lose the rest.
                const JsonSerializationResult::ResultCode loaded = Dom::Utils::LoadViaJsonSerialization(instance, typeId, value, ReplacingLoad(nullptr));
                if (Halted(loaded))
                {
                    VQ_Error("ReflectionAdapter", false, "Loading new DOMValue directly into instance has failed with error %s",
                        loaded.ToString("").c_str());
                    return value;
                }
            }
            // The reread runs after the load, so it picks up whatever the load changed or left out
            // of the proposal.
            return reread ? StoreWithDefaults(instance, typeId) : value;
        };
    }
} // namespace VQ::DocumentPropertyEditor::Internal
