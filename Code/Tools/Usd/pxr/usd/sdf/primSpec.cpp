#include <pxr/usd/sdf/primSpec.h>

#include <pxr/usd/sdf/compositionRevision.h>
#include <pxr/usd/sdf/layer.h>

namespace pxr
{
    namespace
    {
        std::shared_ptr<SdfLayer> HandleOf(SdfLayer* layer)
        {
            return layer ? layer->weak_from_this().lock() : nullptr;
        }
    } // namespace

    std::shared_ptr<SdfLayer> SdfPrimSpec::GetLayer() const { return HandleOf(_layer); }

    std::shared_ptr<SdfLayer> SdfPropertySpec::GetLayer() const { return HandleOf(_layer); }

    SdfPrimSpecHandle SdfPrimSpec::New(const SdfPrimSpecHandle& parent, const std::string& name, SdfSpecifier specifier,
                                       const std::string& typeName)
    {
        if (!parent || !SdfPath::IsValidIdentifier(name))
        {
            return nullptr;
        }
        auto child = std::make_shared<SdfPrimSpec>(parent->_layer, parent->_path.AppendChild(TfToken(name)), specifier,
                                                   TfToken(typeName));
        return parent->_AddChild(child) ? child : nullptr;
    }

    SdfPrimSpecHandle SdfPrimSpec::GetChild(const TfToken& name) const
    {
        auto it = _childIndex.find(name);
        return it == _childIndex.end() ? nullptr : _children[it->second];
    }

    bool SdfPrimSpec::RemoveNameChild(const TfToken& name)
    {
        auto it = _childIndex.find(name);
        if (it == _childIndex.end())
        {
            return false;
        }
        Sdf_BumpCompositionRevision();
        _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(it->second));
        _childIndex.clear();
        for (std::size_t i = 0; i < _children.size(); ++i)
        {
            _childIndex[_children[i]->GetNameToken()] = i;
        }
        return true;
    }

    SdfPropertySpecHandle SdfPrimSpec::GetProperty(const TfToken& name) const
    {
        auto it = _propertyIndex.find(name);
        return it == _propertyIndex.end() ? nullptr : _properties[it->second];
    }

    SdfAttributeSpecHandle SdfPrimSpec::GetAttribute(const TfToken& name) const
    {
        SdfPropertySpecHandle p = GetProperty(name);
        return p && p->IsAttribute() ? std::static_pointer_cast<SdfAttributeSpec>(p) : nullptr;
    }

    SdfRelationshipSpecHandle SdfPrimSpec::GetRelationship(const TfToken& name) const
    {
        SdfPropertySpecHandle p = GetProperty(name);
        return p && !p->IsAttribute() ? std::static_pointer_cast<SdfRelationshipSpec>(p) : nullptr;
    }

    bool SdfPrimSpec::RemoveProperty(const TfToken& name)
    {
        auto it = _propertyIndex.find(name);
        if (it == _propertyIndex.end())
        {
            return false;
        }
        _properties.erase(_properties.begin() + static_cast<std::ptrdiff_t>(it->second));
        _propertyIndex.clear();
        for (std::size_t i = 0; i < _properties.size(); ++i)
        {
            _propertyIndex[_properties[i]->GetNameToken()] = i;
        }
        return true;
    }

    bool SdfPrimSpec::_AddChild(const SdfPrimSpecHandle& child)
    {
        const TfToken name = child->GetNameToken();
        if (!_childIndex.emplace(name, _children.size()).second)
        {
            return false;
        }
        _children.push_back(child);
        Sdf_NotePrimSpecAdded(_layer, child->GetPath());
        return true;
    }

    bool SdfPrimSpec::_AddProperty(const SdfPropertySpecHandle& property)
    {
        const TfToken name = property->GetNameToken();
        if (!_propertyIndex.emplace(name, _properties.size()).second)
        {
            return false;
        }
        property->_SetLayer(_layer);
        _properties.push_back(property);
        return true;
    }

    SdfAttributeSpecHandle SdfAttributeSpec::New(const SdfPrimSpecHandle& owner, const std::string& name,
                                                 const SdfValueTypeName& typeName, SdfVariability variability, bool custom)
    {
        if (!owner || owner->IsPseudoRoot() || !typeName || !SdfPath::IsValidNamespacedIdentifier(name))
        {
            return nullptr;
        }
        auto spec = std::make_shared<SdfAttributeSpec>(owner->GetPath().AppendProperty(TfToken(name)), typeName,
                                                       variability, custom);
        return owner->_AddProperty(spec) ? spec : nullptr;
    }

    bool SdfAttributeSpec::_Accepts(const VtValue& value) const
    {
        return value.IsHolding<SdfValueBlock>() || value.GetType() == _typeName.GetType();
    }

    bool SdfAttributeSpec::SetDefaultValue(const VtValue& value)
    {
        if (!_Accepts(value))
        {
            return false;
        }
        _default = value;
        return true;
    }

    bool SdfAttributeSpec::SetTimeSample(double time, const VtValue& value)
    {
        if (!_Accepts(value))
        {
            return false;
        }
        _RareForWriting().samples[time] = value;
        return true;
    }

    const SdfAttributeSpec::Rare& SdfAttributeSpec::_Rare() const
    {
        static const Rare none;
        return _rare ? *_rare : none;
    }

    SdfAttributeSpec::Rare& SdfAttributeSpec::_RareForWriting()
    {
        if (!_rare)
        {
            _rare = std::make_unique<Rare>();
        }
        return *_rare;
    }

    SdfRelationshipSpecHandle SdfRelationshipSpec::New(const SdfPrimSpecHandle& owner, const std::string& name,
                                                       bool custom, SdfVariability variability)
    {
        if (!owner || owner->IsPseudoRoot() || !SdfPath::IsValidNamespacedIdentifier(name))
        {
            return nullptr;
        }
        auto spec = std::make_shared<SdfRelationshipSpec>(owner->GetPath().AppendProperty(TfToken(name)), custom,
                                                          variability);
        return owner->_AddProperty(spec) ? spec : nullptr;
    }
} // namespace pxr
