/*
 * Gives material functors their working contexts: one for run time, one for a single render
 * pipeline and one for the editor, each built on data handed in through its constructor. Property
 * reads pass through a dependency check that reports a property the functor did not register, then
 * return the value regardless. Shader option writes walk the shader items through a callback, and
 * the run-time context extends that walk from the general shaders to the shaders of each pipeline.
 * Editor writes look up metadata by name, store only real differences and record the changed name
 * in an output set, so the caller can tell what to refresh.
 */
#include <Lumora/RPI.Public/Material/MaterialFunctorAPI.h>

#include <utility>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "MaterialFunctor";
    } // namespace

    // Reports a problem but never blocks the access, as it returns nothing and the caller carries
    // on. An index in range whose bit is set in the dependencies passes silently; one whose bit is
    // clear produces an error with the property's name.
    void CheckPropertyAccess(MaterialPropertyIndex index, const MaterialPropertyFlags& dependencies, const MaterialPropertiesLayout* layout)
    {
        VQ_Assert(index.GetIndex() < MaterialPropertyFlagCount, "Invalid position %d (%d)", static_cast<int>(index.GetIndex()),
            static_cast<int>(MaterialPropertyFlagCount));
        // The range is tested again after the assert so that a bad index also leaves here if
        // execution continues. The order of the two conditions matters: dependencies.test must not
        // be reached with an index outside the flag set. With a count of 8, for example, index 8
        // returns on the first condition and index 7 goes on to the bit test.
        if (index.GetIndex() >= MaterialPropertyFlagCount || dependencies.test(index.GetIndex()))
        {
            return;
        }
        // The descriptor is needed only for the message, so a null layout or descriptor falls back
        // to a placeholder name and the error is still raised.
        const MaterialPropertyDescriptor* descriptor = layout ? layout->GetPropertyDescriptor(index) : nullptr;
        VQ_Error(Window, false, "Material functor accessing an unregistered material property '%s'.",
            descriptor ? descriptor->GetName().GetCStr() : "<unknown>");
    }

    namespace MaterialFunctorAPI
    {
        // ---- Reading properties ---------------------------------------------------------------------------------

        ReadMaterialPropertyValues::ReadMaterialPropertyValues(
            const MaterialPropertyCollection& materialProperties, const MaterialPropertyFlags* materialPropertyDependencies)
            : m_materialProperties(materialProperties)
            , m_materialPropertyDependencies(materialPropertyDependencies)
        {
        }

        const MaterialPropertyValue& ReadMaterialPropertyValues::GetMaterialPropertyValue(MaterialPropertyIndex index) const
        {
            // Stands in when the context was given no dependency set, so a null pointer does not
            // switch the check off. Being static, it is built once and shared by all reads.
            static const MaterialPropertyFlags noDependencies;
            CheckPropertyAccess(index, m_materialPropertyDependencies ? *m_materialPropertyDependencies : noDependencies,
                GetMaterialPropertiesLayout());
            return m_materialProperties.GetPropertyValue(index);
        }

        // Resolves the name and hands over to the index overload, so reads by name go through the
        // same dependency check. Without a layout, a default-constructed index is passed on.
        const MaterialPropertyValue& ReadMaterialPropertyValues::GetMaterialPropertyValue(const VQ::Name& propertyId) const
        {
            const MaterialPropertiesLayout* layout = GetMaterialPropertiesLayout();
            return GetMaterialPropertyValue(layout ? layout->FindPropertyIndex(propertyId) : MaterialPropertyIndex());
        }

        // Returns a plain pointer that carries no ownership, so callers should use it at once and
        // not store it. It can be null, which the callers here test for.
        const MaterialPropertiesLayout* ReadMaterialPropertyValues::GetMaterialPropertiesLayout() const
        {
            return m_materialProperties.GetMaterialPropertiesLayout().get();
        }

        // ---- Configuring shaders --------------------------------------------------------------------------------

        ConfigureShaders::ConfigureShaders(ShaderCollection* localShaderCollection)
            : m_localShaderCollection(localShaderCollection)
        {
        }

        // Visits the items in collection order until the callback returns false. A null collection
        // counts as having no items, so the callback is not called and nothing is reported.
        void ConfigureShaders::ForAllShaderItems(const ShaderItemFunction& function)
        {
            if (!m_localShaderCollection)
            {
                return;
            }
            for (ShaderCollection::Item& item : *m_localShaderCollection)
            {
                if (!function(item))
                {
                    return;
                }
            }
        }

        // Shared by the two public overloads, which differ only in whether the value is an option
        // value or a name. The result is true once at least one item has accepted the value. With
        // three shaders where the first lacks the option and the other two own it and accept the
        // value, the walk covers all three and returns true.
        template<class Value>
        bool ConfigureShaders::SetShaderOptionValueHelper(const VQ::Name& optionName, const Value& value)
        {
            bool found = false;
            bool notOwned = false;
            ForAllShaderItems(
                [&](ShaderCollection::Item& item)
                {
                    ShaderOptionGroup* options = item.GetShaderOptions();
                    const ShaderOptionGroup::LayoutPtr& layout = options->GetShaderOptionLayout();
                    const ShaderOptionIndex optionIndex = layout ? layout->FindShaderOptionIndex(optionName) : ShaderOptionIndex();
                    if (!optionIndex.IsValid())
                    {
                        // A shader without this option is normal, since shaders in one material
                        // need not share the same options. Returning true moves the walk on to the
                        // next item.
                        return true;
                    }
                    if (!item.MaterialOwnsShaderOption(optionIndex))
                    {
                        notOwned = true;
                        // Ownership is checked before the write, so an option the material does
                        // not own is left untouched on this item. Returning false ends the walk
                        // over the current collection.
                        return false;
                    }
                    // Only a successful SetValue counts as found; having the option in the layout
                    // is not enough.
                    if (options->SetValue(optionIndex, value))
                    {
                        found = true;
                    }
                    return true;
                });

            // The ownership error takes precedence, so one call logs either that or the not-found
            // error, not both. The assert holds the rule that ownership agrees between shaders: it
            // fires when one item took the value and another refused it as not owned.
            if (notOwned)
            {
                VQ_Error(Window, false, "Shader option '%s' is not owned by this material.", optionName.GetCStr());
                VQ_Assert(!found, "The material build pipeline should have ensured that MaterialOwnsShaderOption is consistent across all shaders.");
            }
            else if (!found)
            {
                VQ_Error(Window, false, "Shader option '%s' not found.", optionName.GetCStr());
            }
            return found;
        }

        bool ConfigureShaders::SetShaderOptionValue(const VQ::Name& optionName, ShaderOptionValue value)
        {
            return SetShaderOptionValueHelper(optionName, value);
        }

        bool ConfigureShaders::SetShaderOptionValue(const VQ::Name& optionName, const VQ::Name& valueName)
        {
            return SetShaderOptionValueHelper(optionName, valueName);
        }

        // Gives the upper bound for the overloads that take a shader index: with a count of 3, the
        // indices run from 0 to 2. A missing collection counts as 0.
        std::size_t ConfigureShaders::GetShaderCount() const
        {
            return m_localShaderCollection ? m_localShaderCollection->size() : 0;
        }

        // Requires a collection, as do the other setters below that address a single shader. The
        // index must be less than GetShaderCount().
        void ConfigureShaders::SetShaderEnabled(std::size_t shaderIndex, bool enabled)
        {
            (*m_localShaderCollection)[shaderIndex].SetEnabled(enabled);
        }

        void ConfigureShaders::SetShaderEnabled(const VQ::Name& shaderTag, bool enabled)
        {
            (*m_localShaderCollection)[shaderTag].SetEnabled(enabled);
        }

        void ConfigureShaders::SetShaderDrawListTagOverride(std::size_t shaderIndex, const VQ::Name& drawListTagName)
        {
            (*m_localShaderCollection)[shaderIndex].SetDrawListTagOverride(drawListTagName);
        }

        void ConfigureShaders::SetShaderDrawListTagOverride(const VQ::Name& shaderTag, const VQ::Name& drawListTagName)
        {
            (*m_localShaderCollection)[shaderTag].SetDrawListTagOverride(drawListTagName);
        }

        // The shader's own overlay is the destination of the merge and is modified in place.
        // Repeated calls therefore build on what earlier calls left there, and the order of calls
        // can matter when they touch the same state.
        void ConfigureShaders::ApplyShaderRenderStateOverlay(std::size_t shaderIndex, const VQ::RHI::RenderStates& renderStatesOverlay)
        {
            VQ::RHI::MergeStateInto(renderStatesOverlay, *(*m_localShaderCollection)[shaderIndex].GetRenderStatesOverlay());
        }

        void ConfigureShaders::ApplyShaderRenderStateOverlay(const VQ::Name& shaderTag, const VQ::RHI::RenderStates& renderStatesOverlay)
        {
            VQ::RHI::MergeStateInto(renderStatesOverlay, *(*m_localShaderCollection)[shaderTag].GetRenderStatesOverlay());
        }

        // ---- Run time -------------------------------------------------------------------------------------------

        RuntimeContext::RuntimeContext(const MaterialPropertyCollection& materialProperties,
            const MaterialPropertyFlags* materialPropertyDependencies, MaterialPropertyPsoHandling psoHandling,
            MaterialShaderParameter* shaderParameter, ShaderCollection* generalShaderCollection, MaterialPipelineStateMap* materialPipelineStates)
            : CommonRuntimeConfiguration(psoHandling)
            , ReadMaterialPropertyValues(materialProperties, materialPropertyDependencies)
            , ConfigureShaders(generalShaderCollection)
            , m_shaderParameter(shaderParameter)
            , m_materialPipelineStates(materialPipelineStates)
        {
        }

        // Covers the general shaders first and then the shader collection of each pipeline. A
        // callback may be called again after it has returned false, so it must keep its results in
        // captured state, as the option helper does with its flags.
        void RuntimeContext::ForAllShaderItems(const ShaderItemFunction& function)
        {
            // A false from the general shaders still lets the pipelines be visited: an option may live only there.
            ConfigureShaders::ForAllShaderItems(function);
            if (!m_materialPipelineStates)
            {
                return;
            }
            for (auto& [pipelineName, pipelineState] : *m_materialPipelineStates)
            {
                for (ShaderCollection::Item& item : pipelineState.m_shaderCollectionCopy)
                {
                    if (!function(item))
                    {
                        // Unlike a false from the general shaders, a false here ends the whole
                        // walk. If the first of two pipelines stops it, the second is not visited.
                        return;
                    }
                }
            }
        }

        // Offers the value to each pipeline that has a property of this name and does not stop at
        // the first success. True means at least one pipeline's SetPropertyValue returned true;
        // with three pipelines, two having the property and one of those accepting the value, the
        // result is true. False covers a missing pipeline map, an unknown name and a value that no
        // pipeline took, and none of these is logged here.
        bool RuntimeContext::SetInternalMaterialPropertyValue(const VQ::Name& propertyId, const MaterialPropertyValue& value)
        {
            bool changed = false;
            if (!m_materialPipelineStates)
            {
                return false;
            }
            // Binding by reference is essential, since a copy of the pipeline state would take the
            // new value and then be thrown away.
            for (auto& [pipelineName, pipelineState] : *m_materialPipelineStates)
            {
                MaterialPropertyCollection& properties = pipelineState.m_materialProperties;
                const auto layout = properties.GetMaterialPropertiesLayout();
                // The index is looked up anew for each pipeline because each property collection
                // has its own layout, and the same name may sit at a different position.
                const MaterialPropertyIndex index = layout ? layout->FindPropertyIndex(propertyId) : MaterialPropertyIndex();
                if (index.IsValid() && properties.SetPropertyValue(index, value))
                {
                    changed = true;
                }
            }
            return changed;
        }

        // Narrows the context to one pipeline: property reads go to the internal properties passed
        // in, and shader changes go to that pipeline's collection alone.
        PipelineRuntimeContext::PipelineRuntimeContext(const MaterialPropertyCollection& internalProperties,
            const MaterialPropertyFlags* materialPropertyDependencies, MaterialPropertyPsoHandling psoHandling,
            ShaderCollection* pipelineShaderCollection)
            : CommonRuntimeConfiguration(psoHandling)
            , ReadMaterialPropertyValues(internalProperties, materialPropertyDependencies)
            , ConfigureShaders(pipelineShaderCollection)
        {
        }

        // ---- Editor ---------------------------------------------------------------------------------------------

        EditorContext::EditorContext(const MaterialPropertyCollection& materialProperties, PropertyMetadataMap& propertyMetadata,
            GroupMetadataMap& propertyGroupMetadata, NameSet& updatedPropertiesOut, NameSet& updatedPropertyGroupsOut,
            const MaterialPropertyFlags* materialPropertyDependencies)
            : ReadMaterialPropertyValues(materialProperties, materialPropertyDependencies)
            , m_propertyMetadata(propertyMetadata)
            , m_propertyGroupMetadata(propertyGroupMetadata)
            , m_updatedPropertiesOut(updatedPropertiesOut)
            , m_updatedPropertyGroupsOut(updatedPropertyGroupsOut)
        {
        }

        // Returns a pointer into the metadata map itself, so writes through it change the stored
        // entry and it must not outlive that entry. An unknown name is logged here, which lets
        // callers simply pass on the null.
        MaterialPropertyDynamicMetadata* EditorContext::QueryMaterialPropertyMetadata(const VQ::Name& propertyId) const
        {
            const auto found = m_propertyMetadata.find(propertyId);
            if (found == m_propertyMetadata.end())
            {
                VQ_Error(Window, false, "Couldn't find metadata for material property: %s.", propertyId.GetCStr());
                return nullptr;
            }
            return &found->second;
        }

        MaterialPropertyGroupDynamicMetadata* EditorContext::QueryMaterialPropertyGroupMetadata(const VQ::Name& propertyGroupId) const
        {
            const auto found = m_propertyGroupMetadata.find(propertyGroupId);
            if (found == m_propertyGroupMetadata.end())
            {
                VQ_Error(Window, false, "Couldn't find metadata for material property group: %s.", propertyGroupId.GetCStr());
                return nullptr;
            }
            return &found->second;
        }

        // Lets the index overloads share the code that works by name, which also keeps the updated
        // set keyed by name. An index without a descriptor triggers the assert and yields a
        // default name, which callers then look up like any other.
        VQ::Name EditorContext::NameOf(MaterialPropertyIndex index) const
        {
            const MaterialPropertiesLayout* layout = GetMaterialPropertiesLayout();
            const MaterialPropertyDescriptor* descriptor = layout ? layout->GetPropertyDescriptor(index) : nullptr;
            VQ_Assert(descriptor, "Material property index %u is not a property of the layout", index.GetIndex());
            return descriptor ? descriptor->GetName() : VQ::Name();
        }

        const MaterialPropertyDynamicMetadata* EditorContext::GetMaterialPropertyMetadata(const VQ::Name& propertyId) const
        {
            return QueryMaterialPropertyMetadata(propertyId);
        }

        const MaterialPropertyDynamicMetadata* EditorContext::GetMaterialPropertyMetadata(MaterialPropertyIndex index) const
        {
            return QueryMaterialPropertyMetadata(NameOf(index));
        }

        const MaterialPropertyGroupDynamicMetadata* EditorContext::GetMaterialPropertyGroupMetadata(const VQ::Name& propertyGroupId) const
        {
            return QueryMaterialPropertyGroupMetadata(propertyGroupId);
        }

        // Common path of the property setters: find the entry, let the field callable pick the
        // member, then compare and store. True means the metadata exists, not that anything
        // changed. Setting the same visibility twice returns true both times, but only a call that
        // alters the value adds the name to the updated set.
        template<class Value, class Field>
        bool EditorContext::SetPropertyField(const VQ::Name& propertyId, Field field, Value value)
        {
            MaterialPropertyDynamicMetadata* metadata = QueryMaterialPropertyMetadata(propertyId);
            if (!metadata)
            {
                return false;
            }
            // The callable must return a reference to a member of exactly the type deduced for
            // Value. That is why the lambdas below spell out auto& as their return type; plain
            // auto would return a copy, which cannot bind here.
            Value& stored = field(*metadata);
            if (stored == value)
            {
                return true;
            }
            // The comparison has to come before this move, since the parameter's content must not
            // be relied on afterwards.
            stored = std::move(value);
            m_updatedPropertiesOut.insert(propertyId);
            return true;
        }

        bool EditorContext::SetMaterialPropertyVisibility(const VQ::Name& propertyId, MaterialPropertyVisibility visibility)
        {
            return SetPropertyField(propertyId, [](auto& metadata) -> auto& { return metadata.m_visibility; }, visibility);
        }

        bool EditorContext::SetMaterialPropertyVisibility(MaterialPropertyIndex index, MaterialPropertyVisibility visibility)
        {
            return SetMaterialPropertyVisibility(NameOf(index), visibility);
        }

        bool EditorContext::SetMaterialPropertyDescription(const VQ::Name& propertyId, VQStd::string description)
        {
            return SetPropertyField(propertyId, [](auto& metadata) -> auto& { return metadata.m_description; }, std::move(description));
        }

        bool EditorContext::SetMaterialPropertyDescription(MaterialPropertyIndex index, VQStd::string description)
        {
            return SetMaterialPropertyDescription(NameOf(index), std::move(description));
        }

        // Touches only the lower hard limit. The soft limits are separate members with their own
        // setters, and none of these setters adjusts another limit.
        bool EditorContext::SetMaterialPropertyMinValue(const VQ::Name& propertyId, const MaterialPropertyValue& min)
        {
            return SetPropertyField(propertyId, [](auto& metadata) -> auto& { return metadata.m_propertyRange.m_min; }, min);
        }

        bool EditorContext::SetMaterialPropertyMinValue(MaterialPropertyIndex index, const MaterialPropertyValue& min)
        {
            return SetMaterialPropertyMinValue(NameOf(index), min);
        }

        bool EditorContext::SetMaterialPropertyMaxValue(const VQ::Name& propertyId, const MaterialPropertyValue& max)
        {
            return SetPropertyField(propertyId, [](auto& metadata) -> auto& { return metadata.m_propertyRange.m_max; }, max);
        }

        bool EditorContext::SetMaterialPropertyMaxValue(MaterialPropertyIndex index, const MaterialPropertyValue& max)
        {
            return SetMaterialPropertyMaxValue(NameOf(index), max);
        }

        bool EditorContext::SetMaterialPropertySoftMinValue(const VQ::Name& propertyId, const MaterialPropertyValue& min)
        {
            return SetPropertyField(propertyId, [](auto& metadata) -> auto& { return metadata.m_propertyRange.m_softMin; }, min);
        }

        bool EditorContext::SetMaterialPropertySoftMinValue(MaterialPropertyIndex index, const MaterialPropertyValue& min)
        {
            return SetMaterialPropertySoftMinValue(NameOf(index), min);
        }

        bool EditorContext::SetMaterialPropertySoftMaxValue(const VQ::Name& propertyId, const MaterialPropertyValue& max)
        {
            return SetPropertyField(propertyId, [](auto& metadata) -> auto& { return metadata.m_propertyRange.m_softMax; }, max);
        }

        bool EditorContext::SetMaterialPropertySoftMaxValue(MaterialPropertyIndex index, const MaterialPropertyValue& max)
        {
            return SetMaterialPropertySoftMaxValue(NameOf(index), max);
        }

        // Follows the same compare, store and record pattern as SetPropertyField, but is written
        // out because that helper is tied to the property map and its updated set. Group changes
        // are recorded in the group set. An unknown group returns false, and an unchanged
        // visibility returns true without being recorded.
        bool EditorContext::SetMaterialPropertyGroupVisibility(const VQ::Name& propertyGroupId, MaterialPropertyGroupVisibility visibility)
        {
            MaterialPropertyGroupDynamicMetadata* metadata = QueryMaterialPropertyGroupMetadata(propertyGroupId);
            if (!metadata)
            {
                return false;
            }
            if (metadata->m_visibility != visibility)
            {
                metadata->m_visibility = visibility;
                m_updatedPropertyGroupsOut.insert(propertyGroupId);
            }
            return true;
        }
    } // namespace MaterialFunctorAPI
} // namespace VQ::RPI
