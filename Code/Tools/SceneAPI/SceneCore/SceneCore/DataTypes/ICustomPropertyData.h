/*
 * Exposes a string-keyed map of type-erased values on a scene-graph object, for editing in place
 * or replacement as a whole.
 */
#pragma once
// A node's custom properties: named values of any reflected type.

#include <SceneCore/DataTypes/IGraphObject.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::SceneAPI::DataTypes
{
    class ICustomPropertyData : public IGraphObject
    {
    public:
        VQ_RTTI(ICustomPropertyData, "{A524B276-A4C5-496D-A4E5-C219A78DF58D}", IGraphObject);

        using PropertyMap = VQStd::unordered_map<VQStd::string, VQStd::any>;

        ~ICustomPropertyData() override = default;

        // The mutable reference lets a caller change single entries without going through
        // SetPropertyMap.
        virtual PropertyMap& GetPropertyMap() = 0;
        virtual const PropertyMap& GetPropertyMap() const = 0;
        virtual void SetPropertyMap(const PropertyMap& propertyMap) = 0;
    };
} // namespace VQ::SceneAPI::DataTypes
