/*
 * Upgrades the property names and values stored in a material when its material type has moved on
 * to a newer version. An update belongs to one version and holds an ordered list of actions that
 * rename a property, rename a prefix or set a value. ValidateUpdates checks the whole chain first;
 * ApplyVersionUpdates then runs the renames and only afterwards sets values, because those are
 * matched by final property name. PropertyHelper carries the renames of all updates, together with
 * the layout, down to the single action, so that an action written with an old name still finds
 * the current property.
 */
#include <Lumora/RPI.Reflect/Material/MaterialVersionUpdate.h>

#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VQ::RPI
{
    namespace
    {
        // Keywords of the action definitions, compared as names. An operation added here also
        // needs a branch in Validate, which rejects what it does not know, and a place in one of
        // the apply methods.
        const VQ::Name RenameOp = VQ::Name::FromStringLiteral("rename", nullptr);
        const VQ::Name RenamePrefixOp = VQ::Name::FromStringLiteral("renamePrefix", nullptr);
        const VQ::Name SetValueOp = VQ::Name::FromStringLiteral("setValue", nullptr);
        const VQ::Name FromArg = VQ::Name::FromStringLiteral("from", nullptr);
        const VQ::Name ToArg = VQ::Name::FromStringLiteral("to", nullptr);
        const VQ::Name NameArg = VQ::Name::FromStringLiteral("name", nullptr);
        const VQ::Name ValueArg = VQ::Name::FromStringLiteral("value", nullptr);

        // An empty callback is allowed: the checks run and return the same result, only without a
        // message.
        void Deliver(const ErrorCallback& onError, const VQStd::string& message)
        {
            if (onError)
            {
                onError(message.c_str());
            }
        }

        // Copies the characters into an owning string, because the callers concatenate and a view
        // cannot be extended.
        VQStd::string Text(const VQ::Name& name)
        {
            return VQStd::string(name.GetStringView());
        }
    } // namespace

    // Both fallbacks have static storage because the argument getters return references, which
    // must stay valid when an argument is missing.
    const VQ::Name MaterialVersionUpdate::MaterialPropertyValueWrapper::s_invalidName;
    const MaterialPropertyValue MaterialVersionUpdate::Action::s_invalidValue;

    // ---- MaterialPropertyValueWrapper ----

    MaterialVersionUpdate::MaterialPropertyValueWrapper::MaterialPropertyValueWrapper(const MaterialPropertyValue& value)
        : m_value(value)
    {
        // The name is built once here, so GetAsName can hand out a reference and the rename loops
        // need not build a name from the string for each property they compare. For other value
        // types the cache stays as default constructed.
        if (value.Is<VQStd::string>())
        {
            m_nameCache = VQ::Name(std::string_view(value.GetValue<VQStd::string>()));
        }
    }

    const VQ::Name& MaterialVersionUpdate::MaterialPropertyValueWrapper::GetAsName() const
    {
        // A value that is no string is reported, yet the caller still gets a reference: the cache
        // the constructor left unset. Run Validate first, which requires strings for the arguments
        // that are read as names.
        if (!m_value.Is<VQStd::string>())
        {
            VQ_Error("MaterialVersionUpdate", false, "GetAsName() expects a valid string value");
        }
        return m_nameCache;
    }

    void MaterialVersionUpdate::MaterialPropertyValueWrapper::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The cache is stored beside the value, so a wrapper filled field by field has its
            // name without passing through the converting constructor.
            serialize->Class<MaterialPropertyValueWrapper>()
                ->Version(0)
                ->Field("Value", &MaterialPropertyValueWrapper::m_value)
                ->Field("NameCache", &MaterialPropertyValueWrapper::m_nameCache);
        }
    }

    // ---- PropertyHelper ----

    MaterialVersionUpdate::PropertyHelper::PropertyHelper(RenameFunction applyAllPropertyRenames, const MaterialPropertiesLayout* layout)
        : m_applyAllPropertyRenames(std::move(applyAllPropertyRenames))
        , m_layout(layout)
    {
    }

    // Rewrites propertyId in place. The result tells whether a rename matched, which is not the
    // same as whether the name differs now; compare the names for that. Without a rename function
    // the name stays as it is.
    bool MaterialVersionUpdate::PropertyHelper::ApplyAllPropertyRenames(VQ::Name& propertyId) const
    {
        return m_applyAllPropertyRenames ? m_applyAllPropertyRenames(propertyId) : false;
    }

    // Shows both names when they differ, since the user knows the name in the action while the
    // layout knows the final one. For an action on 'a' that was later renamed to 'b' the text is:
    // 'a' (final name of this property: 'b').
    VQStd::string MaterialVersionUpdate::PropertyHelper::FriendlyPropertyName(const VQ::Name& propertyId, const VQ::Name& finalPropertyId)
    {
        if (propertyId == finalPropertyId)
        {
            return "'" + Text(propertyId) + "'";
        }
        return "'" + Text(propertyId) + "' (final name of this property: '" + Text(finalPropertyId) + "')";
    }

    // Looks up the property under its final name and converts value to the type the layout gives
    // it. The value is an in-out parameter and is overwritten before the check, so on failure it
    // may hold the result of the cast; callers pass a copy of the action's argument.
    bool MaterialVersionUpdate::PropertyHelper::CastToExpectedType(
        const VQ::Name& propertyId, MaterialPropertyValue& value, const ErrorCallback& onError) const
    {
        if (!m_layout)
        {
            VQ_Assert(false, "PropertyHelper is not properly initialized");
            return false;
        }
        VQ::Name finalName = propertyId;
        // The result is ignored on purpose: when no rename matches, the name is already the final
        // one.
        ApplyAllPropertyRenames(finalName);
        const MaterialPropertyDescriptor* descriptor = m_layout->GetPropertyDescriptor(m_layout->FindPropertyIndex(finalName));
        if (!descriptor)
        {
            Deliver(onError,
                VQStd::string::format("Could not find property %s in the material properties layout",
                    FriendlyPropertyName(propertyId, finalName).c_str()));
            return false;
        }
        const VQ::Uuid expected = descriptor->GetAssetDataTypeId();
        value = value.CastToType(expected);
        // A cast that did not work shows up as a value of another type, so the type is compared
        // after the cast instead of testing a return code.
        if (value.GetTypeId() != expected)
        {
            Deliver(onError,
                VQStd::string::format("Unexpected type for property %s: expected %s but received %s",
                    FriendlyPropertyName(propertyId, finalName).c_str(), expected.ToString<VQStd::string>().c_str(),
                    value.GetTypeId().ToString<VQStd::string>().c_str()));
            return false;
        }
        return true;
    }

    // ---- Action ----

    MaterialVersionUpdate::Action::Action(const ActionDefinition& definition)
    {
        // Entries may come in any order, as 'op' is recognised by its key and not by its position.
        for (const auto& [key, value] : definition)
        {
            if (key == "op")
            {
                if (!value.Is<VQStd::string>())
                {
                    VQ_Error("MaterialVersionUpdate", false, "The operation type under the 'op' key should be a string");
                    // Leaving here keeps the operation empty and skips the remaining entries. The
                    // action object still exists, and Validate turns it down because of the empty
                    // operation.
                    return;
                }
                m_operation = VQ::Name(std::string_view(value.GetValue<VQStd::string>()));
            }
            else
            {
                // Any key but 'op' is taken as an argument without checking its name. A definition
                // with 'from' and a misspelt 'too' therefore has the right count of two, and it is
                // the later search for 'to' that fails in Validate.
                AddArg(VQ::Name(std::string_view(key)), value);
            }
        }
        if (m_operation.IsEmpty())
        {
            VQ_Error("MaterialVersionUpdate", false, "The operation type under the 'op' key was missing or empty");
        }
    }

    // Turns the list into an ActionDefinition so that the handling of 'op' exists in one place
    // only.
    MaterialVersionUpdate::Action::Action(std::initializer_list<std::pair<VQStd::string, MaterialPropertyValue>> definition)
        : Action(ActionDefinition(definition.begin(), definition.end()))
    {
    }

    // Takes the operation directly, so an argument called 'op' gets no special treatment here.
    // Nothing is checked at this point; that is left to Validate.
    MaterialVersionUpdate::Action::Action(
        const VQ::Name& operation, std::initializer_list<std::pair<VQ::Name, MaterialPropertyValue>> arguments)
        : m_operation(operation)
    {
        for (const auto& [name, value] : arguments)
        {
            AddArg(name, value);
        }
    }

    void MaterialVersionUpdate::Action::AddArg(const VQ::Name& argName, const MaterialPropertyValue& value)
    {
        // A repeated name replaces the earlier value and leaves the argument count unchanged.
        // AddAction depends on this when it puts a resolved value in place of the original one.
        m_argsMap.insert_or_assign(argName, MaterialPropertyValueWrapper(value));
    }

    // A missing argument gives the shared invalid value instead of an error, which lets the
    // HasExpected checks test presence and type in one step. The reference points into the action
    // and must not outlive it.
    const MaterialPropertyValue& MaterialVersionUpdate::Action::GetArg(const VQ::Name& argName) const
    {
        const auto found = m_argsMap.find(argName);
        return found != m_argsMap.end() ? found->second.Get() : s_invalidValue;
    }

    const VQ::Name& MaterialVersionUpdate::Action::GetArgAsName(const VQ::Name& argName) const
    {
        const auto found = m_argsMap.find(argName);
        return found != m_argsMap.end() ? found->second.GetAsName() : MaterialPropertyValueWrapper::s_invalidName;
    }

    // The count has to match exactly. Together with the presence checks that follow it in
    // Validate, this rules out surplus arguments: a rename with 'from', 'to' and 'name' has three
    // and is rejected.
    bool MaterialVersionUpdate::Action::HasExpectedNumArguments(
        std::size_t expectedNum, const char* expectedArgs, const ErrorCallback& onError) const
    {
        if (GetArgCount() == expectedNum)
        {
            return true;
        }
        Deliver(onError,
            VQStd::string::format("Expected %zu arguments in '%s' version update (%s), but found %zu", expectedNum, m_operation.GetCStr(),
                expectedArgs, GetArgCount()));
        return false;
    }

    // The test is for a string; expectedType is merely the wording for the message. A missing
    // argument fails as well, since the invalid fallback value holds no string.
    bool MaterialVersionUpdate::Action::HasExpectedArgument(
        const VQ::Name& expectedArgName, const char* expectedType, const ErrorCallback& onError) const
    {
        if (GetArg(expectedArgName).Is<VQStd::string>())
        {
            return true;
        }
        Deliver(onError,
            VQStd::string::format(
                "Expected a '%s' field in '%s' of type %s", expectedArgName.GetCStr(), m_operation.GetCStr(), expectedType));
        return false;
    }

    bool MaterialVersionUpdate::Action::HasExpectedArgumentAnyType(const VQ::Name& expectedArgName, const ErrorCallback& onError) const
    {
        if (GetArg(expectedArgName).IsValid())
        {
            return true;
        }
        Deliver(onError, VQStd::string::format("Expected a '%s' field in '%s'", expectedArgName.GetCStr(), m_operation.GetCStr()));
        return false;
    }

    // Checks the form of the action alone, without a layout. The conditions are chained with &&,
    // so the first one that fails delivers its message and the rest are not evaluated. The other
    // methods read arguments without checking them again and count on this having succeeded.
    bool MaterialVersionUpdate::Action::Validate(const ErrorCallback& onError) const
    {
        if (m_operation == RenameOp || m_operation == RenamePrefixOp)
        {
            return HasExpectedNumArguments(2, "'from', 'to'", onError) && HasExpectedArgument(FromArg, "string", onError) &&
                HasExpectedArgument(ToArg, "string", onError);
        }
        if (m_operation == SetValueOp)
        {
            return HasExpectedNumArguments(2, "'name', 'value'", onError) && HasExpectedArgument(NameArg, "string", onError) &&
                HasExpectedArgumentAnyType(ValueArg, onError);
        }
        if (m_operation.IsEmpty())
        {
            Deliver(onError, "Material version update action was not properly initialized: empty operation");
            return false;
        }
        Deliver(onError, VQStd::string::format("Unknown operation '%s' in material version update action", m_operation.GetCStr()));
        return false;
    }

    // Adds the check that needs the layout. Only setValue has one here; the targets of renames are
    // checked across all updates in ValidateUpdates, as a later update may rename them again.
    bool MaterialVersionUpdate::Action::ValidateFully(const PropertyHelper& propertyHelper, const ErrorCallback& onError) const
    {
        if (!Validate(onError))
        {
            return false;
        }
        if (m_operation == SetValueOp)
        {
            // The cast works on a copy that is thrown away, so validating leaves the stored
            // argument in its original type. ApplySetValues repeats the cast when it needs the
            // value.
            MaterialPropertyValue value = GetArg(ValueArg);
            return propertyHelper.CastToExpectedType(GetArgAsName(NameArg), value, onError);
        }
        return true;
    }

    void MaterialVersionUpdate::Action::Reflect(VQ::ReflectContext* context)
    {
        // Types are registered from the inside out: the wrapper, then the map that holds it, then
        // the action that holds the map.
        MaterialPropertyValueWrapper::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            VQ::SerializeGenericTypeInfo<ArgsMap>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<Action>()->Version(3)->Field("ArgsMap", &Action::m_argsMap)->Field("Operation", &Action::m_operation);
        }
    }

    // ---- MaterialVersionUpdate ----

    MaterialVersionUpdate::MaterialVersionUpdate(uint32_t toVersion)
        : m_toVersion(toVersion)
    {
    }

    // Stores a copy of the action. For a valid setValue the resolver may first exchange the value,
    // for instance when the source form differs from the one to keep. An invalid action is stored
    // unresolved, and ValidateActions reports it later.
    void MaterialVersionUpdate::AddAction(const Action& action, const ValueResolver& sourceDataResolver)
    {
        Action resolved = action;
        // Validation comes first because the resolver is given the 'name' and 'value' arguments,
        // which must exist by then.
        if (action.Validate() && sourceDataResolver && action.GetOperation() == SetValueOp)
        {
            resolved.AddArg(ValueArg, sourceDataResolver(action.GetArgAsName(NameArg), action.GetArg(ValueArg)));
            VQ_Assert(resolved.Validate(), "Resolving value led to invalid action");
        }
        m_actions.push_back(std::move(resolved));
    }

    // Without a helper only the form is checked; with one, the values are also checked against the
    // layout. Stops at the first invalid action.
    bool MaterialVersionUpdate::ValidateActions(const PropertyHelper* propertyHelper, const ErrorCallback& onError) const
    {
        for (const Action& action : m_actions)
        {
            const bool valid = propertyHelper ? action.ValidateFully(*propertyHelper, onError) : action.Validate(onError);
            if (!valid)
            {
                return false;
            }
        }
        return true;
    }

    // Runs the actions in order on the same name, so renames chain: with a to b followed by b to
    // c, the name a ends as c. The result is true as soon as a rename matched, even if the name
    // came out equal.
    bool MaterialVersionUpdate::ApplyPropertyRenames(VQ::Name& propertyId) const
    {
        bool renamed = false;
        for (const Action& action : m_actions)
        {
            if (action.GetOperation() == RenameOp)
            {
                if (propertyId == action.GetArgAsName(FromArg))
                {
                    propertyId = action.GetArgAsName(ToArg);
                    renamed = true;
                }
            }
            else if (action.GetOperation() == RenamePrefixOp)
            {
                const std::string_view from = action.GetArgAsName(FromArg).GetStringView();
                const std::string_view text = propertyId.GetStringView();
                if (from.empty())
                {
                    // An empty prefix stands before every name; there is nothing to replace.
                    renamed = true;
                }
                else if (text.substr(0, from.size()) == from)
                {
                    // The new text is complete before propertyId is assigned, because text is a
                    // view into the old name. Prefix 'old.' to 'new.' on 'old.color': four
                    // characters are cut, 'color' remains, and the result is 'new.color'.
                    VQStd::string renamedText(action.GetArgAsName(ToArg).GetStringView());
                    renamedText += text.substr(from.size());
                    propertyId = VQ::Name(std::string_view(renamedText));
                    renamed = true;
                }
            }
        }
        return renamed;
    }

    // Expects the names in rawProperties to be final already, as ApplyVersionUpdates makes them by
    // renaming first. A property that is absent is appended, one that is present is overwritten
    // with a warning.
    bool MaterialVersionUpdate::ApplySetValues(
        RawPropertyValues& rawProperties, const PropertyHelper& propertyHelper, const ErrorCallback& onError) const
    {
        bool changed = false;
        for (const Action& action : m_actions)
        {
            if (action.GetOperation() != SetValueOp)
            {
                continue;
            }
            const VQ::Name name = action.GetArgAsName(NameArg);
            // The action keeps the name that was valid at its own version. If version 2 sets 'a'
            // and version 3 renames 'a' to 'b', the value has to go to 'b'.
            VQ::Name finalName = name;
            propertyHelper.ApplyAllPropertyRenames(finalName);
            MaterialPropertyValue value = action.GetArg(ValueArg);
            if (!propertyHelper.CastToExpectedType(finalName, value, onError))
            {
                return false;
            }
            bool found = false;
            for (auto& [propertyName, propertyValue] : rawProperties)
            {
                if (propertyName != finalName)
                {
                    continue;
                }
                // The loop goes on after a match, so duplicates all receive the new value: entries
                // A=1 and A=2 both become 5 when A is set to 5. From the second match on, the
                // duplicate is reported too.
                propertyValue = value;
                VQ_Warning("MaterialVersionUpdate", false,
                    "SetValue operation of update to version %u has detected (and overwritten) a previous value for %s.", m_toVersion,
                    PropertyHelper::FriendlyPropertyName(name, finalName).c_str());
                if (found)
                {
                    VQ_Warning("MaterialVersionUpdate", false, "Found property %s more than once!", propertyName.GetCStr());
                }
                found = true;
            }
            if (!found)
            {
                rawProperties.emplace_back(finalName, value);
            }
            changed = true;
        }
        return changed;
    }

    void MaterialVersionUpdate::Reflect(VQ::ReflectContext* context)
    {
        Action::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MaterialVersionUpdate>()
                ->Version(2)
                ->Field("ToVersion", &MaterialVersionUpdate::m_toVersion)
                ->Field("Actions", &MaterialVersionUpdate::m_actions);
        }
    }

    // ---- MaterialVersionUpdates ----

    void MaterialVersionUpdates::Reflect(VQ::ReflectContext* context)
    {
        // The contained type registers itself and its own parts first, so this one call covers the
        // whole chain.
        MaterialVersionUpdate::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MaterialVersionUpdates>()->Version(0)->Field("VersionUpdates", &MaterialVersionUpdates::m_versionUpdates);
        }
    }

    // Appends without sorting. Updates must be added in ascending version order, which
    // ValidateUpdates enforces.
    void MaterialVersionUpdates::AddVersionUpdate(const MaterialVersionUpdate& versionUpdate)
    {
        m_versionUpdates.push_back(versionUpdate);
    }

    bool MaterialVersionUpdates::ApplyPropertyRenames(VQ::Name& propertyId) const
    {
        bool renamed = false;
        for (const MaterialVersionUpdate& update : m_versionUpdates)
        {
            // The call stands left of the || so that it runs for each update. The other way round,
            // the first match would short-circuit the later ones and a name would stop halfway
            // through its chain.
            renamed = update.ApplyPropertyRenames(propertyId) || renamed;
        }
        return renamed;
    }

    MaterialVersionUpdate::PropertyHelper MaterialVersionUpdates::MakePropertyHelper(const MaterialPropertiesLayout* layout) const
    {
        // The lambda captures this and the layout is kept as a plain pointer, so the helper must
        // not outlive this object or the layout.
        return MaterialVersionUpdate::PropertyHelper([this](VQ::Name& propertyId) { return ApplyPropertyRenames(propertyId); }, layout);
    }

    bool MaterialVersionUpdates::ValidateUpdates(
        uint32_t materialTypeVersion, const MaterialPropertiesLayout* layout, const ErrorCallback& onError) const
    {
        if (m_versionUpdates.empty())
        {
            return true;
        }
        for (const MaterialVersionUpdate& update : m_versionUpdates)
        {
            // The form of all updates is checked before a helper is used, because the helper
            // applies the renames of later updates too and reads their arguments while the first
            // update is being examined.
            if (!update.ValidateActions(nullptr, onError))
            {
                return false;
            }
        }

        const MaterialVersionUpdate::PropertyHelper propertyHelper = MakePropertyHelper(layout);
        VQStd::unordered_set<VQ::Name, VQ::NameHash> renamedPropertyNames;
        uint32_t previousVersion = 0;
        for (const MaterialVersionUpdate& update : m_versionUpdates)
        {
            if (!update.ValidateActions(&propertyHelper, onError))
            {
                return false;
            }
            // Versions must rise strictly. The start value 0 also rules out an update to version
            // 0. With 2, 4, 3 the third fails, because 3 <= 4.
            if (update.GetVersion() <= previousVersion)
            {
                Deliver(onError, VQStd::string::format("Version updates are not sequential. See version update '%u'.", update.GetVersion()));
                return false;
            }
            if (update.GetVersion() > materialTypeVersion)
            {
                Deliver(onError,
                    VQStd::string::format(
                        "Version updates go beyond the current material type version. See version update '%u'.", update.GetVersion()));
                return false;
            }
            const std::size_t propertyCount = layout ? layout->GetPropertyCount() : 0;
            for (std::size_t i = 0; i < propertyCount; ++i)
            {
                const VQ::Name& currentName = layout->GetPropertyDescriptor(MaterialPropertyIndex(i))->GetName();
                VQ::Name name = currentName;
                // A layout property that this update would rename still bears a retired name: with
                // a rename from 'color' to 'tint', no property may be called 'color' now.
                // Comparing the names lets through renames that match without changing anything.
                if (update.ApplyPropertyRenames(name) && name != currentName)
                {
                    Deliver(onError,
                        VQStd::string::format("There was a material property named '%s' at material type version %u. This name cannot be "
                                              "reused for another property.",
                            currentName.GetCStr(), update.GetVersion()));
                    return false;
                }
            }
            for (const MaterialVersionUpdate::Action& action : update.GetActions())
            {
                if (action.GetOperation() == RenameOp)
                {
                    // Keeps only the ends of rename chains. With a to b and later b to c, b is
                    // added, then removed in favour of c, so only c has to exist in the layout.
                    renamedPropertyNames.erase(action.GetArgAsName(FromArg));
                    renamedPropertyNames.insert(action.GetArgAsName(ToArg));
                }
            }
            previousVersion = update.GetVersion();
        }
        for (const VQ::Name& renamed : renamedPropertyNames)
        {
            // Checked after all updates have been seen, since an intermediate name is allowed to
            // be missing from the layout. Without a layout any remaining name counts as not found.
            if (!layout || layout->FindPropertyIndex(renamed).IsNull())
            {
                Deliver(onError,
                    VQStd::string::format("Renamed property '%s' not found in material property layout. Check that the property name has "
                                          "been upgraded to the correct version",
                        renamed.GetCStr()));
                return false;
            }
        }
        return true;
    }
    // Returns whether a name or value was changed. False can thus mean either that nothing needed
    // changing or that validation failed; the error callback tells these apart. When validation
    // fails, the asset is left untouched.
    bool MaterialVersionUpdates::ApplyVersionUpdates(MaterialAsset& materialAsset, const ErrorCallback& onError) const
    {
        const MaterialPropertiesLayout* layout = materialAsset.GetMaterialPropertiesLayout();
        if (!ValidateUpdates(materialAsset.MaterialType().GetVersion(), layout, onError))
        {
            return false;
        }
        bool changed = false;
        // Old names may appear in a material of any version, so every update renames. Only a name that differs
        // afterwards is a change: a rename to the same name, or an empty prefix, matches without changing anything,
        // and counting it would tell the user of upgrades that never happened.
        for (const MaterialVersionUpdate& update : m_versionUpdates)
        {
            for (auto& [name, value] : materialAsset.m_namedPropertyValues)
            {
                // A copy is needed, as the next call writes through name into the asset's own
                // entry.
                const VQ::Name before = name;
                update.ApplyPropertyRenames(name);
                changed = changed || name != before;
            }
        }
        // Without a version nothing tells which values the material already has, so none is set.
        const uint32_t fromVersion = materialAsset.m_materialTypeVersion;
        if (fromVersion != MaterialAsset::UnspecifiedMaterialTypeVersion)
        {
            const MaterialVersionUpdate::PropertyHelper propertyHelper = MakePropertyHelper(layout);
            for (const MaterialVersionUpdate& update : m_versionUpdates)
            {
                // Updates up to the material's own version are already contained in its values,
                // and setting them again would overwrite later edits. A material at version 2 with
                // updates 2, 3 and 5 receives the values of 3 and 5.
                if (update.GetVersion() > fromVersion)
                {
                    // A failing update does not stop the later ones.
                    changed = update.ApplySetValues(materialAsset.m_namedPropertyValues, propertyHelper, onError) || changed;
                }
            }
        }
        // The order has been validated, so the last update has the highest version. Recording it
        // means a second run finds no update above it and sets no value again. The check for empty
        // is required, as back() needs an element.
        if (!m_versionUpdates.empty())
        {
            materialAsset.m_materialTypeVersion = m_versionUpdates.back().GetVersion();
        }
        return changed;
    }
} // namespace VQ::RPI
