/*
 * Describes a single material property: its data type, the outputs it connects to and, for enums,
 * its value names. Two lookups tie data types to C++ types: one gives the asset and source value
 * types of a data type, the other goes back from a value type to the data type.
 * ValidateMaterialPropertyDataType uses the second to decide whether a value may be stored for a
 * property. The name tables serve both the messages and the reflected enum names, so they have to
 * follow the order of the enums.
 */
#include <Lumora/RPI.Reflect/Material/MaterialPropertyDescriptor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <Lumora/RHI.Reflect/HandleReflect.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        // Indexed by the numeric enum value. The assert below catches a missing or extra name but
        // not a wrong order, so a new data type needs its name at the matching position.
        constexpr const char* DataTypeNames[] = { "Invalid", "Bool", "Int", "UInt", "Float", "Vector2", "Vector3", "Vector4", "Color",
            "Image", "Enum", "SamplerState" };
        static_assert(std::size(DataTypeNames) == static_cast<std::size_t>(MaterialPropertyDataType::Count));

        constexpr const char* OutputTypeNames[] = { "ShaderInput", "ShaderOption", "ShaderEnabled", "InternalProperty" };
        static_assert(std::size(OutputTypeNames) == static_cast<std::size_t>(MaterialPropertyOutputType::Count));

        template<class T>
        VQ::Uuid Id()
        {
            return VQ::VqTypeInfo<T>::Uuid();
        }

        //! The value type a property of each data type holds: in assets, and in sources.
        struct ValueTypes
        {
            VQ::Uuid m_asset;
            VQ::Uuid m_storage;
        };

        // Fills out and returns true for each data type that holds values. Otherwise it reports an
        // error, returns false and leaves out unchanged.
        bool LookUpValueTypes(MaterialPropertyDataType dataType, ValueTypes& out)
        {
            switch (dataType)
            {
            case MaterialPropertyDataType::Bool:
                out = { Id<bool>(), Id<bool>() };
                return true;
            case MaterialPropertyDataType::Int:
                out = { Id<int32_t>(), Id<int32_t>() };
                return true;
            case MaterialPropertyDataType::UInt:
                out = { Id<uint32_t>(), Id<uint32_t>() };
                return true;
            case MaterialPropertyDataType::Float:
                out = { Id<float>(), Id<float>() };
                return true;
            case MaterialPropertyDataType::Vector2:
                out = { Id<VQ::Vector2>(), Id<VQ::Vector2>() };
                return true;
            case MaterialPropertyDataType::Vector3:
                out = { Id<VQ::Vector3>(), Id<VQ::Vector3>() };
                return true;
            case MaterialPropertyDataType::Vector4:
                out = { Id<VQ::Vector4>(), Id<VQ::Vector4>() };
                return true;
            case MaterialPropertyDataType::Color:
                out = { Id<VQ::Color>(), Id<VQ::Color>() };
                return true;
            // Image and Enum are the two cases whose types differ: sources hold a string, a path
            // or a value name, while assets hold an image reference or a number.
            case MaterialPropertyDataType::Image:
                out = { Id<VQ::Data::Asset<ImageAsset>>(), Id<VQStd::string>() };
                return true;
            case MaterialPropertyDataType::Enum:
                out = { Id<uint32_t>(), Id<VQStd::string>() };
                return true;
            case MaterialPropertyDataType::SamplerState:
                out = { Id<VQ::RHI::SamplerState>(), Id<VQ::RHI::SamplerState>() };
                return true;
            // Invalid ends up here too, so asking for the value type of a property without a data
            // type reports an error.
            default:
                VQ_Error("MaterialPropertyDescriptor", false, "Unhandle material property type %s.", ToString(dataType));
                return false;
            }
        }

        //! The data type that stores values of `typeId` in assets; Invalid for every other type.
        MaterialPropertyDataType DataTypeOfValueType(const VQ::Uuid& typeId)
        {
            // There is no entry for Enum: its values are uint32_t and come back as UInt, which the
            // validation has to allow for.
            const std::pair<VQ::Uuid, MaterialPropertyDataType> types[] = {
                { Id<bool>(), MaterialPropertyDataType::Bool },
                { Id<int32_t>(), MaterialPropertyDataType::Int },
                { Id<uint32_t>(), MaterialPropertyDataType::UInt },
                { Id<float>(), MaterialPropertyDataType::Float },
                { Id<VQ::Vector2>(), MaterialPropertyDataType::Vector2 },
                { Id<VQ::Vector3>(), MaterialPropertyDataType::Vector3 },
                { Id<VQ::Vector4>(), MaterialPropertyDataType::Vector4 },
                { Id<VQ::Color>(), MaterialPropertyDataType::Color },
                { Id<VQ::Data::Asset<ImageAsset>>(), MaterialPropertyDataType::Image },
                { Id<VQ::RHI::SamplerState>(), MaterialPropertyDataType::SamplerState },
            };
            for (const auto& [id, dataType] : types)
            {
                if (id == typeId)
                {
                    return dataType;
                }
            }
            return MaterialPropertyDataType::Invalid;
        }
    } // namespace

    const char* ToString(MaterialPropertyDataType dataType)
    {
        // The unsigned cast turns a negative value into a very large index, so the single
        // comparison rejects both ends. There are 12 names, so 10 gives "Enum" and 12 gives
        // "<Unknown>".
        const auto index = static_cast<uint32_t>(dataType);
        if (index < std::size(DataTypeNames))
        {
            return DataTypeNames[index];
        }
        VQ_Assert(false, "Unhandled type");
        return "<Unknown>";
    }

    const char* ToString(MaterialPropertyOutputType outputType)
    {
        const auto index = static_cast<int32_t>(outputType);
        // The index is signed here, so negative values need their own test.
        if (index >= 0 && index < static_cast<int32_t>(std::size(OutputTypeNames)))
        {
            return OutputTypeNames[index];
        }
        VQ_Assert(false, "Unhandled type");
        return "<Unknown>";
    }

    // Names the type of a runtime value, for which an image is an Instance<Image> and not the
    // asset reference used in DataTypeOfValueType. An enum value appears as "UInt", and a type
    // outside the table is shown with its id.
    VQStd::string GetMaterialPropertyDataTypeString(const VQ::Uuid& typeId)
    {
        const std::pair<VQ::Uuid, const char*> names[] = {
            { Id<bool>(), "Bool" },
            { Id<int32_t>(), "Int" },
            { Id<uint32_t>(), "UInt" },
            { Id<float>(), "Float" },
            { Id<VQ::Vector2>(), "Vector2" },
            { Id<VQ::Vector3>(), "Vector3" },
            { Id<VQ::Vector4>(), "Vector4" },
            { Id<VQ::Color>(), "Color" },
            { Id<VQ::Data::Instance<Image>>(), "Image" },
            { Id<VQ::RHI::SamplerState>(), "SamplerState" },
        };
        for (const auto& [id, name] : names)
        {
            if (id == typeId)
            {
                return name;
            }
        }
        return "<Unkonwn type " + typeId.ToString<VQStd::string>() + ">";
    }

    // Checks a value's type against the descriptor without converting anything. An int32_t offered
    // to a Float property fails with "Expected Float but was Int". The message goes to onError,
    // and the result is false even if no callback is set.
    bool ValidateMaterialPropertyDataType(
        const VQ::Uuid& typeId, const MaterialPropertyDescriptor* descriptor, const VQStd::function<void(const char*)>& onError)
    {
        if (!descriptor)
        {
            VQ_Assert(false, "No material property descriptor to check the value against.");
            return false;
        }
        const MaterialPropertyDataType actual = DataTypeOfValueType(typeId);
        const VQStd::string name(descriptor->GetName().GetStringView());
        VQStd::string message;
        if (descriptor->GetDataType() == MaterialPropertyDataType::Invalid)
        {
            // Compared as types, a value of a type no data type stands for (a string, a double, the empty value)
            // would match the property's Invalid and be stored for a property nothing can read.
            message = "Material property '" + name + "' has no valid data type and accepts no value";
        }
        else if (descriptor->GetDataType() == MaterialPropertyDataType::Enum)
        {
            // Only the type is checked, not whether the number is one of the property's enum
            // values.
            if (actual == MaterialPropertyDataType::UInt)
            {
                return true;
            }
            message = "Material property '" + name + "' is a Enum type, can only accept UInt value, input value is " + ToString(actual);
        }
        else if (actual == descriptor->GetDataType())
        {
            return true;
        }
        else
        {
            message = "Material property '" + name + "': Type mismatch. Expected " + ToString(descriptor->GetDataType()) + " but was " +
                ToString(actual);
        }
        // An empty callback must not be called; the false result still tells the caller.
        if (onError)
        {
            onError(message.c_str());
        }
        return false;
    }

    void MaterialPropertyOutputId::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MaterialPropertyOutputId>()
                ->Version(2)
                ->Field("m_type", &MaterialPropertyOutputId::m_type)
                ->Field("m_materialPipelineName", &MaterialPropertyOutputId::m_materialPipelineName)
                ->Field("m_containerIndex", &MaterialPropertyOutputId::m_containerIndex)
                ->Field("m_itemIndex", &MaterialPropertyOutputId::m_itemIndex)
                ->Field("m_shaderInputName", &MaterialPropertyOutputId::m_shaderInputName);
        }
    }

    void MaterialPropertyDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            auto outputTypes = serialize->Enum<MaterialPropertyOutputType>();
            // The names come from the same table as ToString, so renaming an entry changes the
            // reflected name as well as the messages.
            for (int32_t i = 0; i < static_cast<int32_t>(MaterialPropertyOutputType::Count); ++i)
            {
                outputTypes->Value(OutputTypeNames[i], static_cast<MaterialPropertyOutputType>(i));
            }
            auto dataTypes = serialize->Enum<MaterialPropertyDataType>();
            for (uint32_t i = 0; i < static_cast<uint32_t>(MaterialPropertyDataType::Count); ++i)
            {
                dataTypes->Value(DataTypeNames[i], static_cast<MaterialPropertyDataType>(i));
            }
            serialize->Class<MaterialPropertyDescriptor>()
                ->Version(2)
                ->Field("Name", &MaterialPropertyDescriptor::m_name)
                ->Field("DataType", &MaterialPropertyDescriptor::m_dataType)
                ->Field("OutputConnections", &MaterialPropertyDescriptor::m_outputConnections)
                ->Field("EnumNames", &MaterialPropertyDescriptor::m_enumNames);
        }
        MaterialPropertyIndex::Reflect(context);
    }

    // Gives the type a value has inside an asset, or a default-constructed Uuid when the data type
    // holds no values.
    VQ::Uuid MaterialPropertyDescriptor::GetAssetDataTypeId() const
    {
        ValueTypes types;
        return LookUpValueTypes(m_dataType, types) ? types.m_asset : VQ::Uuid();
    }

    // Gives the type a value has in sources: for an Enum property this is a string, where
    // GetAssetDataTypeId gives uint32_t.
    VQ::Uuid MaterialPropertyDescriptor::GetStorageDataTypeId() const
    {
        ValueTypes types;
        return LookUpValueTypes(m_dataType, types) ? types.m_storage : VQ::Uuid();
    }

    // The number of an enum value is its position in m_enumNames: with {"Opaque", "Cutout",
    // "Blended"}, "Cutout" gives 1. If a name is listed twice, the first position counts.
    uint32_t MaterialPropertyDescriptor::GetEnumValue(const VQ::Name& enumName) const
    {
        for (std::size_t i = 0; i < m_enumNames.size(); ++i)
        {
            if (m_enumNames[i] == enumName)
            {
                return static_cast<uint32_t>(i);
            }
        }
        // Marks an unknown name. MaterialAsset::Finalize compares against this same number, so the
        // two have to change together.
        return 0xFFFFFFFFu;
    }

    // Reverses GetEnumValue: 1 gives "Cutout" in the example above. Numbers past the end,
    // including the not-found marker, give an empty name.
    const VQ::Name& MaterialPropertyDescriptor::GetEnumName(uint32_t enumValue) const
    {
        // Static because the method returns a reference, which must stay valid after the call.
        static const VQ::Name s_empty;
        return enumValue < m_enumNames.size() ? m_enumNames[enumValue] : s_empty;
    }
} // namespace VQ::RPI
