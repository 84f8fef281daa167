#pragma once
// The manifest rule that records a product's content signature (its type id, the
// scene-graph node it came from, a content hash and a product type) so that
// products can be matched again after their source files move. Whoever fills
// the rule decides how the hash is formed; the rule only stores it.

#include <SceneCore/DataTypes/IRule.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneAPI::SceneData
{
    class ProductContentSignatureRule : public DataTypes::IRule
    {
    public:
        VQ_RTTI(ProductContentSignatureRule, "{A7B8C9D0-E1F2-4A5B-8C9D-0E1F2A3B4C5D}", DataTypes::IRule);

        ProductContentSignatureRule() = default;
        ProductContentSignatureRule(const ProductContentSignatureRule&) = default;
        ProductContentSignatureRule& operator=(const ProductContentSignatureRule&) = default;
        ~ProductContentSignatureRule() override = default;

        void SetTypeId(const VQ::Uuid& typeId) { m_typeId = typeId; }
        const VQ::Uuid& GetTypeId() const { return m_typeId; }
        void SetNodePath(const VQStd::string& nodePath) { m_nodePath = nodePath; }
        const VQStd::string& GetNodePath() const { return m_nodePath; }
        void SetContentHash(const VQStd::string& contentHash) { m_contentHash = contentHash; }
        const VQStd::string& GetContentHash() const { return m_contentHash; }
        void SetProductType(const VQStd::string& productType) { m_productType = productType; }
        const VQStd::string& GetProductType() const { return m_productType; }

        static void Reflect(VQ::ReflectContext* context);

    protected:
        VQ::Uuid m_typeId;
        VQStd::string m_nodePath;
        VQStd::string m_contentHash;
        VQStd::string m_productType;
    };
} // namespace VQ::SceneAPI::SceneData
