/*
 * Registers the heightfield request bus and its sample record with a script behaviour context. The
 * two functions do not call each other, so a caller that wants both the bus and the record has to
 * run both. Each casts the context it is given and does nothing when it is of another kind, such
 * as a serialize context.
 */
#include <VqFramework/Physics/HeightfieldProviderBus.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include <VqCore/Asset/AssetReferenceScript.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

namespace Physics
{
    void HeightfieldProviderRequests::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        namespace Attr = VQ::Script::Attributes;
        using R = HeightfieldProviderRequests;
        // The quoted names are what scripts bind to, so they must stay stable even if a C++ method
        // is renamed. Grid size and height bounds, which answer through reference parameters, are
        // not registered; scripts get the same numbers from the separate column, row, minimum and
        // maximum events.
        behavior->EBus<HeightfieldProviderRequestsBus>("HeightfieldProviderRequestsBus")
            ->Attribute(Script::Scope, Attr::ScopeFlags::Common)
            ->Attribute(Attr::Module, static_cast<const char*>("physics"))
            ->Attribute(Attr::Category, static_cast<const char*>("Physics"))
            ->Event("GetHeightfieldGridSpacing", &R::GetHeightfieldGridSpacing)
            ->Event("GetHeightfieldAabb", &R::GetHeightfieldAabb)
            ->Event("GetHeightfieldTransform", &R::GetHeightfieldTransform)
            ->Event("GetMaterialList", &R::GetMaterialList)
            ->Event("GetHeights", &R::GetHeights)
            ->Event("GetHeightsAndMaterials", &R::GetHeightsAndMaterials)
            ->Event("GetHeightfieldMinHeight", &R::GetHeightfieldMinHeight)
            ->Event("GetHeightfieldMaxHeight", &R::GetHeightfieldMaxHeight)
            ->Event("GetHeightfieldGridColumns", &R::GetHeightfieldGridColumns)
            ->Event("GetHeightfieldGridRows", &R::GetHeightfieldGridRows);
    }

    void ReflectPhysicsTypes(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            behavior->Class<HeightMaterialPoint>("HeightMaterialPoint")->Attribute(VQ::Script::Attributes::Category, "Physics");
        }
    }
} // namespace Physics
