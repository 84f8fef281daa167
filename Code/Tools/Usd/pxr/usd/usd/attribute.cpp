/*
 * Resolves an attribute's value, type, samples and connections from the property specs that
 * different layers hold for it, and authors changes. Readers walk _GetSpecs from the strongest
 * spec to the weakest and stop at the first that decides; a schema-defined attribute without specs
 * answers from _definedType, _definedVariability and _fallback. Writers get their target from
 * _EditSpec, which creates the spec when needed, except for a direct path in Set.
 */
#include <pxr/usd/usd/attribute.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <algorithm>
#include <set>

namespace pxr
{
    namespace
    {
        // Gives null for a null handle and for a property that is not an attribute, so loops can
        // skip it. The pointer is borrowed and lives only as long as the handle's spec.
        const SdfAttributeSpec* AsAttribute(const SdfPropertySpecHandle& s)
        {
            return s && s->IsAttribute() ? static_cast<const SdfAttributeSpec*>(s.get()) : nullptr;
        }

        // The held sample at or before t; the first sample before all of them.
        const VtValue* SampleAt(const SdfTimeSampleMap& samples, double t)
        {
            // Values are held, not interpolated. With samples at 1, 5 and 10, time 7 gives the
            // sample at 5, time 5 gives its own, 20 gives the one at 10 and 0 gives the one at 1.
            // The map must not be empty, because begin is dereferenced.
            auto it = samples.upper_bound(t);
            if (it == samples.begin())
            {
                return &it->second;
            }
            return &std::prev(it)->second;
        }
    } // namespace

    // True for an attribute known only from its definition: it has a type but no layer has a spec
    // for it. The pseudo-root is excluded because it has no such attributes.
    bool UsdAttribute::_IsDefinedUnauthored() const
    {
        return _definedType && _GetSpecs().empty() && GetPrim().IsValid() && !GetPrim().IsPseudoRoot();
    }

    bool UsdAttribute::IsValid() const
    {
        const std::vector<SdfPropertySpecHandle> specs = _GetSpecs();
        if (specs.empty())
        {
            return _IsDefinedUnauthored();
        }
        // The strongest spec decides whether the property counts as an attribute, even if weaker
        // specs differ.
        return specs.front()->IsAttribute();
    }

    SdfValueTypeName UsdAttribute::GetTypeName() const
    {
        if (_IsDefinedUnauthored())
        {
            return _definedType;
        }
        for (const SdfPropertySpecHandle& s : _GetSpecs())
        {
            if (const SdfAttributeSpec* a = AsAttribute(s))
            {
                return a->GetTypeName();
            }
        }
        return SdfValueTypeName();
    }

    SdfVariability UsdAttribute::GetVariability() const
    {
        const std::vector<SdfPropertySpecHandle> specs = _GetSpecs();
        // Unlike the type, which comes from the strongest attribute spec, variability comes from
        // the weakest one, at the back of the list.
        return specs.empty() ? _definedVariability : specs.back()->GetVariability();
    }

    // Leaves *value untouched when it returns false.
    bool UsdAttribute::Get(VtValue* value, UsdTimeCode time) const
    {
        for (const SdfPropertySpecHandle& s : _GetSpecs())
        {
            const SdfAttributeSpec* a = AsAttribute(s);
            if (!a)
            {
                continue;
            }
            const VtValue* found = nullptr;
            // Within one spec, samples win over the default at a numeric time, while the default
            // time ignores samples. Between specs, strength comes first: a stronger default of 2
            // hides the samples of a weaker layer at time 5 as well.
            if (!time.IsDefault() && !a->GetTimeSampleMap().empty())
            {
                found = SampleAt(a->GetTimeSampleMap(), time.GetValue());
            }
            else if (a->HasDefaultValue())
            {
                found = &a->GetDefaultValue();
            }
            if (found)
            {
                // A block hides weaker values but not the schema's fallback.
                if (found->IsHolding<SdfValueBlock>())
                {
                    // Leaves the loop, not the function, so the fallback below still applies. A
                    // block found in a time sample acts the same way as a block in the default.
                    break;
                }
                *value = *found;
                return true;
            }
        }
        if (!_fallback.IsEmpty())
        {
            *value = _fallback;
            return true;
        }
        return false;
    }

    // Returns the spec to author on, or null when the attribute is invalid or there is no prim
    // spec to edit. An existing spec is reused; a new one repeats the resolved type, variability
    // and custom flag so that it agrees with the other layers.
    SdfAttributeSpecHandle UsdAttribute::_EditSpec() const
    {
        if (!IsValid())
        {
            return nullptr;
        }
        SdfPrimSpecHandle prim = _GetEditPrimSpec();
        if (!prim)
        {
            return nullptr;
        }
        if (SdfAttributeSpecHandle a = prim->GetAttribute(GetName()))
        {
            return a;
        }
        // An attribute that comes from a definition is not custom, so IsCustom is asked only when
        // specs exist.
        const bool custom = _IsDefinedUnauthored() ? false : IsCustom();
        return SdfAttributeSpec::New(prim, GetName().GetString(), GetTypeName(), GetVariability(), custom);
    }

    bool UsdAttribute::SetMetadata(const TfToken& key, const VtValue& value) const
    {
        SdfAttributeSpecHandle spec = _EditSpec();
        if (!spec)
        {
            return false;
        }
        spec->SetField(key, value);
        return true;
    }

    bool UsdAttribute::Set(const VtValue& value, UsdTimeCode time) const
    {
        // Most values go to an attribute the root layer has at this path: it
        // is then the strongest opinion, the edit spec and the type at once.
        const std::vector<SdfPropertySpecHandle> specs = _GetSpecs();
        // IsAtPath matters because the strongest spec may sit at another path than the attribute's
        // own; writing there would change a different object.
        if (!specs.empty() && specs.front()->IsAttribute() && specs.front()->IsAtPath(GetPath()))
        {
            UsdStageRefPtr stage = GetStage();
            if (stage && specs.front()->GetLayer() == stage->GetRootLayer())
            {
                auto& spec = static_cast<SdfAttributeSpec&>(*specs.front());
                // The types must match exactly: an int for a float attribute is refused, not
                // converted. A block has its own type and is let through for any attribute.
                if (!value.IsHolding<SdfValueBlock>() && value.GetType() != spec.GetTypeName().GetType())
                {
                    TfPostError("Type mismatch for attribute " + GetPath().GetString() + ": expected a value of type " +
                                spec.GetTypeName().GetAsToken().GetString());
                    return false;
                }
                const bool ok = time.IsDefault() ? spec.SetDefaultValue(value) : spec.SetTimeSample(time.GetValue(), value);
                if (!ok)
                {
                    TfPostError("Type mismatch for attribute " + GetPath().GetString() + ": expected a value of type " +
                                spec.GetTypeName().GetAsToken().GetString());
                }
                return ok;
            }
        }
        // Checked before any spec is created, so that a refused value leaves no trace.
        const SdfValueTypeName type = GetTypeName();
        // With no known type the comparison is skipped; an invalid attribute is then reported when
        // _EditSpec returns null.
        if (type && !value.IsHolding<SdfValueBlock>() && value.GetType() != type.GetType())
        {
            TfPostError("Type mismatch for attribute " + GetPath().GetString() + ": expected a value of type " +
                        type.GetAsToken().GetString());
            return false;
        }
        SdfAttributeSpecHandle spec = _EditSpec();
        if (!spec)
        {
            TfPostError("Cannot set the value of invalid attribute " + GetPath().GetString());
            return false;
        }
        const bool ok = time.IsDefault() ? spec->SetDefaultValue(value) : spec->SetTimeSample(time.GetValue(), value);
        if (!ok)
        {
            TfPostError("Type mismatch for attribute " + GetPath().GetString() + ": expected a value of type " +
                        spec->GetTypeName().GetAsToken().GetString());
        }
        return ok;
    }

    // Reports authored opinions only, so a fallback does not count.
    bool UsdAttribute::HasAuthoredValue() const
    {
        for (const SdfPropertySpecHandle& s : _GetSpecs())
        {
            const SdfAttributeSpec* a = AsAttribute(s);
            if (!a)
            {
                continue;
            }
            // Tested before the default of the same spec, matching the precedence Get uses at
            // numeric times.
            if (!a->GetTimeSampleMap().empty())
            {
                return true;
            }
            if (a->HasDefaultValue())
            {
                // The strongest default decides; a block means no value.
                return !a->GetDefaultValue().IsHolding<SdfValueBlock>();
            }
        }
        return false;
    }

    bool UsdAttribute::Block() const
    {
        SdfAttributeSpecHandle spec = _EditSpec();
        if (!spec)
        {
            return false;
        }
        // Samples must go too, since Get prefers them over the default at numeric times and would
        // still find a value. Afterwards Get yields the fallback or false, whatever weaker layers
        // hold.
        spec->ClearTimeSamples();
        return spec->SetDefaultValue(VtValue(SdfValueBlock()));
    }

    bool UsdAttribute::Clear() const
    {
        SdfAttributeSpecHandle spec = _EditSpec();
        if (!spec)
        {
            return false;
        }
        // Removes this spec's values without leaving a block, so weaker layers show through again.
        // The spec itself stays.
        spec->ClearTimeSamples();
        spec->ClearDefaultValue();
        return true;
    }

    bool UsdAttribute::GetTimeSamples(std::vector<double>* times) const
    {
        // The set keeps the times sorted and unique.
        std::set<double> all;
        for (const SdfPropertySpecHandle& s : _GetSpecs())
        {
            if (const SdfAttributeSpec* a = AsAttribute(s))
            {
                if (!a->GetTimeSampleMap().empty())
                {
                    // The strongest layer with samples provides all of them.
                    for (const auto& [t, v] : a->GetTimeSampleMap())
                    {
                        all.insert(t);
                    }
                    break;
                }
            }
        }
        // Replaces what times held before. An attribute without samples gives an empty list and
        // still returns true.
        times->assign(all.begin(), all.end());
        return true;
    }

    bool UsdAttribute::AddConnection(const SdfPath& source) const
    {
        SdfAttributeSpecHandle spec = _EditSpec();
        if (!spec || source.IsEmpty())
        {
            return false;
        }
        // Adds to the paths already listed on this spec, whereas SetConnections makes the given
        // paths the explicit list.
        spec->GetConnectionPathList().AddItem(source);
        return true;
    }

    bool UsdAttribute::SetConnections(const SdfPathVector& sources) const
    {
        SdfAttributeSpecHandle spec = _EditSpec();
        if (!spec)
        {
            return false;
        }
        spec->GetConnectionPathList().SetExplicitItems(sources);
        return true;
    }

    bool UsdAttribute::ClearConnections() const
    {
        SdfAttributeSpecHandle spec = _EditSpec();
        if (!spec)
        {
            return false;
        }
        // Empties the list of the edited spec only; connections authored in other layers still
        // take part in GetConnections.
        spec->GetConnectionPathList().Clear();
        return true;
    }

    bool UsdAttribute::GetConnections(SdfPathVector* sources) const
    {
        // Without a stage there are no opinions to compose; *sources is then left as it was.
        UsdStageRefPtr stage = GetStage();
        if (!stage)
        {
            return false;
        }
        *sources = Usd_ComposePaths(stage->_GetPropertyOpinions(GetPath()), [](const SdfPropertySpec& s) {
            // Picks the list that each opinion contributes; a relationship spec has no connection
            // list and yields null.
            return s.IsAttribute() ? &static_cast<const SdfAttributeSpec&>(s).GetConnectionPathList() : nullptr;
        });
        return true;
    }

    bool UsdAttribute::HasAuthoredConnections() const
    {
        for (const SdfPropertySpecHandle& s : _GetSpecs())
        {
            const SdfAttributeSpec* a = AsAttribute(s);
            // One spec with connection paths is enough, whatever its strength. The lists are not
            // composed here, so this does not tell what GetConnections will return.
            if (a && a->HasConnectionPaths())
            {
                return true;
            }
        }
        return false;
    }
} // namespace pxr
