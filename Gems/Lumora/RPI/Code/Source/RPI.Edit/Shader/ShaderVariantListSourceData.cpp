/*
 * Registers the shader variant list and its entries for storing, editing and scripting, and writes
 * such a list to a JSON file. Reflect picks its branch by the type of context it is given. Saving
 * depends on it: the JSON store finds the fields of the list through the registered type
 * information, so the serialize context has to be reflected before the first save. The save
 * function is registered for scripts as well.
 */
#include <Lumora/RPI.Edit/Shader/ShaderVariantListSourceData.h>

#include <Lumora/RPI.Edit/Common/EditAttributes.h>
#include <Lumora/RPI.Edit/Common/ReflectMember.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* JsonWindow = "VQ::RPI::JsonUtils";
        // The allocator takes memory in blocks of 64 * 1024 = 65536 bytes, so a long list needs
        // fewer separate allocations.
        constexpr std::size_t JsonChunkSize = 64 * 1024;
        using VariantInfo = ShaderVariantListSourceData::VariantInfo;

        // Lays out the list for property editors. An Attribute applies to the element added just
        // before it, so moving a line changes which member it governs: the first ReadOnly belongs
        // to the stable id, the second to the shader path. m_materialOptionsHint has no entry
        // here, so it is stored and scriptable but not shown.
        void ReflectEdit(VQ::EditContext& edit)
        {
            // The options table is fixed in shape: the container attributes bar adding, removing
            // and reordering entries. The variant list below is held the same way.
            edit.Class<VariantInfo>("VariantInfo", "")
                ->ClassElement(Edit::EditorData, "")
                ->Attribute(Edit::AutoExpand, true)
                ->DataElement(Edit::DefaultHandler, &VariantInfo::m_stableId, "Stable Id", "Unique identifier for this shader variant within the list")
                ->Attribute(Edit::ReadOnly, true)
                ->DataElement(Edit::DefaultHandler, &VariantInfo::m_options, "Options", "Table of shader options for configuring this variant")
                ->Attribute(Edit::AutoExpand, true)
                ->Attribute(Edit::ContainerCanBeModified, false)
                ->Attribute(Edit::ContainerReorderAllow, false)
                ->DataElement(Edit::DefaultHandler, &VariantInfo::m_enableRegisterAnalysis, "Register Analysis",
                    "Whether to output analysis data from Radeon GPU Analyzer")
                ->DataElement(Edit::DefaultHandler, &VariantInfo::m_asic, "GPU target", "The GPU target to use on register analysis");

            edit.Class<ShaderVariantListSourceData>("ShaderVariantListSourceData", "")
                ->ClassElement(Edit::EditorData, "")
                ->Attribute(Edit::AutoExpand, true)
                ->DataElement(Edit::DefaultHandler, &ShaderVariantListSourceData::m_shaderFilePath, "Shader File Path",
                    "Path to the shader source this variant list represents")
                ->Attribute(Edit::ReadOnly, true)
                ->DataElement(Edit::DefaultHandler, &ShaderVariantListSourceData::m_shaderVariants, "Shader Variants",
                    "Container of all variants and options configured for the shader")
                ->Attribute(Edit::ContainerCanBeModified, false)
                ->Attribute(Edit::ContainerReorderAllow, false);
        }

        // Gives scripts their own names for the same data: VariantInfo becomes
        // "ShaderVariantInfo", and m_enableRegisterAnalysis becomes "enableAnalysis". The stable
        // id and shader path are read-only in the editor but can be set from here.
        void ReflectBehavior(VQ::BehaviorContext& behavior)
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior.Class<VariantInfo>("ShaderVariantInfo")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, "Shader")
                ->Attribute(Attributes::Module, "shader")
                ->Property("stableId", &BehaviorMember<&VariantInfo::m_stableId>::Get, &BehaviorMember<&VariantInfo::m_stableId>::Set)
                ->Property("options", &BehaviorMember<&VariantInfo::m_options>::Get, &BehaviorMember<&VariantInfo::m_options>::Set)
                ->Property("enableAnalysis", &BehaviorMember<&VariantInfo::m_enableRegisterAnalysis>::Get,
                    &BehaviorMember<&VariantInfo::m_enableRegisterAnalysis>::Set)
                ->Property("asic", &BehaviorMember<&VariantInfo::m_asic>::Get, &BehaviorMember<&VariantInfo::m_asic>::Set);

            using L = ShaderVariantListSourceData;
            behavior.Class<L>("ShaderVariantListSourceData")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, "Shader")
                ->Attribute(Attributes::Module, "shader")
                ->Property("shaderFilePath", &BehaviorMember<&L::m_shaderFilePath>::Get, &BehaviorMember<&L::m_shaderFilePath>::Set)
                ->Property("shaderVariants", &BehaviorMember<&L::m_shaderVariants>::Get, &BehaviorMember<&L::m_shaderVariants>::Set)
                ->Property("materialOptionsHint", &BehaviorMember<&L::m_materialOptionsHint>::Get, &BehaviorMember<&L::m_materialOptionsHint>::Set);

            behavior.Method("SaveShaderVariantListSourceData", &SaveShaderVariantListSourceData)
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, "Shader")
                ->Attribute(Attributes::Module, "shader");
        }
    } // namespace

    void ShaderVariantListSourceData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // These strings become keys in the saved JSON, so a changed one no longer matches
            // lists already on disk.
            serialize->Class<VariantInfo>()
                ->Version(2)
                ->Field("StableId", &VariantInfo::m_stableId)
                ->Field("Options", &VariantInfo::m_options)
                ->Field("EnableAnalysis", &VariantInfo::m_enableRegisterAnalysis)
                ->Field("Asic", &VariantInfo::m_asic);

            serialize->Class<ShaderVariantListSourceData>()
                ->Version(2)
                ->Field("Shader", &ShaderVariantListSourceData::m_shaderFilePath)
                ->Field("Variants", &ShaderVariantListSourceData::m_shaderVariants)
                ->Field("MaterialOptionsHint", &ShaderVariantListSourceData::m_materialOptionsHint);

            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                ReflectEdit(*edit);
            }
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ReflectBehavior(*behavior);
        }
    }

    // Builds the whole document in memory and writes it after the store has succeeded, so a list
    // that cannot be stored leaves an existing file as it is. A failure in either step is reported
    // with the file name and returns false.
    bool SaveShaderVariantListSourceData(const VQStd::string& filePath, const ShaderVariantListSourceData& list)
    {
        // Declared before the document so that it is destroyed after it; the document points to
        // this allocator and does not own it.
        rapidjson::Document::AllocatorType allocator(JsonChunkSize);
        rapidjson::Document document(&allocator);
        document.SetObject();

        bool storeFailed = false;
        VQ::JsonSerializerSettings settings;
        // Remembers a halt in any reported step, even if the final result does not show it. The
        // code is handed back unchanged, so the callback watches the store without altering it.
        // storeFailed is captured by reference and outlives the call.
        settings.m_issueCallback = [&storeFailed](VQStd::string_view, VQ::JsonSerializationResult::ResultCode result, VQStd::string_view)
        {
            if (result.GetProcessing() == VQ::JsonSerializationResult::Processing::Halted)
            {
                storeFailed = true;
            }
            return result;
        };
        const auto stored = VQ::JsonSerialization::Store(
            document, document.GetAllocator(), &list, nullptr, VQ::VqTypeInfo<ShaderVariantListSourceData>::Uuid(), settings);
        // Either sign of a halt is enough to stop. Milder outcomes, such as skipped values, still
        // lead to a written file.
        if (storeFailed || stored.GetProcessing() == VQ::JsonSerializationResult::Processing::Halted)
        {
            VQ_Error(JsonWindow, false, "Failed to write object data to JSON document: %s", filePath.c_str());
            return false;
        }

        if (!VQ::JsonSerializationUtils::WriteJsonFile(document, filePath).IsSuccess())
        {
            VQ_Error(JsonWindow, false, "Failed to write JSON document to file: %s", filePath.c_str());
            return false;
        }
        return true;
    }
} // namespace VQ::RPI
