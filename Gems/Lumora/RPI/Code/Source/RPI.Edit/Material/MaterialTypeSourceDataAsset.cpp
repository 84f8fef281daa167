// Turning a `.materialtype` source into a material type asset: the creator is
// driven step by step (shaders, pipeline properties, the property tree,
// functors, the shader parameter layout, the version and its updates), and
// every step stops once the creator has failed.

#include <Lumora/RPI.Edit/Common/AssetUtils.h>
#include <Lumora/RPI.Edit/Material/MaterialTypeSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAssetCreator.h>
#include <Lumora/RPI.Reflect/Material/MaterialVersionUpdate.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>

#include <VqCore/Debug/Report.h>

#include <set>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "MaterialTypeSourceData";

        using Result = VQ::Outcome<VQ::Data::Asset<MaterialTypeAsset>, void>;

        //! Reports a resolver's message as a counted error of the build.
        VQStd::function<void(const char*)> ReportTo(MaterialTypeAssetCreator& creator)
        {
            // The callback holds the creator by reference, so it must not be called after that
            // creator is gone. The message is passed through "%s" because it can quote names and
            // paths from the source, and a percent sign in them must not be read as a format
            // specifier.
            return [&creator](const char* message) { creator.ReportError("%s", message); };
        }

        //! UV streams ordered as their text forms compare (so UV10 comes before UV2).
        struct SemanticTextOrder
        {
            // Two semantics with the same text compare as equivalent, so a set using this order
            // keeps just one of them. Both sides are turned into strings on each comparison, which
            // is affordable for the few UV streams a material has.
            bool operator()(const VQ::RHI::ShaderSemantic& left, const VQ::RHI::ShaderSemantic& right) const
            {
                return left.ToString() < right.ToString();
            }
        };
    } // namespace

    // Classifies the source purely by which fields are filled. With neither shaders nor pipeline
    // data the answer is Intermediate, even if the source is otherwise empty. One listed shader
    // and none of the three abstract fields gives Explicit. One listed shader plus a lightingModel
    // passes neither test, so the error is raised and Invalid is returned.
    MaterialTypeSourceData::Format MaterialTypeSourceData::GetFormat() const
    {
        if (m_shaderCollection.empty() && m_pipelineData.empty())
        {
            return Format::Intermediate;
        }
        if (m_lightingModel.empty() && m_materialShaderDefines.empty() && m_materialShaderCode.empty())
        {
            return Format::Explicit;
        }
        VQ_Error(Window, false,
            "Invalid material type format, an explicit shader list and pipeline data cannot be combined with materialShaderCode, "
            "materialShaderDefines or lightingModel fields.");
        return Format::Invalid;
    }

    // Returns a new list: the top-level shaders first, then those of each pipeline in the order of
    // m_pipelineData. Duplicates are kept, and the pipeline a reference came from is no longer
    // known, which is why CreateMaterialTypeAsset passes the separate lists to AddShaders instead
    // of using this one.
    VQStd::vector<MaterialTypeSourceData::ShaderVariantReferenceData> MaterialTypeSourceData::GetShaderReferences() const
    {
        VQStd::vector<ShaderVariantReferenceData> references = m_shaderCollection;
        for (const auto& [pipelineName, pipeline] : m_pipelineData)
        {
            references.insert(references.end(), pipeline.m_shaderCollection.begin(), pipeline.m_shaderCollection.end());
        }
        return references;
    }

    // Parameters go in by a fixed sequence: the two built-in ones, the shader inputs that tree
    // properties connect to, the parameters of group functors, then those of the top-level
    // functors. FinalizeLayout comes last, once every source has contributed.
    MaterialShaderParameterLayout MaterialTypeSourceData::CreateMaterialShaderParameterLayout() const
    {
        MaterialShaderParameterLayout layout;
        layout.AddMaterialParameter<unsigned int>("m_materialType", true, 1);
        layout.AddMaterialParameter<unsigned int>("m_materialInstance", true, 1);
        EnumerateProperties(
            [&layout](const MaterialPropertySourceData* property, const MaterialNameContext& nameContext)
            {
                for (const MaterialPropertySourceData::Connection& connection : property->m_outputConnections)
                {
                    if (connection.m_type == MaterialPropertyOutputType::ShaderInput)
                    {
                        // The name is built from the connection and then changed in place by the
                        // group's context, so the layout holds the contextualised name.
                        // BuildProperty applies the same call to its ShaderInput connections; the
                        // two must stay in step, or a property would connect to a parameter name
                        // the layout does not contain.
                        VQ::Name inputName(std::string_view(connection.m_name));
                        nameContext.ContextualizeSrgInput(inputName);
                        layout.AddParameterFromPropertyConnection(inputName, property->m_dataType);
                    }
                }
                return true;
            });
        // Shared by group functors, which pass the context of their group, and top-level functors,
        // which pass null because they belong to no group. The context is a local of the calling
        // lambda, so the pointer is good only for the duration of the call.
        const auto addFunctorParameters = [&layout](const MaterialFunctorSourceDataHolderList& functors, const MaterialNameContext* nameContext)
        {
            for (const auto& holder : functors)
            {
                // An empty holder, or one with no actual source data, is passed over here and
                // simply adds no parameters. AddFunctorList is stricter: there an empty holder
                // fails the build.
                const VQStd::intrusive_ptr<MaterialFunctorSourceData> source = holder ? holder->GetActualSourceData() : nullptr;
                if (!source)
                {
                    continue;
                }
                for (const MaterialFunctorShaderParameter& parameter : source->GetMaterialShaderParameters(nameContext))
                {
                    layout.AddParameterFromFunctor(parameter.m_name, parameter.m_typeName, parameter.m_typeSize);
                }
            }
        };
        EnumeratePropertyGroups(
            [&addFunctorParameters](const PropertyGroupChain& chain)
            {
                // The context is made from the whole chain of groups, while the functors are taken
                // from its last entry alone, the group being visited. Its ancestors are visited
                // with chains of their own, so taking functors from the full chain would add them
                // repeatedly.
                const MaterialNameContext nameContext = MakeMaterialNameContext(chain);
                addFunctorParameters(chain.back()->GetFunctors(), &nameContext);
                return true;
            });
        addFunctorParameters(m_materialFunctorSourceData, nullptr);
        layout.FinalizeLayout();
        return layout;
    }

    // Turns a value written as text into the form the property stores, using the property's
    // declared type. Every failure is reported through onError and hands back the source value
    // unchanged, so a caller learns of a failure from the callback and not from the result. For an
    // Enum property, the text of a known enum name becomes its uint32_t value; an unknown name
    // comes back as the same text.
    MaterialPropertyValue MaterialTypeSourceData::ResolveSourceValue(const VQ::Name& propertyId, const MaterialPropertyValue& sourceValue,
        std::string_view materialTypeSourceFilePath, const MaterialPropertiesLayout* materialPropertiesLayout,
        const VQStd::function<void(const char*)>& onError)
    {
        // An empty onError is allowed: the message is then dropped, and the caller merely gets the
        // unresolved value back.
        const auto report = [&onError](const VQStd::string& message)
        {
            if (onError)
            {
                onError(message.c_str());
            }
        };
        // A null layout leaves the descriptor null as well, so it ends in the same unknown
        // property report as an ID the layout does not hold.
        const MaterialPropertyIndex index = materialPropertiesLayout ? materialPropertiesLayout->FindPropertyIndex(propertyId) : MaterialPropertyIndex();
        const MaterialPropertyDescriptor* descriptor = materialPropertiesLayout ? materialPropertiesLayout->GetPropertyDescriptor(index) : nullptr;
        if (!descriptor)
        {
            report(VQStd::string::format("Could not resolve '%s': unknown property", propertyId.GetCStr()));
            return sourceValue;
        }
        // Enum and image values are written as text; a value of another kind (one a version update wrote, say)
        // has nothing to resolve and is left for the creator's type checks.
        if (!sourceValue.Is<VQStd::string>())
        {
            return sourceValue;
        }
        const VQStd::string& text = sourceValue.GetValue<VQStd::string>();
        switch (descriptor->GetDataType())
        {
        case MaterialPropertyDataType::Enum:
        {
            const uint32_t enumValue = descriptor->GetEnumValue(VQ::Name(std::string_view(text)));
            // 0xFFFFFFFF is how GetEnumValue's result is recognised as not found, so no usable
            // enum entry can have that number.
            if (enumValue == 0xFFFFFFFFu)
            {
                report(VQStd::string::format("Material property '%s': Enum value '%s' couldn't be found", propertyId.GetCStr(), text.c_str()));
                return sourceValue;
            }
            return MaterialPropertyValue(enumValue);
        }
        case MaterialPropertyDataType::Image:
        {
            VQ::Data::Asset<ImageAsset> imageAsset;
            // Just the Missing result counts as an error. With any other result, whatever
            // reference was put into imageAsset becomes the value.
            if (MaterialUtils::GetImageAssetReference(imageAsset, materialTypeSourceFilePath, text) == MaterialUtils::GetImageAssetResult::Missing)
            {
                report(VQStd::string::format("Material property '%s': Could not find the image '%s'", propertyId.GetCStr(), text.c_str()));
                return sourceValue;
            }
            return MaterialPropertyValue(imageAsset);
        }
        // Text for a property of any other type, such as a plain string, needs no lookup and
        // passes through as it is.
        default:
            return sourceValue;
        }
    }

    // Adds one list of shaders under one pipeline name; an empty name stands for the material
    // type's own list. A shader that fails to load ends the step at once, with the shaders before
    // it already added, so after false the creator must be abandoned, as CreateMaterialTypeAsset
    // does. An empty list succeeds and adds nothing.
    bool MaterialTypeSourceData::AddShaders(MaterialTypeAssetCreator& creator, const VQ::Name& materialPipelineName,
        const VQStd::vector<ShaderVariantReferenceData>& shaderList, std::string_view materialTypeSourceFilePath) const
    {
        // Gathers the UV streams of the whole list before any name is added. If two shaders both
        // read UV0, it is stored once and AddUvName is called once for it, and the names are added
        // in an order that does not depend on the order of the shaders.
        std::set<VQ::RHI::ShaderSemantic, SemanticTextOrder> uvInputs;
        for (const ShaderVariantReferenceData& reference : shaderList)
        {
            const auto shaderAsset = AssetUtils::LoadAsset<ShaderAsset>(
                VQStd::string(materialTypeSourceFilePath), reference.m_shaderFilePath, 0, AssetUtils::TraceLevel::Error);
            if (!shaderAsset)
            {
                creator.ReportError("Shader asset not found for source file '%s'. See above for details.", reference.m_shaderFilePath.c_str());
                return false;
            }
            const VQ::Data::Asset<ShaderAsset>& shader = shaderAsset.GetValue();
            // Starts from the shader's defaults, so options the reference does not mention keep
            // their default value in the variant ID.
            ShaderOptionGroup options = shader->GetDefaultShaderOptions();
            for (const auto& [optionName, valueName] : reference.m_shaderOptionValues)
            {
                // An option that cannot be set is a warning and not a failure: the loop goes on
                // and the shader is still added with the other values. How serious that is depends
                // on elevateWarnings in CreateMaterialTypeAsset.
                if (!options.SetValue(optionName, valueName))
                {
                    creator.ReportWarning("Could not set shader option '%s' to '%s'.", optionName.GetCStr(), valueName.GetCStr());
                }
            }
            creator.AddShader(shader, options.GetShaderVariantId(), reference.m_shaderTag, reference.m_drawItemType, materialPipelineName);

            for (const auto& channel : shader->GetInputContract(SupervariantIndex(0)).m_streamChannels)
            {
                const std::string_view semanticName = channel.m_semantic.m_name.GetStringView();
                // This is a prefix test on the semantic's name, so anything beginning with "UV" is
                // taken. The length check rejects shorter names first.
                if (semanticName.size() >= 2 && semanticName.substr(0, 2) == "UV")
                {
                    uvInputs.insert(channel.m_semantic);
                }
            }
        }
        for (const VQ::RHI::ShaderSemantic& uvInput : uvInputs)
        {
            const VQStd::string text = uvInput.ToString();
            // m_uvNameMap is keyed by the semantic's text form. If it maps "UV0" to "Tiled", that
            // name is used; with no entry the stream is named "UV0" after itself.
            const auto mapped = m_uvNameMap.find(text);
            creator.AddUvName(uvInput, VQ::Name(std::string_view(mapped != m_uvNameMap.end() ? mapped->second : text)));
        }
        return true;
    }

    namespace
    {
        //! Creates each functor against the layout and adds it with the shader options it sets; false at the first
        //! that cannot be created. Option names are contextualised when a name context is given.
        bool AddFunctorList(MaterialTypeAssetCreator& creator, const VQ::Name& materialPipelineName,
            const MaterialFunctorSourceDataHolderList& functors, std::string_view materialTypeSourceFilePath,
            const MaterialNameContext& nameContext, bool contextualizeOptions)
        {
            for (const auto& holder : functors)
            {
                // The layout is fetched anew for each functor and is that of the given pipeline. A
                // functor can therefore look up only properties added before this point, which
                // makes the order of the calling steps matter.
                const MaterialFunctorSourceData::RuntimeContext context(
                    VQStd::string(materialTypeSourceFilePath), creator.GetMaterialPropertiesLayout(materialPipelineName), &nameContext);
                // An empty holder is turned into a failure, so the uses of holder further down
                // need no check of their own.
                const MaterialFunctorSourceData::FunctorResult created =
                    holder ? holder->CreateFunctor(context) : MaterialFunctorSourceData::FunctorResult::Failure();
                if (!created)
                {
                    creator.ReportError("Failed to create MaterialFunctor");
                    return false;
                }
                // Success with a null functor is a valid outcome meaning there is nothing to add.
                // Its shader option dependencies are then not claimed either.
                if (!created.GetValue())
                {
                    continue;
                }
                creator.AddMaterialFunctor(created.GetValue(), materialPipelineName);
                // The name is taken by value because contextualising rewrites it; the functor's
                // own list must stay as it was.
                for (VQ::Name optionName : holder->GetActualSourceData()->GetShaderOptionDependencies())
                {
                    if (contextualizeOptions)
                    {
                        nameContext.ContextualizeShaderOption(optionName);
                    }
                    creator.ClaimShaderOptionOwnership(optionName);
                }
            }
            return true;
        }
    } // namespace

    bool MaterialTypeSourceData::AddFunctors(MaterialTypeAssetCreator& creator, const VQ::Name& materialPipelineName,
        const MaterialFunctorSourceDataHolderList& functorList, std::string_view materialTypeSourceFilePath) const
    {
        // Top-level and pipeline functors sit outside any property group, so they get an empty
        // context and their option names are claimed exactly as written. Functors of groups go
        // through BuildPropertyList instead, which asks for contextualised names.
        return AddFunctorList(creator, materialPipelineName, functorList, materialTypeSourceFilePath, MaterialNameContext(), false);
    }

    // Walks one group depth first: its properties, then its nested groups, then its functors. The
    // functors come last so that the layout they are created against already holds the properties
    // of this group and all its descendants. Properties of sibling groups that come later are not
    // in it yet. The context is a by-value copy, so what this group adds reaches its children but
    // not its siblings.
    bool MaterialTypeSourceData::BuildPropertyList(const VQStd::string& materialTypeSourceFilePath, MaterialTypeAssetCreator& creator,
        MaterialNameContext materialNameContext, const PropertyGroup* propertyGroup) const
    {
        if (!MaterialUtils::CheckIsValidGroupName(propertyGroup->GetName()) || creator.IsFailed())
        {
            return false;
        }
        // Must come before any name is contextualised, as the IDs and connection names below
        // depend on this group being part of the context.
        ExtendNameContext(materialNameContext, *propertyGroup);

        for (const auto& property : propertyGroup->GetProperties())
        {
            if (!MaterialUtils::CheckIsValidPropertyName(property->GetName()))
            {
                return false;
            }
            VQ::Name propertyId(std::string_view(property->GetName()));
            materialNameContext.ContextualizeProperty(propertyId);
            // A property and a subgroup of the same parent share one ID space. With a property
            // "color" next to a subgroup "color", one ID would stand for both, so the build stops
            // here.
            for (const auto& nestedGroup : propertyGroup->GetPropertyGroups())
            {
                if (nestedGroup->GetName() == property->GetName())
                {
                    VQ_Error(Window, false, "Material property '%s' collides with a PropertyGroup with the same ID.", propertyId.GetCStr());
                    return false;
                }
            }
            // The creator is checked separately because BuildProperty can report an error, such as
            // an unknown enum name in the default value, and still return true.
            if (!BuildProperty(materialTypeSourceFilePath, creator, VQ::Name(), materialNameContext, propertyId, *property) || creator.IsFailed())
            {
                return false;
            }
        }
        for (const auto& nestedGroup : propertyGroup->GetPropertyGroups())
        {
            if (!BuildPropertyList(materialTypeSourceFilePath, creator, materialNameContext, nestedGroup.get()))
            {
                return false;
            }
        }
        return AddFunctorList(creator, VQ::Name(), propertyGroup->GetFunctors(), materialTypeSourceFilePath, materialNameContext, true);
    }

    // Declares one property with its connections and then sets its default value. Used for tree
    // properties with an empty pipeline name and for pipeline properties with an empty name
    // context. A false return can leave the property begun but not ended, so the caller must give
    // up on the creator.
    bool MaterialTypeSourceData::BuildProperty(const VQStd::string& materialTypeSourceFilePath, MaterialTypeAssetCreator& creator,
        const VQ::Name& materialPipelineName, MaterialNameContext materialNameContext, const VQ::Name& propertyId,
        const MaterialPropertySourceData& propertySourceData) const
    {
        creator.BeginMaterialProperty(propertyId, propertySourceData.m_dataType, materialPipelineName);
        if (propertySourceData.m_dataType == MaterialPropertyDataType::Enum)
        {
            creator.SetMaterialPropertyEnumNames(propertySourceData.m_enumValues);
        }
        for (const MaterialPropertySourceData::Connection& connection : propertySourceData.m_outputConnections)
        {
            VQ::Name connectionName(std::string_view(connection.m_name));
            switch (connection.m_type)
            {
            case MaterialPropertyOutputType::ShaderInput:
                // Shader inputs are open to the material type's own properties only. A property of
                // a named pipeline that asks for one is refused, and the build fails.
                if (!materialPipelineName.IsEmpty())
                {
                    VQ_Error(Window, false, "Material pipeline '%s' property '%s' uses unsupported connection type '%s'.",
                        materialPipelineName.GetCStr(), propertyId.GetCStr(), "ShaderInput");
                    return false;
                }
                materialNameContext.ContextualizeSrgInput(connectionName);
                creator.ConnectMaterialPropertyToShaderParameter(connectionName);
                break;
            case MaterialPropertyOutputType::ShaderOption:
                materialNameContext.ContextualizeShaderOption(connectionName);
                creator.ConnectMaterialPropertyToShaderOptions(connectionName);
                break;
            // Unlike shader inputs and options, the names in this case and in the InternalProperty
            // case are used as written, without the group's context.
            case MaterialPropertyOutputType::ShaderEnabled:
                creator.ConnectMaterialPropertyToShaderEnabled(connectionName);
                break;
            case MaterialPropertyOutputType::InternalProperty:
                creator.ConnectMaterialPropertyToInternalProperty(connectionName);
                break;
            case MaterialPropertyOutputType::Count:
                break;
            default:
                VQ_Assert(false, "Unsupported MaterialPropertyOutputType");
                return false;
            }
        }
        creator.EndMaterialProperty();

        // A missing default is only a warning: the property remains declared, SetPropertyValue is
        // not called and the function still returns true.
        if (!propertySourceData.m_value.IsValid())
        {
            creator.ReportWarning("Default value for material property '%s' is invalid.", propertyId.GetCStr());
        }
        else if (!creator.IsFailed())
        {
            // This has to follow EndMaterialProperty, since the resolver looks the property up in
            // the creator's layout to learn its type. If resolving fails, the error is already
            // counted through ReportTo, and the unresolved value is passed on regardless.
            const MaterialPropertyValue value = ResolveSourceValue(propertyId, propertySourceData.m_value, materialTypeSourceFilePath,
                creator.GetMaterialPropertiesLayout(materialPipelineName), ReportTo(creator));
            creator.SetPropertyValue(propertyId, value, materialPipelineName);
        }
        return true;
    }

    VQ::Outcome<VQ::Data::Asset<MaterialTypeAsset>, void> MaterialTypeSourceData::CreateMaterialTypeAsset(
        VQ::Data::AssetId assetId, std::string_view materialTypeSourceFilePath, bool elevateWarnings) const
    {
        // The format is settled before a creator exists. Invalid returns without a message of its
        // own because GetFormat has already reported the reason.
        switch (GetFormat())
        {
        case Format::Intermediate:
            VQ_Assert(false,
                "This material type is not structured for creating a MaterialTypeAsset. It can only be used to generate an intermediate "
                "material type for further processing. See MaterialTypeBuilder.");
            return Result::Failure();
        case Format::Invalid:
            return Result::Failure();
        case Format::Explicit:
            break;
        }

        MaterialTypeAssetCreator creator;
        // Set before anything can be reported, so that it covers the warnings of all later steps,
        // such as a shader option that could not be set or an invalid default value.
        creator.SetWarningsAsErrors(elevateWarnings);
        creator.Begin(assetId);

        // Zero means the old field was not used. Any other number, for example 3, is rejected and
        // quoted in the message, rather than being taken over as the version.
        if (m_propertyLayout.m_versionOld != 0)
        {
            creator.ReportError("The field '/propertyLayout/version' is deprecated and moved to '/version'. Please edit this material type "
                                "source file and move the '\"version\": %u' setting up one level.",
                m_propertyLayout.m_versionOld);
            return Result::Failure();
        }

        if (!AddShaders(creator, VQ::Name(), m_shaderCollection, materialTypeSourceFilePath))
        {
            return Result::Failure();
        }
        for (const auto& [pipelineName, pipeline] : m_pipelineData)
        {
            if (!AddShaders(creator, pipelineName, pipeline.m_shaderCollection, materialTypeSourceFilePath))
            {
                return Result::Failure();
            }
        }

        // BuildProperty and BuildPropertyList take a string reference, so the view is copied once
        // here and shared by both loops.
        const VQStd::string sourcePath(materialTypeSourceFilePath);
        for (const auto& [pipelineName, pipeline] : m_pipelineData)
        {
            for (const MaterialPropertySourceData& property : pipeline.m_materialTypeProperties)
            {
                if (!BuildProperty(sourcePath, creator, pipelineName, MaterialNameContext(), VQ::Name(std::string_view(property.GetName())), property))
                {
                    return Result::Failure();
                }
            }
        }
        for (const auto& group : m_propertyLayout.m_propertyGroups)
        {
            if (!BuildPropertyList(sourcePath, creator, MaterialNameContext(), group.get()))
            {
                return Result::Failure();
            }
        }

        // Runs after both property loops, so these functors are created against layouts that
        // already hold every property. Moving it up would hide properties from them.
        if (!AddFunctors(creator, VQ::Name(), m_materialFunctorSourceData, materialTypeSourceFilePath))
        {
            return Result::Failure();
        }
        for (const auto& [pipelineName, pipeline] : m_pipelineData)
        {
            if (!AddFunctors(creator, pipelineName, pipeline.m_materialFunctorSourceData, materialTypeSourceFilePath))
            {
                return Result::Failure();
            }
        }

        // Taken once the property tree is complete, and used for all version updates below. They
        // are therefore resolved against the material type's own properties, not those of a
        // pipeline.
        const MaterialPropertiesLayout* mainLayout = creator.GetMaterialPropertiesLayout();
        creator.SetMaterialShaderParameterLayout(creator.CreateMaterialShaderParameterLayout());
        creator.UpdateShaderParameterConnections();
        creator.SetVersion(m_version);

        // Gives update actions the same treatment as default values: an enum name written in an
        // action becomes its number, and a failure counts as an error of this build. The lambda
        // captures locals by reference, so it is valid only within this call.
        const MaterialVersionUpdate::ValueResolver resolver =
            [&](const VQ::Name& propertyId, const MaterialPropertyValue& value)
        {
            return ResolveSourceValue(propertyId, value, materialTypeSourceFilePath, mainLayout, ReportTo(creator));
        };
        // Updates are added in the order in which the source lists them, with no sorting or check
        // for repeated versions here.
        for (const VersionUpdateDefinition& definition : m_versionUpdates)
        {
            MaterialVersionUpdate versionUpdate(definition.m_toVersion);
            for (const VersionUpdateDefinition::Action& action : definition.m_actions)
            {
                versionUpdate.AddAction(MaterialVersionUpdate::Action(action), resolver);
            }
            creator.AddVersionUpdate(versionUpdate);
        }

        VQ::Data::Asset<MaterialTypeAsset> asset;
        // Errors that did not make a step return false, such as an update value that could not be
        // resolved, are not tested for on the way here. The result of End decides whether an asset
        // is returned.
        if (!creator.End(asset))
        {
            return Result::Failure();
        }
        return Result::Success(asset);
    }
} // namespace VQ::RPI
