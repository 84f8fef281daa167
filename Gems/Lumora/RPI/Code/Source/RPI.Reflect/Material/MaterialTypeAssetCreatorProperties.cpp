// The property half of the material type asset creator: declaring properties,
// connecting them to what their values drive, and their default values.
#include <Lumora/RPI.Reflect/Material/MaterialTypeAssetCreator.h>

#include "ImageAssetReference.h"

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    namespace
    {
        // Gives a newly declared property a value of the type its data type calls for, so the slot
        // holds something usable before SetPropertyValue is called. Types without a case get an
        // empty value, but AddMaterialProperty turns those away before asking.
        MaterialPropertyValue DefaultValueOf(MaterialPropertyDataType dataType)
        {
            switch (dataType)
            {
            case MaterialPropertyDataType::Bool:
                return MaterialPropertyValue(false);
            case MaterialPropertyDataType::Int:
                return MaterialPropertyValue(int32_t(0));
            case MaterialPropertyDataType::UInt:
            // An enum is held as an unsigned integer, the same as UInt, and starts at 0.
            case MaterialPropertyDataType::Enum:
                return MaterialPropertyValue(uint32_t(0));
            case MaterialPropertyDataType::Float:
                return MaterialPropertyValue(0.0f);
            case MaterialPropertyDataType::Vector2:
                return MaterialPropertyValue(VQ::Vector2(0.0f, 0.0f));
            case MaterialPropertyDataType::Vector3:
                return MaterialPropertyValue(VQ::Vector3(0.0f, 0.0f, 0.0f));
            case MaterialPropertyDataType::Vector4:
                return MaterialPropertyValue(VQ::Vector4(0.0f, 0.0f, 0.0f, 0.0f));
            case MaterialPropertyDataType::Color:
                // Unlike the vectors, which start at zero, a color starts as opaque white.
                return MaterialPropertyValue(VQ::Color(1.0f, 1.0f, 1.0f, 1.0f));
            case MaterialPropertyDataType::Image:
                // An empty reference of the base image type. The SetPropertyValue overloads for
                // streaming and attachment images convert to this type too.
                return MaterialPropertyValue(VQ::Data::Asset<ImageAsset>());
            case MaterialPropertyDataType::SamplerState:
                return MaterialPropertyValue(VQ::RHI::SamplerState::Create(VQ::RHI::FilterMode::Linear, VQ::RHI::FilterMode::Linear,
                    VQ::RHI::AddressMode::Wrap, VQ::RHI::BorderColor::TransparentBlack));
            default:
                return MaterialPropertyValue();
            }
        }
    } // namespace

    // The counterpart of ValidateEndMaterialProperty. Every call that changes or closes the open
    // property starts with it, so past this test both m_asset and the work-in-progress property
    // can be used.
    bool MaterialTypeAssetCreator::ValidateBeginMaterialProperty()
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        if (m_wipMaterialProperty.GetDataType() == MaterialPropertyDataType::Invalid)
        {
            ReportError("BeginMaterialProperty() must be called first.");
            return false;
        }
        return true;
    }

    // Opens a property in the creator, and the property itself does not reach the asset until
    // EndMaterialProperty. If a check fails, nothing is opened, so the connect calls that follow
    // report errors of their own.
    void MaterialTypeAssetCreator::BeginMaterialProperty(
        const VQ::Name& materialPropertyName, MaterialPropertyDataType dataType, const VQ::Name& materialPipelineName)
    {
        if (!ValidateIsReady() || !ValidateEndMaterialProperty())
        {
            return;
        }
        // Names have to be unique within one layout, so a general property and a pipeline's
        // internal property may share a name. Naming a new pipeline here creates its payload.
        const MaterialPropertiesLayout* layout =
            materialPipelineName.IsEmpty() ? m_materialPropertiesLayout : GetMaterialPipelinePayload(materialPipelineName).m_materialPropertiesLayout.get();
        if (layout->FindPropertyIndex(materialPropertyName).IsValid())
        {
            ReportError("Material property '%s': A property with this ID already exists.", materialPropertyName.GetCStr());
            return;
        }
        // Invalid is the marker for "no property open", so accepting it would leave a property
        // that the following calls could not see.
        if (dataType == MaterialPropertyDataType::Invalid)
        {
            ReportError("Material property '%s': Data type is invalid.", materialPropertyName.GetCStr());
            return;
        }
        m_wipMaterialProperty.m_name = materialPropertyName;
        m_wipMaterialProperty.m_dataType = dataType;
        m_wipMaterialPropertyPipeline = materialPipelineName;
    }

    void MaterialTypeAssetCreator::EndMaterialProperty()
    {
        if (!ValidateBeginMaterialProperty())
        {
            return;
        }
        AddMaterialProperty(std::move(m_wipMaterialProperty), m_wipMaterialPropertyPipeline);
        // A move leaves the old data type in place, or takes nothing at all if the property was
        // refused, so a fresh descriptor is needed to mark the property as closed. The pipeline
        // name can stay, as the next BeginMaterialProperty overwrites it.
        m_wipMaterialProperty = MaterialPropertyDescriptor();
    }

    // Keeps two lists in step: the default value at position i belongs to the descriptor at
    // position i, in the general layout and in each pipeline's. All checks therefore come before
    // the first push, so a refused property leaves both lists as they were.
    void MaterialTypeAssetCreator::AddMaterialProperty(MaterialPropertyDescriptor&& materialProperty, const VQ::Name& materialPipelineName)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        MaterialPropertiesLayout* layout = m_materialPropertiesLayout;
        VQStd::vector<MaterialPropertyValue>* defaults = &m_asset->m_defaultPropertyValues;
        if (!materialPipelineName.IsEmpty())
        {
            MaterialTypeAsset::MaterialPipelinePayload& payload = GetMaterialPipelinePayload(materialPipelineName);
            layout = payload.m_materialPropertiesLayout.get();
            defaults = &payload.m_defaultPropertyValues;
        }
        // The limit applies to each layout on its own. With a limit of 4, the fourth property
        // finds 3 values and is added, and the fifth finds 4 and is refused.
        if (defaults->size() >= MaterialPropertyFlagCount)
        {
            ReportError("Too many material propertyValues. Max is %d.", static_cast<int>(MaterialPropertyFlagCount));
            return;
        }
        const auto dataType = static_cast<uint32_t>(materialProperty.GetDataType());
        // Relies on Bool being the first valid enumerator and SamplerState the last. A data type
        // added outside that range would be refused until this test is widened.
        if (dataType < static_cast<uint32_t>(MaterialPropertyDataType::Bool) || dataType > static_cast<uint32_t>(MaterialPropertyDataType::SamplerState))
        {
            ReportError("Material property '%s': Data type is invalid.", materialProperty.GetName().GetCStr());
            return;
        }
        defaults->push_back(DefaultValueOf(materialProperty.GetDataType()));
        // Taken before the descriptor is appended, so it equals the position the descriptor will
        // get: with three properties present, the new one has index 3.
        const MaterialPropertyIndex index(layout->m_materialPropertyDescriptors.size());
        // The name is read here, ahead of the move below that empties the descriptor.
        layout->m_materialPropertyIndexes.Insert(materialProperty.GetName(), index);
        layout->m_materialPropertyDescriptors.emplace_back(std::move(materialProperty));
    }

    // Records the input by name alone, so the input need not be known yet.
    // UpdateShaderParameterConnections later looks the name up in the parameter layout and fills
    // in m_itemIndex.
    void MaterialTypeAssetCreator::ConnectMaterialPropertyToShaderParameter(const VQ::Name& shaderInputName)
    {
        if (!ValidateBeginMaterialProperty())
        {
            return;
        }
        // Internal pipeline properties cannot feed shader parameters: the parameter layout is
        // gathered from the general properties, and only those are connected afterwards.
        if (!m_wipMaterialPropertyPipeline.IsEmpty())
        {
            ReportError("Material property '%s': Connection type '%s' is not supported by internal material pipeline properties.",
                m_wipMaterialProperty.GetName().GetCStr(), ToString(MaterialPropertyOutputType::ShaderInput));
            return;
        }
        MaterialPropertyOutputId connection;
        connection.m_type = MaterialPropertyOutputType::ShaderInput;
        connection.m_shaderInputName = shaderInputName;
        m_wipMaterialProperty.m_outputConnections.push_back(connection);
    }

    // Resolves the option at once against the shaders present, so shaders added later get no
    // connection. A general property reaches the general shaders and those of every pipeline,
    // while an internal property reaches just the shaders of its own pipeline.
    void MaterialTypeAssetCreator::ConnectMaterialPropertyToShaderOptions(const VQ::Name& shaderOptionName)
    {
        if (!ValidateBeginMaterialProperty())
        {
            return;
        }
        const char* propertyName = m_wipMaterialProperty.GetName().GetCStr();
        // Only types with whole-number or boolean values can select an option value, so the others
        // are turned away by name. The default branch catches data types this switch does not
        // know.
        switch (m_wipMaterialProperty.GetDataType())
        {
        case MaterialPropertyDataType::Bool:
        case MaterialPropertyDataType::Int:
        case MaterialPropertyDataType::UInt:
        case MaterialPropertyDataType::Enum:
            break;
        case MaterialPropertyDataType::Float:
        case MaterialPropertyDataType::Vector2:
        case MaterialPropertyDataType::Vector3:
        case MaterialPropertyDataType::Vector4:
        case MaterialPropertyDataType::Color:
        case MaterialPropertyDataType::Image:
        case MaterialPropertyDataType::SamplerState:
            ReportError("Material property '%s': This property cannot be mapped to a shader option.", propertyName);
            return;
        default:
            ReportError("Material property '%s': Unhandled MaterialPropertyDataType.", propertyName);
            return;
        }

        bool found = false;
        // Adds one connection per shader that has the option. If shaders 0 and 2 of three have it,
        // the property gets two connections, with container indexes 0 and 2 and each shader's own
        // option index.
        auto connect = [&](const VQ::Name& pipelineName, ShaderCollection::Item& item, uint32_t itemIndex)
        {
            const ShaderOptionGroupLayout* options = item.GetShaderAsset()->GetShaderOptionGroupLayout();
            // A shader without an option layout is treated like one that lacks the option, since a
            // default index is not valid.
            const ShaderOptionIndex optionIndex = options ? options->FindShaderOptionIndex(shaderOptionName) : ShaderOptionIndex();
            if (optionIndex.IsValid())
            {
                MaterialPropertyOutputId connection;
                connection.m_type = MaterialPropertyOutputType::ShaderOption;
                connection.m_materialPipelineName = pipelineName;
                connection.m_containerIndex = VQ::RHI::Handle<>(itemIndex);
                connection.m_itemIndex = VQ::RHI::Handle<>(optionIndex.GetIndex());
                m_wipMaterialProperty.m_outputConnections.push_back(connection);
                // A connected option counts as owned by the material, the same mark that
                // ClaimShaderOptionOwnership sets without a property.
                item.m_materialOwnedShaderOptions.insert(optionIndex);
                found = true;
            }
            return true;
        };
        if (m_wipMaterialPropertyPipeline.IsEmpty())
        {
            m_asset->ForAllShaderItems(connect);
        }
        else
        {
            // Counts from 0 within the pipeline, the same numbering ForAllShaderItems uses, so a
            // container index means the same whichever branch made the connection.
            uint32_t itemIndex = 0;
            for (ShaderCollection::Item& item : GetMaterialPipelinePayload(m_wipMaterialPropertyPipeline).m_shaderCollection)
            {
                connect(m_wipMaterialPropertyPipeline, item, itemIndex++);
            }
        }
        // A missing option is a warning and not an error, so the property simply ends up without a
        // connection for it.
        if (!found)
        {
            ReportWarning("Material property '%s': Material contains no shaders with option '%s'.", propertyName, shaderOptionName.GetCStr());
        }
    }

    // Lets a bool property switch a shader on or off. The shader is found by tag in the property's
    // own collection alone, so a general property cannot reach a pipeline's shader this way,
    // unlike with shader options.
    void MaterialTypeAssetCreator::ConnectMaterialPropertyToShaderEnabled(const VQ::Name& shaderTag)
    {
        if (!ValidateBeginMaterialProperty())
        {
            return;
        }
        if (m_wipMaterialProperty.GetDataType() != MaterialPropertyDataType::Bool)
        {
            ReportError("Material property '%s': Only a bool property can be mapped to a shader enable flag.", m_wipMaterialProperty.GetName().GetCStr());
            return;
        }
        ShaderCollection& collection = m_wipMaterialPropertyPipeline.IsEmpty()
            ? m_asset->m_generalShaderCollection
            : GetMaterialPipelinePayload(m_wipMaterialPropertyPipeline).m_shaderCollection;
        bool found = false;
        for (std::size_t itemIndex = 0; itemIndex < collection.size(); ++itemIndex)
        {
            if (collection[itemIndex].GetShaderTag() == shaderTag)
            {
                MaterialPropertyOutputId connection;
                connection.m_type = MaterialPropertyOutputType::ShaderEnabled;
                connection.m_materialPipelineName = m_wipMaterialPropertyPipeline;
                // The position in the collection names the whole shader, so m_itemIndex is left at
                // its default.
                connection.m_containerIndex = VQ::RHI::Handle<>(itemIndex);
                m_wipMaterialProperty.m_outputConnections.push_back(connection);
                found = true;
            }
        }
        // Stricter than the shader option case: an unknown tag is an error.
        if (!found)
        {
            ReportError("Material property '%s': Material contains no shaders with tag '%s'.", m_wipMaterialProperty.GetName().GetCStr(), shaderTag.GetCStr());
        }
    }

    // Connects a general property to the internal property of the given name in each pipeline that
    // has one, so one property can drive several pipelines. The internal properties must already
    // have been added, as they are looked up at once.
    void MaterialTypeAssetCreator::ConnectMaterialPropertyToInternalProperty(const VQ::Name& internalPropertyName)
    {
        if (!ValidateBeginMaterialProperty())
        {
            return;
        }
        const char* propertyName = m_wipMaterialProperty.GetName().GetCStr();
        // Connections go one level deep, from general to internal, so a chain or a cycle of
        // properties cannot arise.
        if (!m_wipMaterialPropertyPipeline.IsEmpty())
        {
            ReportError("Material property '%s': Internal properties cannot be connected to other internal properties.", propertyName);
            return;
        }
        bool found = false;
        for (const auto& [pipelineName, payload] : m_asset->m_materialPipelinePayloads)
        {
            const MaterialPropertyIndex index = payload.m_materialPropertiesLayout->FindPropertyIndex(internalPropertyName);
            const MaterialPropertyDescriptor* internal = payload.m_materialPropertiesLayout->GetPropertyDescriptor(index);
            // Pipelines without such a property are passed over; it is enough that one of them has
            // it.
            if (!internal)
            {
                continue;
            }
            // Set before the type test, so a mismatch is reported as a mismatch and not also as a
            // missing property.
            found = true;
            if (internal->GetDataType() != m_wipMaterialProperty.GetDataType())
            {
                ReportError("Material property '%s': Cannot connect to internal property '%s' because the data types do not match.", propertyName,
                    internalPropertyName.GetCStr());
                // The remaining pipelines are still examined, so those with a matching type get
                // their connection and further mismatches are reported too.
                continue;
            }
            MaterialPropertyOutputId connection;
            connection.m_type = MaterialPropertyOutputType::InternalProperty;
            connection.m_materialPipelineName = pipelineName;
            // The position within that pipeline's layout, which can differ from one pipeline to
            // the next even for the same property name. That is why the pipeline name is stored
            // with it.
            connection.m_itemIndex = VQ::RHI::Handle<>(index.GetIndex());
            m_wipMaterialProperty.m_outputConnections.push_back(connection);
        }
        if (!found)
        {
            ReportError("Material property '%s': Material contains no internal property '%s'.", propertyName, internalPropertyName.GetCStr());
        }
    }

    // Belongs between BeginMaterialProperty and EndMaterialProperty of an enum property, and is
    // meant to be called once for it, since the names are appended in the given order to whatever
    // is there.
    void MaterialTypeAssetCreator::SetMaterialPropertyEnumNames(const VQStd::vector<VQStd::string>& enumNames)
    {
        if (!ValidateBeginMaterialProperty())
        {
            return;
        }
        if (m_wipMaterialProperty.GetDataType() != MaterialPropertyDataType::Enum)
        {
            ReportError("Material property '%s' is not an enum but tries to store enum names.", m_wipMaterialProperty.GetName().GetCStr());
            return;
        }
        VQ_Assert(m_wipMaterialProperty.m_enumNames.empty(), "enumNames should be empty before storing!");
        for (const VQStd::string& enumName : enumNames)
        {
            m_wipMaterialProperty.m_enumNames.emplace_back(enumName.c_str());
        }
    }

    // Uses find, so asking for an unknown pipeline gives null and does not create it as
    // GetMaterialPipelinePayload would. Null also means that no asset is being built.
    const MaterialPropertiesLayout* MaterialTypeAssetCreator::GetMaterialPropertiesLayout(const VQ::Name& materialPipelineName) const
    {
        if (!m_asset.Get())
        {
            return nullptr;
        }
        if (materialPipelineName.IsEmpty())
        {
            return m_asset->m_materialPropertiesLayout.get();
        }
        const auto payload = m_asset->m_materialPipelinePayloads.find(materialPipelineName);
        return payload == m_asset->m_materialPipelinePayloads.end() ? nullptr : payload->second.m_materialPropertiesLayout.get();
    }

    // Decides whether SetPropertyValue may store a value: the pipeline must exist, the property
    // must be in its layout and the value's type must suit the descriptor. A property that is
    // still open is not in the layout yet and so is not found.
    bool MaterialTypeAssetCreator::PropertyCheck(const VQ::Uuid& typeId, const VQ::Name& name, const VQ::Name& materialPipelineName)
    {
        if (!m_asset.Get())
        {
            VQ_Assert(false, "Begin() was not called");
            return false;
        }
        // Has to come before the layout is fetched, because GetMaterialPropertiesLayout returns
        // null for an unknown pipeline and its result is dereferenced without a test.
        if (!materialPipelineName.IsEmpty() && !m_asset->m_materialPipelinePayloads.count(materialPipelineName))
        {
            ReportError("There is no material pipeline named '%s'", materialPipelineName.GetCStr());
            return false;
        }
        const MaterialPropertiesLayout* layout = GetMaterialPropertiesLayout(materialPipelineName);
        const MaterialPropertyIndex index = layout->FindPropertyIndex(name);
        // An unknown property is reported as a warning and the value is dropped, whereas an
        // unknown pipeline is an error.
        if (index.IsNull())
        {
            ReportWarning("Material property '%s' not found", name.GetCStr());
            return false;
        }
        const MaterialPropertyDescriptor* descriptor = layout->GetPropertyDescriptor(index);
        if (!descriptor)
        {
            ReportError("A material property index was found but the property descriptor was null");
            return false;
        }
        return ValidateMaterialPropertyDataType(typeId, descriptor, [this](const char* message) { ReportError("%s", message); });
    }

    void MaterialTypeAssetCreator::SetPropertyValue(const VQ::Name& name, const MaterialPropertyValue& value, const VQ::Name& materialPipelineName)
    {
        if (!PropertyCheck(value.GetTypeId(), name, materialPipelineName))
        {
            return;
        }
        // PropertyCheck has confirmed the pipeline, so at() finds it, and no payload is created as
        // a side effect.
        VQStd::vector<MaterialPropertyValue>& defaults = materialPipelineName.IsEmpty()
            ? m_asset->m_defaultPropertyValues
            : m_asset->m_materialPipelinePayloads.at(materialPipelineName).m_defaultPropertyValues;
        const MaterialPropertyIndex index = GetMaterialPropertiesLayout(materialPipelineName)->FindPropertyIndex(name);
        // In range because AddMaterialProperty adds a default together with each descriptor: the
        // third property added has index 2, and its value sits in defaults[2].
        defaults[index.GetIndex()] = value;
    }

    void MaterialTypeAssetCreator::SetPropertyValue(
        const VQ::Name& name, const VQ::Data::Asset<ImageAsset>& imageAsset, const VQ::Name& materialPipelineName)
    {
        // Wrapping the asset leads to the general overload, so an image goes through the same
        // PropertyCheck as any other value.
        SetPropertyValue(name, MaterialPropertyValue(imageAsset), materialPipelineName);
    }

    void MaterialTypeAssetCreator::SetPropertyValue(
        const VQ::Name& name, const VQ::Data::Asset<StreamingImageAsset>& imageAsset, const VQ::Name& materialPipelineName)
    {
        // Converted to the base image type first, so the stored value has the same type as an
        // Image property's initial default.
        SetPropertyValue(name, AsImageAsset(imageAsset), materialPipelineName);
    }

    void MaterialTypeAssetCreator::SetPropertyValue(
        const VQ::Name& name, const VQ::Data::Asset<AttachmentImageAsset>& imageAsset, const VQ::Name& materialPipelineName)
    {
        // Takes the same route as a streaming image, so readers of the default values meet one
        // asset type for both kinds.
        SetPropertyValue(name, AsImageAsset(imageAsset), materialPipelineName);
    }
} // namespace VQ::RPI
