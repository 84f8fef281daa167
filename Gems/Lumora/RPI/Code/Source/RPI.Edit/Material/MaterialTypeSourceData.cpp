/*
 * Maintains the editable model of a material type: a tree of named property groups that own their
 * properties and nested groups. Dotted ids are cut into pieces to walk the tree, and adding looks
 * up the parent first, so outer groups must exist before anything is put in them. The enumerations
 * go depth first and give callbacks the enclosing groups or the names built from them. Older flat
 * group and property lists are loaded beside the tree; lookups, walks and ResolveUvEnums do not
 * see them until UpgradeLegacyFormat has moved them in.
 */
#include <Lumora/RPI.Edit/Material/MaterialPropertyGroupSerializer.h>
#include <Lumora/RPI.Edit/Material/MaterialTypeSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <algorithm>
#include <cctype>

namespace VQ::RPI
{
    namespace
    {
        using PropertyGroup = MaterialTypeSourceData::PropertyGroup;

        // The "%.*s" format takes its length as an int, and a string view has to be printed with a
        // length because it need not end in a null character.
        int Length(std::string_view text)
        {
            return static_cast<int>(text.size());
        }

        bool IsGeneral(const VQStd::string& name)
        {
            constexpr std::string_view General = "general";
            // The size test must come first: std::equal reads as many characters from the constant
            // as the name has, so a longer name would run past its end.
            return name.size() == General.size() &&
                std::equal(name.begin(), name.end(), General.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
        }

        //! Groups by name, except that "general" in any letter case goes after every other group.
        bool GroupOrder(const std::unique_ptr<PropertyGroup>& a, const std::unique_ptr<PropertyGroup>& b)
        {
            const bool aGeneral = IsGeneral(a->GetName());
            const bool bGeneral = IsGeneral(b->GetName());
            // When exactly one of the two is a general group, a goes first only if b is that one,
            // so "Zeta" comes before "General". Two general groups, such as "General" and
            // "general", fall through to the name comparison, which keeps the ordering consistent
            // for std::sort.
            if (aGeneral != bGeneral)
            {
                return bGeneral;
            }
            // This comparison is case sensitive, so "Zeta" sorts before "alpha".
            return a->GetName() < b->GetName();
        }

        // Sorts one list of groups and then the content of each group. SortProperties calls back
        // into this function for nested groups, so the two together cover the whole tree below the
        // list.
        void SortGroups(PropertyGroup::GroupList& groups)
        {
            std::sort(groups.begin(), groups.end(), GroupOrder);
            for (const auto& group : groups)
            {
                group->SortProperties();
            }
        }
    } // namespace

    // ---- PropertyGroup ----

    MaterialPropertySourceData* MaterialTypeSourceData::PropertyGroup::AddProperty(std::string_view name)
    {
        // A rejected name leaves the group unchanged, and the caller sees only the null pointer.
        if (!MaterialUtils::CheckIsValidPropertyName(name))
        {
            return nullptr;
        }
        // Properties and nested groups of one group share a single set of names. Otherwise an id
        // such as "a.b" could mean both a property and a group.
        for (const auto& property : m_properties)
        {
            if (property->GetName() == name)
            {
                VQ_Error("MaterialTypeSourceData", false, "PropertyGroup '%s' already contains a property named '%.*s'", m_name.c_str(),
                    Length(name), name.data());
                return nullptr;
            }
        }
        for (const auto& group : m_propertyGroups)
        {
            if (group->GetName() == name)
            {
                VQ_Error("MaterialTypeSourceData", false, "Property name '%.*s' collides with a PropertyGroup of the same name", Length(name),
                    name.data());
                return nullptr;
            }
        }
        // The group owns the property. The returned pointer stays valid when more properties are
        // added, because the list moves its owning pointers and not the objects.
        m_properties.push_back(std::make_unique<MaterialPropertySourceData>(name));
        return m_properties.back().get();
    }

    // Checks the new name against this group's properties, then leaves the name rules and the
    // check against sibling groups to the overload that takes a list.
    MaterialTypeSourceData::PropertyGroup* MaterialTypeSourceData::PropertyGroup::AddPropertyGroup(std::string_view name)
    {
        for (const auto& property : m_properties)
        {
            if (property->GetName() == name)
            {
                VQ_Error("MaterialTypeSourceData", false, "PropertyGroup name '%.*s' collides with a Property of the same name", Length(name),
                    name.data());
                return nullptr;
            }
        }
        return AddPropertyGroup(name, m_propertyGroups);
    }

    // Serves nested groups and the top level alike. The top level has no properties, so it calls
    // this overload directly and needs no check against property names.
    MaterialTypeSourceData::PropertyGroup* MaterialTypeSourceData::PropertyGroup::AddPropertyGroup(
        std::string_view name, GroupList& toPropertyGroupList)
    {
        if (!MaterialUtils::CheckIsValidGroupName(name))
        {
            return nullptr;
        }
        for (const auto& group : toPropertyGroupList)
        {
            if (group->GetName() == name)
            {
                VQ_Error("MaterialTypeSourceData", false, "PropertyGroup named '%.*s' already exists", Length(name), name.data());
                return nullptr;
            }
        }
        auto group = std::make_unique<PropertyGroup>();
        // The name is set before the group enters the list, so the list does not hold a nameless
        // group in between.
        group->m_name = name;
        toPropertyGroupList.push_back(std::move(group));
        return toPropertyGroupList.back().get();
    }

    // Properties are ordered by plain name; the rule that puts "general" last applies to groups
    // only.
    void MaterialTypeSourceData::PropertyGroup::SortProperties()
    {
        std::sort(m_properties.begin(), m_properties.end(),
            [](const std::unique_ptr<MaterialPropertySourceData>& a, const std::unique_ptr<MaterialPropertySourceData>& b)
            { return a->GetName() < b->GetName(); });
        SortGroups(m_propertyGroups);
    }

    // ---- MaterialTypeSourceData ----

    void MaterialTypeSourceData::Reflect(VQ::ReflectContext* context)
    {
        // Functor lists hold their entries through holders, which material pipeline sources share.
        MaterialFunctorSourceDataHolder::Reflect(context);
        // One call handles one kind of context: a JSON context receives the custom serializer, a
        // serialize context the class layouts.
        if (auto* registration = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            registration->Serializer<JsonMaterialPropertyGroupSerializer>()->HandlesTypeId(VQ::VqTypeInfo<GroupDefinition>::Uuid());
        }
        else if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The class is registered without fields, as its JSON form is left to the serializer
            // registered in the branch above.
            serialize->Class<GroupDefinition>()->Version(4);

            // A property group contains a list of its own kind, so the pointer and list types are
            // registered before the class whose fields use them. Other containers below follow the
            // same order.
            VQ::SerializeGenericTypeInfo<std::unique_ptr<PropertyGroup>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<PropertyGroup::GroupList>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VersionUpdateDefinition::Action>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::vector<VersionUpdateDefinition::Action>>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<VersionUpdateDefinition>()
                ->Version(2)
                ->Field("toVersion", &VersionUpdateDefinition::m_toVersion)
                ->Field("actions", &VersionUpdateDefinition::m_actions);

            ShaderCollection::Item::ReflectDrawItemType(*serialize);
            VQ::SerializeGenericTypeInfo<decltype(ShaderVariantReferenceData::m_shaderOptionValues)>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<ShaderVariantReferenceData>()
                ->Version(2)
                ->Field("file", &ShaderVariantReferenceData::m_shaderFilePath)
                ->Field("tag", &ShaderVariantReferenceData::m_shaderTag)
                ->Field("type", &ShaderVariantReferenceData::m_drawItemType)
                ->Field("options", &ShaderVariantReferenceData::m_shaderOptionValues);

            VQ::SerializeGenericTypeInfo<VQStd::intrusive_ptr<MaterialFunctorSourceDataHolder>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<MaterialFunctorSourceDataHolderList>::GetGenericInfo()->Reflect(serialize);

            serialize->Class<PropertyGroup>()
                ->Version(2)
                ->Field("name", &PropertyGroup::m_name)
                ->Field("displayName", &PropertyGroup::m_displayName)
                ->Field("description", &PropertyGroup::m_description)
                ->Field("shaderInputsPrefix", &PropertyGroup::m_shaderInputsPrefix)
                ->Field("shaderOptionsPrefix", &PropertyGroup::m_shaderOptionsPrefix)
                ->Field("properties", &PropertyGroup::m_properties)
                ->Field("propertyGroups", &PropertyGroup::m_propertyGroups)
                ->Field("functors", &PropertyGroup::m_materialFunctorSourceData);

            VQ::SerializeGenericTypeInfo<VQStd::vector<GroupDefinition>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::vector<MaterialPropertySourceData>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<decltype(PropertyLayout::m_propertiesOld)>::GetGenericInfo()->Reflect(serialize);
            // Both layouts are registered side by side: "groups" and "properties" fill the older
            // lists, "propertyGroups" fills the tree. A file in either form can therefore be
            // loaded and upgraded afterwards.
            serialize->Class<PropertyLayout>()
                ->Version(3)
                ->Field("version", &PropertyLayout::m_versionOld)
                ->Field("groups", &PropertyLayout::m_groupsOld)
                ->Field("properties", &PropertyLayout::m_propertiesOld)
                ->Field("propertyGroups", &PropertyLayout::m_propertyGroups);

            VQ::SerializeGenericTypeInfo<VQStd::vector<ShaderVariantReferenceData>>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<MaterialPipelineState>()
                ->Version(1)
                ->Field("properties", &MaterialPipelineState::m_materialTypeProperties)
                ->Field("shaders", &MaterialPipelineState::m_shaderCollection)
                ->Field("functors", &MaterialPipelineState::m_materialFunctorSourceData);
            VQ::SerializeGenericTypeInfo<decltype(MaterialTypeSourceData::m_pipelineData)>::GetGenericInfo()->Reflect(serialize);

            VQ::SerializeGenericTypeInfo<VQStd::vector<VersionUpdateDefinition>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::map<VQStd::string, VQStd::string>>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<MaterialTypeSourceData>()
                ->Version(4)
                ->Field("description", &MaterialTypeSourceData::m_description)
                ->Field("version", &MaterialTypeSourceData::m_version)
                ->Field("versionUpdates", &MaterialTypeSourceData::m_versionUpdates)
                ->Field("propertyLayout", &MaterialTypeSourceData::m_propertyLayout)
                ->Field("lightingModel", &MaterialTypeSourceData::m_lightingModel)
                ->Field("materialShaderCode", &MaterialTypeSourceData::m_materialShaderCode)
                ->Field("materialShaderDefines", &MaterialTypeSourceData::m_materialShaderDefines)
                ->Field("shaders", &MaterialTypeSourceData::m_shaderCollection)
                ->Field("functors", &MaterialTypeSourceData::m_materialFunctorSourceData)
                ->Field("materialPipelines", &MaterialTypeSourceData::m_pipelineData)
                ->Field("uvNameMap", &MaterialTypeSourceData::m_uvNameMap);
        }
    }

    // Cuts at every "." and "/", so "a.b/c" gives a, b and c. The pieces are views into the id,
    // whose text must outlive them.
    VQStd::vector<std::string_view> MaterialTypeSourceData::TokenizeId(std::string_view id)
    {
        VQStd::vector<std::string_view> pieces;
        VQ::StringFunc::TokenizeVisitor(id, [&pieces](std::string_view piece) { pieces.push_back(piece); }, "./", true, true);
        return pieces;
    }

    // Cuts at the last dot only, to separate a parent from the name being added: "a.b.c" gives
    // "a.b" and "c", while "a" stays one piece. A slash does not split here, unlike in TokenizeId,
    // so it stays in the piece and reaches the name checks. The result refers to the caller's
    // text.
    VQStd::vector<std::string_view> MaterialTypeSourceData::SplitId(std::string_view id)
    {
        const std::size_t dot = id.rfind('.');
        if (dot == std::string_view::npos)
        {
            return { id };
        }
        return { id.substr(0, dot), id.substr(dot + 1) };
    }

    // For "a.b.c" the group "a.b" must already exist and receives "c"; an id without a dot becomes
    // a top-level group. Returns null on failure.
    MaterialTypeSourceData::PropertyGroup* MaterialTypeSourceData::AddPropertyGroup(std::string_view propertyGroupId)
    {
        const auto pieces = SplitId(propertyGroupId);
        if (pieces.size() == 1)
        {
            return PropertyGroup::AddPropertyGroup(pieces[0], m_propertyLayout.m_propertyGroups);
        }
        PropertyGroup* parent = FindPropertyGroup(pieces[0]);
        // A missing parent is an error and is not created on the way, so groups have to be added
        // from the outside in.
        if (!parent)
        {
            VQ_Error("MaterialTypeSourceData", false, "PropertyGroup '%.*s' does not exists", Length(pieces[0]), pieces[0].data());
            return nullptr;
        }
        return parent->AddPropertyGroup(pieces[1]);
    }

    MaterialPropertySourceData* MaterialTypeSourceData::AddProperty(std::string_view propertyId)
    {
        const auto pieces = SplitId(propertyId);
        // Only groups hold properties, so an id without a dot has no place to go.
        if (pieces.size() == 1)
        {
            VQ_Error("MaterialTypeSourceData", false,
                "Property id '%.*s' is invalid. Properties must be added to a PropertyGroup (i.e. \"general.%.*s\").", Length(propertyId),
                propertyId.data(), Length(propertyId), propertyId.data());
            return nullptr;
        }
        // The part before the last dot may itself be nested, so it goes through the full lookup.
        PropertyGroup* group = FindPropertyGroup(pieces[0]);
        if (!group)
        {
            VQ_Error("MaterialTypeSourceData", false, "PropertyGroup '%.*s' does not exists", Length(pieces[0]), pieces[0].data());
            return nullptr;
        }
        return group->AddProperty(pieces[1]);
    }

    // Each level matches one piece and passes the rest to the nested groups. For a, b, c it finds
    // a, searches a's groups with b, c, and returns the group matched by the last piece.
    const MaterialTypeSourceData::PropertyGroup* MaterialTypeSourceData::FindPropertyGroup(
        std::span<const std::string_view> pieces, std::span<const std::unique_ptr<PropertyGroup>> groups)
    {
        if (pieces.empty())
        {
            return nullptr;
        }
        for (const auto& group : groups)
        {
            if (group->GetName() != pieces[0])
            {
                continue;
            }
            if (pieces.size() == 1)
            {
                return group.get();
            }
            // A miss below this group does not end the search: a later sibling with the same name
            // is still tried. Loaded data does not pass through the duplicate check in
            // AddPropertyGroup, so such siblings can occur.
            if (const PropertyGroup* found = FindPropertyGroup(pieces.subspan(1), group->GetPropertyGroups()))
            {
                return found;
            }
        }
        return nullptr;
    }

    // The last piece names the property and all pieces before it name groups. For a, b, c the
    // first level matches a and recurses with b, c, where c is looked for among b's properties.
    const MaterialPropertySourceData* MaterialTypeSourceData::FindProperty(
        std::span<const std::string_view> pieces, std::span<const std::unique_ptr<PropertyGroup>> groups)
    {
        // A property needs at least one group in front of it, so an empty or single-piece id finds
        // nothing.
        if (pieces.size() < 2)
        {
            return nullptr;
        }
        for (const auto& group : groups)
        {
            if (group->GetName() != pieces[0])
            {
                continue;
            }
            // With two pieces left only this group's own properties are examined; nested groups
            // are entered only while more pieces remain.
            if (pieces.size() == 2)
            {
                for (const auto& property : group->GetProperties())
                {
                    if (property->GetName() == pieces[1])
                    {
                        return property.get();
                    }
                }
            }
            else if (const MaterialPropertySourceData* found = FindProperty(pieces.subspan(1), group->GetPropertyGroups()))
            {
                return found;
            }
        }
        return nullptr;
    }

    const MaterialTypeSourceData::PropertyGroup* MaterialTypeSourceData::FindPropertyGroup(std::string_view propertyGroupId) const
    {
        // The pieces point into the argument and are used up before this call returns.
        const auto pieces = TokenizeId(propertyGroupId);
        return FindPropertyGroup(pieces, m_propertyLayout.m_propertyGroups);
    }

    MaterialTypeSourceData::PropertyGroup* MaterialTypeSourceData::FindPropertyGroup(std::string_view propertyGroupId)
    {
        // Without std::as_const this overload would call itself without end. Casting the const
        // away is valid because the object is not const when this overload is chosen.
        return const_cast<PropertyGroup*>(std::as_const(*this).FindPropertyGroup(propertyGroupId));
    }

    const MaterialPropertySourceData* MaterialTypeSourceData::FindProperty(std::string_view propertyId) const
    {
        const auto pieces = TokenizeId(propertyId);
        return FindProperty(pieces, m_propertyLayout.m_propertyGroups);
    }

    MaterialPropertySourceData* MaterialTypeSourceData::FindProperty(std::string_view propertyId)
    {
        // Same pattern as the group lookup: the const overload searches, and the cast restores the
        // access this object already grants.
        return const_cast<MaterialPropertySourceData*>(std::as_const(*this).FindProperty(propertyId));
    }

    // Visits each group before its nested groups. The result is true when the walk reached its
    // end, even over no groups, and false when the callback stopped it or was empty.
    bool MaterialTypeSourceData::EnumeratePropertyGroups(const EnumeratePropertyGroupsCallback& callback) const
    {
        if (!callback)
        {
            return false;
        }
        // One chain serves the whole walk. At each callback it holds the groups from the outermost
        // to the current one, so a callback that wants to keep it must copy it.
        PropertyGroupChain chain;
        return EnumeratePropertyGroups(callback, chain, m_propertyLayout.m_propertyGroups);
    }

    bool MaterialTypeSourceData::EnumeratePropertyGroups(
        const EnumeratePropertyGroupsCallback& callback, PropertyGroupChain& chain, const PropertyGroup::GroupList& groups) const
    {
        // By position, read again after every callback: a callback may add groups to the list being walked
        // (through the model it edits), which moves the list's storage but not the groups themselves.
        for (std::size_t i = 0; i < groups.size(); ++i)
        {
            // The pointer is used again after the callback to reach the nested groups, so a
            // callback must not remove the group it is given.
            const PropertyGroup* group = groups[i].get();
            chain.push_back(group);
            // The callback runs before the nested groups are read, so groups it adds under the
            // current one are visited too.
            if (!callback(chain) || !EnumeratePropertyGroups(callback, chain, group->GetPropertyGroups()))
            {
                return false;
            }
            // Removing the group restores the chain for the next sibling. When the walk is stopped
            // this is skipped, which does no harm because the chain is dropped along with the
            // walk.
            chain.pop_back();
        }
        return true;
    }

    // Stops and reports as the group walk does, but calls back once per property and passes the
    // name context of its group.
    bool MaterialTypeSourceData::EnumerateProperties(const EnumeratePropertiesCallback& callback) const
    {
        if (!callback)
        {
            return false;
        }
        return EnumerateProperties(callback, MaterialNameContext(), m_propertyLayout.m_propertyGroups);
    }

    bool MaterialTypeSourceData::EnumerateProperties(
        const EnumeratePropertiesCallback& callback, const MaterialNameContext& nameContext, const PropertyGroup::GroupList& groups) const
    {
        // By position, as the group walk: a callback may add properties or groups to the lists being walked.
        for (std::size_t i = 0; i < groups.size(); ++i)
        {
            const PropertyGroup* group = groups[i].get();
            // Each group extends a copy, so its name and prefixes reach its nested groups but not
            // its siblings.
            MaterialNameContext groupContext = nameContext;
            ExtendNameContext(groupContext, *group);
            const PropertyGroup::PropertyList& properties = group->GetProperties();
            // A group's own properties come before those of its nested groups.
            for (std::size_t p = 0; p < properties.size(); ++p)
            {
                if (!callback(properties[p].get(), groupContext))
                {
                    return false;
                }
            }
            if (!EnumerateProperties(callback, groupContext, group->GetPropertyGroups()))
            {
                return false;
            }
        }
        return true;
    }

    // Reorders the whole tree in place. Pointers to groups and properties stay valid, since only
    // the owning pointers are moved.
    void MaterialTypeSourceData::SortProperties()
    {
        SortGroups(m_propertyLayout.m_propertyGroups);
    }

    // Lists the defined groups in their written order, then the groups that appear only as keys of
    // the older property map. With definitions b, a and property keys a, c the result is b, a, c.
    VQStd::vector<MaterialTypeSourceData::GroupDefinition> MaterialTypeSourceData::GetOldFormatGroupDefinitionsInDisplayOrder() const
    {
        VQStd::vector<GroupDefinition> groups;
        groups.reserve(m_propertyLayout.m_propertiesOld.size());
        VQStd::unordered_set<VQStd::string> seen;
        for (const GroupDefinition& group : m_propertyLayout.m_groupsOld)
        {
            // The first definition of a name is kept; later ones are reported and dropped.
            if (seen.insert(group.m_name).second)
            {
                groups.push_back(group);
            }
            else
            {
                VQ_Warning("MaterialTypeSourceData", false, "Duplicate group '%s' found.", group.m_name.c_str());
            }
        }
        for (const auto& [name, properties] : m_propertyLayout.m_propertiesOld)
        {
            if (seen.insert(name).second)
            {
                // A group known only by its properties has no display name or description to carry
                // over.
                groups.push_back(GroupDefinition{ name, {}, {} });
            }
        }
        return groups;
    }

    // Moves the older lists into the tree, group by group in display order. Groups already in the
    // tree are extended, not replaced. The result is true on every path.
    bool MaterialTypeSourceData::UpgradeLegacyFormat()
    {
        for (const GroupDefinition& definition : GetOldFormatGroupDefinitionsInDisplayOrder())
        {
            const auto entry = m_propertyLayout.m_propertiesOld.find(definition.m_name);
            // A defined group that has no properties in the older map gets no group in the tree.
            if (entry == m_propertyLayout.m_propertiesOld.end())
            {
                continue;
            }
            // A legacy name that the find does not resolve (empty, or with "." or "/" in it) would otherwise
            // get a new group for each of its properties.
            PropertyGroup* created = nullptr;
            for (const MaterialPropertySourceData& legacyProperty : entry->second)
            {
                // The lookup comes first so that a legacy group merges into a tree group of the
                // same name. For a new plain name the first property creates the group and the
                // later ones find it here.
                PropertyGroup* group = FindPropertyGroup(definition.m_name);
                if (!group)
                {
                    group = created;
                }
                if (!group)
                {
                    // The older layout's names were never checked: they are taken as they are.
                    auto newGroup = std::make_unique<PropertyGroup>();
                    newGroup->m_name = definition.m_name;
                    newGroup->m_displayName = definition.m_displayName;
                    newGroup->m_description = definition.m_description;
                    m_propertyLayout.m_propertyGroups.push_back(std::move(newGroup));
                    // Remembering the new group lets the following properties reuse it when the
                    // lookup cannot reach it by name.
                    group = created = m_propertyLayout.m_propertyGroups.back().get();
                }
                // AddProperty applies the name and collision checks and returns null for a refused
                // name, in which case that property is not carried over. Otherwise the new, still
                // bare property is overwritten with the whole legacy one.
                if (MaterialPropertySourceData* property = group->AddProperty(legacyProperty.GetName()))
                {
                    *property = legacyProperty;
                }
            }
        }
        // The lists are cleared only after the loop, which still reads the properties from them.
        // Once they are empty, a second call adds nothing.
        m_propertyLayout.m_groupsOld.clear();
        m_propertyLayout.m_propertiesOld.clear();
        return true;
    }

    // Gives every UV enum the names from the UV name map, in the map's order: entries UV0 to Tiled
    // and UV1 to Unwrapped give the values Tiled, Unwrapped. It has to run again after the map
    // changes, since the names are copied.
    void MaterialTypeSourceData::ResolveUvEnums()
    {
        VQStd::vector<VQStd::string> uvNames;
        for (const auto& [input, name] : m_uvNameMap)
        {
            uvNames.push_back(name);
        }
        EnumerateProperties(
            [&uvNames](const MaterialPropertySourceData* property, const MaterialNameContext&)
            {
                // Both conditions are needed: ordinary enums keep their own values. For UV enums
                // the list is replaced and not appended to, so repeated calls do not pile up
                // names.
                if (property->m_dataType == MaterialPropertyDataType::Enum && property->m_enumIsUv)
                {
                    // The walk hands out the properties read-only; this model is being edited by its owner.
                    const_cast<MaterialPropertySourceData*>(property)->m_enumValues = uvNames;
                }
                // Returning true keeps the walk going to the last property.
                return true;
            });
    }

    // Builds the name context for a chain as EnumeratePropertyGroups supplies it. The groups must
    // come outermost first, since each extends what the previous ones built; the result then
    // matches the context EnumerateProperties passes for the same group. An empty chain gives an
    // unextended context.
    MaterialNameContext MaterialTypeSourceData::MakeMaterialNameContext(const PropertyGroupChain& propertyGroupChain)
    {
        MaterialNameContext nameContext;
        for (const PropertyGroup* group : propertyGroupChain)
        {
            ExtendNameContext(nameContext, *group);
        }
        return nameContext;
    }

    // Both ways of building a context go through this one step, so the names they produce cannot
    // drift apart. The group's name feeds the property id, while shader options and shader inputs
    // have prefixes of their own.
    void MaterialTypeSourceData::ExtendNameContext(MaterialNameContext& nameContext, const PropertyGroup& propertyGroup)
    {
        nameContext.ExtendPropertyIdContext(propertyGroup.GetName(), true);
        nameContext.ExtendShaderOptionContext(propertyGroup.GetShaderOptionsPrefix());
        nameContext.ExtendSrgInputContext(propertyGroup.GetShaderInputsPrefix());
    }
} // namespace VQ::RPI
