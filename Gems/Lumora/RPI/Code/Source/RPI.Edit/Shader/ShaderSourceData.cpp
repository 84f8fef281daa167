/*
 * Registers the shader source model with the reflection system, so that one set of C++ members can
 * be stored, edited and scripted. Reflect serves one context per call: a serialize context gets
 * the stored field names and, if it has an edit context, the editor labels, while a behavior
 * context gets the script properties. A member is therefore listed in three places under separate
 * names, and a new one has to be added to each by hand. A small query on the filled object tells
 * whether a backend is switched off.
 */
#include <Lumora/RPI.Edit/Shader/ShaderSourceData.h>

#include <Lumora/RPI.Edit/Common/EditAttributes.h>
#include <Lumora/RPI.Edit/Common/ReflectMember.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        using EntryPoint = ShaderSourceData::EntryPoint;
        using ProgramSettings = ShaderSourceData::ProgramSettings;
        using SupervariantInfo = ShaderSourceData::SupervariantInfo;

        // Ties each member to the name it is stored under. The strings are part of the stored
        // format and need not match the members: m_drawListName is "DrawList" and
        // m_shaderOptionValues is "ShaderOptions". Renaming a C++ member leaves existing files
        // readable, while changing a string means their old field is no longer recognized.
        void ReflectSerialized(VQ::SerializeContext& serialize)
        {
            serialize.Class<EntryPoint>()
                ->Version(1)
                ->Field("Name", &EntryPoint::m_name)
                ->Field("Type", &EntryPoint::m_type);

            serialize.Class<ProgramSettings>()->Version(1)->Field("EntryPoints", &ProgramSettings::m_entryPoints);

            serialize.Class<SupervariantInfo>()
                ->Version(2)
                ->Field("Name", &SupervariantInfo::m_name)
                ->Field("RemoveBuildArguments", &SupervariantInfo::m_removeBuildArguments)
                ->Field("AddBuildArguments", &SupervariantInfo::m_addBuildArguments)
                ->Field("Definitions", &SupervariantInfo::m_definitions);

            // RemoveBuildArguments, AddBuildArguments and Definitions appear here and in
            // SupervariantInfo under the same names. They are separate members of separate types,
            // so a change to one set has to be repeated for the other if both are to stay alike.
            serialize.Class<ShaderSourceData>()
                ->Version(8)
                ->Field("Source", &ShaderSourceData::m_source)
                ->Field("DrawList", &ShaderSourceData::m_drawListName)
                ->Field("DepthStencilState", &ShaderSourceData::m_depthStencilState)
                ->Field("RasterState", &ShaderSourceData::m_rasterState)
                ->Field("BlendState", &ShaderSourceData::m_blendState)
                ->Field("GlobalTargetBlendState", &ShaderSourceData::m_globalTargetBlendState)
                ->Field("TargetBlendStates", &ShaderSourceData::m_targetBlendStates)
                ->Field("ProgramSettings", &ShaderSourceData::m_programSettings)
                ->Field("RemoveBuildArguments", &ShaderSourceData::m_removeBuildArguments)
                ->Field("AddBuildArguments", &ShaderSourceData::m_addBuildArguments)
                ->Field("Definitions", &ShaderSourceData::m_definitions)
                ->Field("ShaderOptions", &ShaderSourceData::m_shaderOptionValues)
                ->Field("DisabledRHIBackends", &ShaderSourceData::m_disabledRhiBackends)
                ->Field("Supervariants", &ShaderSourceData::m_supervariants)
                ->Field("KeepTempFolder", &ShaderSourceData::m_keepTempFolder);
        }

        // Describes the same members for property editors. It runs after ReflectSerialized because
        // an edit class describes a type the serialize context already knows. The labels are
        // display text and can change without touching stored data.
        void ReflectEdit(VQ::EditContext& edit)
        {
            // AutoExpand is true for this outer type and false for the nested ones below, so a
            // shader source opens unfolded while its nested entries start folded.
            edit.Class<ShaderSourceData>("ShaderSourceData", "")
                ->ClassElement(Edit::EditorData, "")
                ->Attribute(Edit::AutoExpand, true)
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_source, "Source", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_drawListName, "Draw List", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_depthStencilState, "Depth Stencil State", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_rasterState, "Raster State", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_blendState, "Blend State", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_globalTargetBlendState, "Global Target Blend State", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_targetBlendStates, "Target Blend States", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_programSettings, "Program Settings", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_removeBuildArguments, "Remove Build Arguments", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_addBuildArguments, "Add Build Arguments", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_definitions, "Definitions", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_shaderOptionValues, "Shader Options", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_disabledRhiBackends, "Disabled RHI Backends", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_supervariants, "Super Variants", "")
                ->DataElement(Edit::DefaultHandler, &ShaderSourceData::m_keepTempFolder, "Keep Temp Folder",
                    "Preserves the Temp folder for successful shader compilations.");

            edit.Class<ProgramSettings>("ShaderSourceData::ProgramSettings", "")
                ->ClassElement(Edit::EditorData, "")
                ->Attribute(Edit::AutoExpand, false)
                ->DataElement(Edit::DefaultHandler, &ProgramSettings::m_entryPoints, "Entry Points", "");

            // Kept in a variable so that the loop below can go on adding to the same builder after
            // the chain has ended.
            auto entryPoint = edit.Class<EntryPoint>("ShaderSourceData::EntryPoint", "");
            entryPoint->ClassElement(Edit::EditorData, "")
                ->Attribute(Edit::AutoExpand, false)
                ->DataElement(Edit::DefaultHandler, &EntryPoint::m_name, "Name", "")
                ->DataElement(Edit::ComboBox, &EntryPoint::m_type, "Type", "");
            // Gives the combo box of m_type one choice per stage, with the text taken from
            // ToString. This relies on the stage values running from 0 to ShaderStageTypeCount - 1
            // without gaps; a count of 3 would add 0, 1 and 2. The loop has to follow the m_type
            // element, since the choices belong to the element added last.
            for (uint32_t stage = 0; stage < ShaderStageTypeCount; ++stage)
            {
                entryPoint->EnumAttribute(static_cast<ShaderStageType>(stage), ToString(static_cast<ShaderStageType>(stage)));
            }

            edit.Class<SupervariantInfo>("ShaderSourceData::SupervariantInfo", "")
                ->ClassElement(Edit::EditorData, "")
                ->Attribute(Edit::AutoExpand, false)
                ->DataElement(Edit::DefaultHandler, &SupervariantInfo::m_name, "Name", "")
                ->DataElement(Edit::DefaultHandler, &SupervariantInfo::m_removeBuildArguments, "Remove Build Arguments", "")
                ->DataElement(Edit::DefaultHandler, &SupervariantInfo::m_addBuildArguments, "Add Build Arguments", "")
                ->DataElement(Edit::DefaultHandler, &SupervariantInfo::m_definitions, "Definitions", "");
        }

        // Sets the attributes the script classes below share. It is a template because each class
        // has a builder of its own type. The calls come right after Class, before a property or
        // method is added, so that the attributes go to the class itself.
        template<class T>
        void ScriptScope(T& builder, const char* category, const char* module)
        {
            builder->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Automation)
                ->Attribute(VQ::Script::Attributes::Category, category)
                ->Attribute(VQ::Script::Attributes::Module, module);
        }

        // Exposes the types to automation scripts. The names are what a script writes, so changing
        // one breaks the scripts that use it. They follow neither the stored names nor the labels
        // exactly: "drawListName" here is "DrawList" in files and "Draw List" in the editor.
        void ReflectBehavior(VQ::BehaviorContext& behavior)
        {
            auto entryPoint = behavior.Class<EntryPoint>("ShaderSourceData::EntryPoint");
            ScriptScope(entryPoint, "RPI", "rpi");
            // The default and copy constructors let a script make a new entry or duplicate an
            // existing one; the other classes below follow the same pattern.
            entryPoint->Constructor()
                ->Constructor<const EntryPoint&>()
                ->Property("name", &BehaviorMember<&EntryPoint::m_name>::Get, &BehaviorMember<&EntryPoint::m_name>::Set)
                ->Property("type", &BehaviorMember<&EntryPoint::m_type>::Get, &BehaviorMember<&EntryPoint::m_type>::Set);

            auto supervariant = behavior.Class<SupervariantInfo>("ShaderSourceData::SupervariantInfo");
            ScriptScope(supervariant, "RPI", "rpi");
            supervariant->Constructor()
                ->Constructor<const SupervariantInfo&>()
                ->Property("name", &BehaviorMember<&SupervariantInfo::m_name>::Get, &BehaviorMember<&SupervariantInfo::m_name>::Set)
                ->Property("removeBuildArguments", &BehaviorMember<&SupervariantInfo::m_removeBuildArguments>::Get,
                    &BehaviorMember<&SupervariantInfo::m_removeBuildArguments>::Set)
                ->Property("addBuildArguments", &BehaviorMember<&SupervariantInfo::m_addBuildArguments>::Get,
                    &BehaviorMember<&SupervariantInfo::m_addBuildArguments>::Set)
                ->Property("definitions", &BehaviorMember<&SupervariantInfo::m_definitions>::Get,
                    &BehaviorMember<&SupervariantInfo::m_definitions>::Set);

            using S = ShaderSourceData;
            // BehaviorMember takes the member pointer as a template argument, so the accessors are
            // picked at compile time. Get and Set of a property have to name the same member, or a
            // script would read one member and write another.
            auto shader = behavior.Class<S>("ShaderSourceData");
            ScriptScope(shader, "RPI", "rpi");
            // The chain ends with IsRhiBackendDisabled, so a script gets the same matching rule as
            // C++ code and need not search the list itself.
            shader->Constructor()
                ->Constructor<const S&>()
                ->Property("source", &BehaviorMember<&S::m_source>::Get, &BehaviorMember<&S::m_source>::Set)
                ->Property("drawListName", &BehaviorMember<&S::m_drawListName>::Get, &BehaviorMember<&S::m_drawListName>::Set)
                ->Property("depthStencilState", &BehaviorMember<&S::m_depthStencilState>::Get, &BehaviorMember<&S::m_depthStencilState>::Set)
                ->Property("rasterState", &BehaviorMember<&S::m_rasterState>::Get, &BehaviorMember<&S::m_rasterState>::Set)
                ->Property("blendState", &BehaviorMember<&S::m_blendState>::Get, &BehaviorMember<&S::m_blendState>::Set)
                ->Property("globalTargetBlendState", &BehaviorMember<&S::m_globalTargetBlendState>::Get,
                    &BehaviorMember<&S::m_globalTargetBlendState>::Set)
                ->Property("targetBlendStates", &BehaviorMember<&S::m_targetBlendStates>::Get, &BehaviorMember<&S::m_targetBlendStates>::Set)
                ->Property("programSettings", &BehaviorMember<&S::m_programSettings>::Get, &BehaviorMember<&S::m_programSettings>::Set)
                ->Property("removeBuildArguments", &BehaviorMember<&S::m_removeBuildArguments>::Get,
                    &BehaviorMember<&S::m_removeBuildArguments>::Set)
                ->Property("addBuildArguments", &BehaviorMember<&S::m_addBuildArguments>::Get, &BehaviorMember<&S::m_addBuildArguments>::Set)
                ->Property("definitions", &BehaviorMember<&S::m_definitions>::Get, &BehaviorMember<&S::m_definitions>::Set)
                ->Property("shaderOptions", &BehaviorMember<&S::m_shaderOptionValues>::Get, &BehaviorMember<&S::m_shaderOptionValues>::Set)
                ->Property("disabledRhiBackends", &BehaviorMember<&S::m_disabledRhiBackends>::Get,
                    &BehaviorMember<&S::m_disabledRhiBackends>::Set)
                ->Property("superVariants", &BehaviorMember<&S::m_supervariants>::Get, &BehaviorMember<&S::m_supervariants>::Set)
                ->Property("keepTempFolder", &BehaviorMember<&S::m_keepTempFolder>::Get, &BehaviorMember<&S::m_keepTempFolder>::Set)
                ->Method("IsRhiBackendDisabled", &S::IsRhiBackendDisabled);

            auto program = behavior.Class<ProgramSettings>("ShaderSourceData::ProgramSettings");
            ScriptScope(program, "RPI", "rpi");
            program->Constructor()
                ->Constructor<const ProgramSettings&>()
                ->Property("entryPoints", &BehaviorMember<&ProgramSettings::m_entryPoints>::Get,
                    &BehaviorMember<&ProgramSettings::m_entryPoints>::Set);
        }
    } // namespace

    // Searches the list for an exact match. With "dx12" and "vulkan" listed, "vulkan" gives true,
    // while "Vulkan" and "metal" give false because case counts. An empty list disables nothing,
    // and an entry that matches no backend name has no effect and is not reported.
    bool ShaderSourceData::IsRhiBackendDisabled(const VQ::Name& rhiName) const
    {
        const VQStd::string_view name = rhiName.GetStringView();
        for (const VQStd::string& backend : m_disabledRhiBackends)
        {
            if (VQStd::string_view(backend) == name)
            {
                return true;
            }
        }
        return false;
    }

    // Handles a serialize or a behavior context and ignores other kinds, since RttiCast yields
    // null for a context that is not of the requested type. It also runs while reflection is being
    // removed, so what it calls has to suit both directions.
    void ShaderSourceData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Only shader sources carry build arguments; the hardware interface may have registered them already.
            if (serialize->IsRemovingReflection() || !serialize->FindClassData(VQ::VqTypeInfo<VQ::RHI::ShaderBuildArguments>::Uuid()))
            {
                // During removal the class data is still found, so the lookup alone would skip
                // this call and leave the type registered; the removal test lets it through. When
                // adding, the lookup prevents a second registration.
                VQ::RHI::ShaderBuildArguments::Reflect(context);
            }
            ReflectSerialized(*serialize);
            // The edit context is optional; without one the stored fields are still registered and
            // the labels are left out.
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
} // namespace VQ::RPI
